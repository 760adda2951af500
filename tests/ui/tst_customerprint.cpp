/*
 * Tests the customer delivery-note editor's printing against a fresh test database seeded with one
 * customer and one product. init replaces the report presenter's preview, print and
 * template-window functions with lambdas that export the report to a PDF and record which of them
 * ran. Each test types a note through writeNote, then saves or prints it. It then checks the
 * prompts the scripted prompter saw, the recorded calls, the note's Fstate column and label, and
 * the PDF text read back by pdftotext. cleanup restores the presenter functions and deletes the
 * windows, so every test starts from a new database and editor.
 */
#include "delivery/tfrmcustomerout.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/prompter.h"
#include "reports/tfrm_printdesgin.h"
#include "reports/tfrm_printselect.h"

#include "app/windowregistry.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "delivery/deliverynotequery.h"
#include "report/reportengine.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;
using shd::report::PrintOutcome;
using shd::report::ReportEngine;
using shd::report::ReportPresenter;

/// The editor's print: the question, the note stored and numbered first, the preview or the
/// direct print, the state a print leaves, and the print menu's template windows.
class TestCustomerPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before and cleanup after each test function, so no database rows, prompts
    // or windows carry over between tests.
    void init();
    void cleanup();
    void printLeavesState_data();
    void printLeavesState();
    void unsavedNoteIsNumberedBeforeItPrints();
    void saveOffersThePrint();
    void savedNoteIsShownAndPrinted_data();
    void savedNoteIsShownAndPrinted();
    void noDefaultTemplate();
    void printMenuOpensTemplateWindows();

private:
    shd::TfrmCustomerOut *openEditor();
    /// 新建, customer C1 by code, lines (name, qty, price) typed into the grid; not saved.
    void writeNote(shd::TfrmCustomerOut *w, const QList<std::tuple<QString, double, double>> &lines);
    QString noteState() const;
    QString pdfText() const;

    // Recreated in init and closed in cleanup; every query in the tests goes through its
    // connection.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Holds the queued answers for the editor's questions and records every text it was shown; a
    // new one is made for each test.
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // A QPointer becomes null if the editor is destroyed some other way, so the delete in cleanup
    // is then a harmless delete of nullptr.
    QPointer<shd::TfrmCustomerOut> m_window;
    // Holds shown.pdf, the one file every replacement function writes and pdfText reads.
    QTemporaryDir m_out;
    /// What the stand-in preview and printer answer, and which of them ran.
    PrintOutcome m_outcome = PrintOutcome::Printed;
    // Names of the replacement functions that ran, in call order; tests compare it to the single
    // call they expect, or to an empty list.
    QStringList m_calls;
};

void TestCustomerPrint::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    shd::Session::instance().operatorName = u"王五"_s;
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fRelation, fTel) values ('C1', '甲公司', '李四', '555')"_s));
    QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus) values ('P1', '钉子', '5cm', '盒', -1)"_s));
    m_calls.clear();
    m_outcome = PrintOutcome::Printed;
    // The preview and the printer write what they were given to a PDF, so the test reads the
    // pages the user would have seen, and answer as the user (or the printer) would.
    auto standIn = [this](const QString &name) {
        // If the export fails, the result is Failed whatever m_outcome says; otherwise m_outcome
        // is returned, and a Failed outcome also sets the message the editor is expected to show.
        return [this, name](ReportEngine &engine, QWidget *, QString *error) {
            m_calls << name;
            if (!engine.exportPdf(m_out.filePath(u"shown.pdf"_s), error))
                return PrintOutcome::Failed;
            if (m_outcome == PrintOutcome::Failed && error)
                *error = u"打印机没有响应"_s;
            return m_outcome;
        };
    };
    ReportPresenter::setShowFunction(standIn(u"preview"_s));
    ReportPresenter::setPrintFunction(standIn(u"print"_s));
    // The template window's function returns only whether the export worked, so it has no outcome
    // to script.
    ReportPresenter::setPreviewFunction([this](ReportEngine &engine, QWidget *, QString *error) {
        m_calls << u"template window"_s;
        return engine.exportPdf(m_out.filePath(u"shown.pdf"_s), error);
    });
}

void TestCustomerPrint::cleanup()
{
    // The installed lambdas capture this, so they are cleared before the test object's state goes
    // away.
    ReportPresenter::setShowFunction({});
    ReportPresenter::setPrintFunction({});
    ReportPresenter::setPreviewFunction({});
    // The template windows have no parent, as printMenuOpensTemplateWindows checks, so deleting
    // the editor does not remove them; they are fetched by their registry names and deleted here.
    for (const QString &name : {u"frm_printselect"_s, u"frm_printDesgin"_s})
        delete shd::WindowRegistry::existForm(name);
    delete m_window;
    // Flushes objects queued with deleteLater before the prompter and the database are released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
    // Removing the PDF keeps a later test from passing on an earlier test's pages.
    QFile::remove(m_out.filePath(u"shown.pdf"_s));
}

// Stores the new editor in m_window so cleanup deletes it even when a check fails partway through.
shd::TfrmCustomerOut *TestCustomerPrint::openEditor()
{
    auto *w = new shd::TfrmCustomerOut;
    m_window = w;
    w->show();
    w->ensureCreated();
    return w;
}

// Starts a new note, so the master dataset is in Insert state when this returns.
void TestCustomerPrint::writeNote(shd::TfrmCustomerOut *w, const QList<std::tuple<QString, double, double>> &lines)
{
    w->acNew->trigger();
    const int c1 = w->dblk_khbh->findText(u"C1"_s);
    QVERIFY(c1 >= 0);
    w->dblk_khbh->setCurrentIndex(c1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the editor's customer lookup.
    Q_EMIT w->dblk_khbh->activated(c1);
    shd::DatasetTableModel *m = w->grdDetail->model();
    // Each line appends a row and fills the last row's columns 1, 5 and 6 with name, quantity and
    // price; a rejected setData fails the test.
    for (const auto &[name, qty, price] : lines) {
        w->acAddLine->trigger();
        const int r = m->rowCount() - 1;
        QVERIFY(m->setData(m->index(r, 1), name));
        QVERIFY(m->setData(m->index(r, 5), qty));
        QVERIFY(m->setData(m->index(r, 6), price));
    }
}

QString TestCustomerPrint::noteState() const
{
    QSqlQuery q(m_testDb.db().connection());
    return q.exec(u"select Fstate from tsellout"_s) && q.next() ? q.value(0).toString() : u"<none>"_s;
}

// Runs pdftotext with -layout and "-" so the text arrives on stdout; if the tool is missing or the
// file was never written, the result is empty and every contains check fails.
QString TestCustomerPrint::pdfText() const
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, m_out.filePath(u"shown.pdf"_s), u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestCustomerPrint::printLeavesState_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("ran");
    QTest::addColumn<QString>("after");
    // Outcomes are stored as ints and turned back into PrintOutcome in the test.
    const int printed = int(PrintOutcome::Printed), exported = int(PrintOutcome::Exported),
              closed = int(PrintOutcome::Closed), failed = int(PrintOutcome::Failed);
    // Only the not-printed state moves to printed, and only after Printed or Exported; Closed,
    // Failed or a cancelled question leaves it unchanged, and signed-back or voided notes keep
    // their state after a reprint.
    QTest::newRow("printed at once") << u"未打印"_s << false << true << printed << u"print"_s << u"已打印"_s;
    QTest::newRow("question cancelled") << u"未打印"_s << false << false << printed << QString() << u"未打印"_s;
    QTest::newRow("preview closed") << u"未打印"_s << true << true << closed << u"preview"_s << u"未打印"_s;
    QTest::newRow("printed from preview") << u"未打印"_s << true << true << printed << u"preview"_s << u"已打印"_s;
    QTest::newRow("exported from preview") << u"未打印"_s << true << true << exported << u"preview"_s << u"已打印"_s;
    QTest::newRow("printer failed") << u"未打印"_s << false << true << failed << u"print"_s << u"未打印"_s;
    QTest::newRow("signed back reprinted") << u"已签回"_s << false << true << printed << u"print"_s << u"已签回"_s;
    QTest::newRow("voided reprinted") << u"已作废"_s << false << true << printed << u"print"_s << u"已作废"_s;
}

void TestCustomerPrint::printLeavesState()
{
    QFETCH(QString, before);
    QFETCH(bool, preview);
    QFETCH(bool, confirm);
    QFETCH(int, outcome);
    QFETCH(QString, ran);
    QFETCH(QString, after);
    auto *w = openEditor();
    writeNote(w, {{u"钉子"_s, 2, 1.5}});
    // Saving asks its own print question; Cancel keeps the note at the not-printed state so the
    // table's starting state can be set next.
    m_prompter->answer(Prompter::Cancel); // the save's own print question
    w->acSave->trigger();
    QCOMPARE(noteState(), u"未打印"_s);
    QSqlQuery q(m_testDb.db().connection());
    // Forces the row's state to the case's starting value, then refresh and locate by the shown
    // number so the editor rereads that row.
    q.prepare(u"update tsellout set Fstate=?"_s);
    q.addBindValue(before);
    QVERIFY(q.exec());
    QVERIFY(w->QMaster->refresh());
    QVERIFY(w->QMaster->locate(u"fNO"_s, w->lblNO->text()));

    // Clearing the recorded texts and calls lets value(0) and m_calls describe only the click
    // below.
    m_prompter->clear();
    m_calls.clear();
    m_outcome = PrintOutcome(outcome);
    w->chkPreview->setChecked(preview);
    m_prompter->answer(confirm ? Prompter::Ok : Prompter::Cancel);
    w->ToolButton5->click();
    QCOMPARE(m_prompter->texts().value(0), u"您确定要打印吗!"_s);
    QCOMPARE(m_calls, ran.isEmpty() ? QStringList() : QStringList{ran});
    QCOMPARE(noteState(), after);
    QCOMPARE(w->lblState->text(), after);
    // On failure the printer's message must be the last prompt shown; in every other case the
    // print question is the only one.
    if (PrintOutcome(outcome) == PrintOutcome::Failed)
        QCOMPARE(m_prompter->lastText(), u"打印机没有响应"_s);
    else
        QCOMPARE(m_prompter->texts().size(), 1);
    if (!ran.isEmpty())
        QVERIFY(pdfText().contains(w->lblNO->text()));
}

void TestCustomerPrint::unsavedNoteIsNumberedBeforeItPrints()
{
    auto *w = openEditor();
    writeNote(w, {{u"钉子"_s, 2, 1.5}, {u"新螺母"_s, 4, 0.25}});
    // The note is still in Insert state, so the print button must first save and number it, then
    // print.
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    w->ToolButton5->click(); // the print button while the note is still being written
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s});
    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    // The first number is SH, the current year and month as yyyyMM, then 0001.
    const QString no = u"SH"_s + QDate::currentDate().toString(u"yyyyMM"_s) + u"0001"_s;
    QCOMPARE(w->lblNO->text(), no);
    QCOMPARE(noteState(), u"已打印"_s);
    const QString text = pdfText();
    // The total checked is 2 × 1.5 + 4 × 0.25 = 3 + 1 = 4, shown as 4.00 and also written out in
    // words.
    for (const QString &expected : {no, u"甲公司"_s, u"钉子"_s, u"新螺母"_s, u"4.00"_s, u"肆元整"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
    QSqlQuery q(m_testDb.db().connection());
    // Both typed lines were stored with the note, and their amounts add up to the same 4.0 that
    // was printed.
    QVERIFY(q.exec(u"select count(*), sum(fMoney) from tselloutsub"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toDouble(), 4.0);
}

void TestCustomerPrint::saveOffersThePrint()
{
    auto *w = openEditor();
    writeNote(w, {{u"钉子"_s, 1, 1}});
    w->acSave->trigger(); // the scripted prompter answers OK to the question
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s});
    QCOMPARE(m_calls, QStringList{u"print"_s});
    QCOMPARE(noteState(), u"已打印"_s);
    QCOMPARE(w->lblState->text(), u"已打印"_s);
}

void TestCustomerPrint::savedNoteIsShownAndPrinted_data()
{
    QTest::addColumn<bool>("searched");  // the list narrowed by 查找 to another note first
    QTest::addColumn<int>("daysBack");   // the new note's date, before today
    QTest::newRow("after a search") << true << 0;
    QTest::newRow("dated before the list") << false << 60;
    QTest::newRow("dated before a searched list") << true << 45;
}

void TestCustomerPrint::savedNoteIsShownAndPrinted()
{
    QFETCH(bool, searched);
    QFETCH(int, daysBack);
    QSqlQuery q(m_testDb.db().connection());
    // An older unprinted note dated yesterday; the final ordering by fID expects the new note
    // first, so the new note's fID sorts below 900.
    q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, Fstate) values (900, 'OLD0001', 'C1', '甲公司', ?, '未打印')"_s);
    q.addBindValue(QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd"_s));
    QVERIFY(q.exec());
    auto *w = openEditor();
    if (searched) {
        shd::DeliveryNoteQuery::Search s;
        s.number = u"OLD"_s;
        QVariantList values;
        // Narrows the editor's list to the old note before the new one is written.
        QVERIFY(w->setHeaderQuery(shd::DeliveryNoteQuery::search(s, &values), values));
        QCOMPARE(w->QMaster->recordCount(), 1);
    }
    writeNote(w, {{u"新产品"_s, 3, 2}});
    // Backdating the new note puts it outside the list the editor shows, so the save has to find
    // and show it anyway.
    QVERIFY(w->QMaster->setValue(u"fDate"_s, QDate::currentDate().addDays(-daysBack)));
    m_calls.clear();
    w->acSave->trigger(); // OK to the print question
    const QString no = u"SH"_s + QDate::currentDate().toString(u"yyyyMM"_s) + u"0001"_s;
    QCOMPARE(m_calls, QStringList{u"print"_s});
    // The editor shows the saved note with its lines, and the paper is that note's.
    QCOMPARE(w->QMaster->text(u"fNO"_s), no);
    QCOMPARE(w->lblNO->text(), no);
    QCOMPARE(w->QDetail->recordCount(), 1);
    QCOMPARE(w->QDetail->text(u"FNAME"_s), u"新产品"_s);
    const QString text = pdfText();
    QVERIFY2(text.contains(no) && text.contains(u"新产品"_s) && !text.contains(u"OLD0001"_s), qPrintable(text));
    QVERIFY(q.exec(u"select fNO, Fstate from tsellout order by fID"_s));
    QStringList states;
    while (q.next())
        states << q.value(0).toString() + u' ' + q.value(1).toString();
    // Only the saved note is marked printed; the old note keeps its state.
    QCOMPARE(states, (QStringList{no + u" 已打印"_s, u"OLD0001 未打印"_s}));
    // Master-data upkeep read the saved note's own lines.
    QVERIFY(q.exec(u"select count(*) from tproduct where fName='新产品'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestCustomerPrint::noDefaultTemplate()
{
    auto *w = openEditor();
    writeNote(w, {{u"钉子"_s, 1, 1}});
    m_prompter->answer(Prompter::Cancel);
    w->acSave->trigger();
    QSqlQuery q(m_testDb.db().connection());
    // With no template marked as default, printing must stop at a message naming the problem,
    // before the question or any print call.
    QVERIFY(q.exec(u"update treportfile set fisdefault=0"_s));
    m_prompter->clear();
    m_calls.clear();
    w->ToolButton5->click();
    QCOMPARE(m_prompter->texts().size(), 1); // the problem named; no question, nothing printed
    QVERIFY2(m_prompter->lastText().contains(u"没有默认的送货单打印模板"_s), qPrintable(m_prompter->lastText()));
    QVERIFY(m_calls.isEmpty());
    QCOMPARE(noteState(), u"未打印"_s);
}

void TestCustomerPrint::printMenuOpensTemplateWindows()
{
    auto *w = openEditor();
    writeNote(w, {{u"钉子"_s, 1, 1}});
    m_prompter->answer(Prompter::Cancel);
    w->acSave->trigger();
    // The print button keeps its direct action and also drops down a menu holding the two template
    // entries.
    QCOMPARE(w->ToolButton5->menu(), w->POPUP_PRINT);
    QCOMPARE(w->ToolButton5->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(w->N1->text(), u"选择模板打印"_s);
    QCOMPARE(w->N2->text(), u"打印模板设置"_s);

    // The first entry opens the template-selection window, found by its registry name.
    w->N1->trigger();
    auto *select = qobject_cast<shd::Tfrm_printselect *>(shd::WindowRegistry::existForm(u"frm_printselect"_s));
    QVERIFY(select);
    QVERIFY(!select->parentWidget()); // a window of its own, not owned by the editor
    // Triggering the entry again must reuse the registered window and not open a second one.
    w->N1->trigger();
    QCOMPARE(shd::WindowRegistry::existForm(u"frm_printselect"_s), select); // one window of its kind
    // It prints the editor's note and leaves its state alone.
    QVERIFY(select->DBGrid1->rowCount() > 0);
    // Printing from the first template row goes through the template-window function only and does
    // not change the note's state.
    select->DBGrid1->setCurrentCell(0, 0);
    select->btnPrint->click();
    QCOMPARE(m_calls, QStringList{u"template window"_s});
    QVERIFY(pdfText().contains(w->lblNO->text()));
    QCOMPARE(noteState(), u"未打印"_s);

    // The second entry opens the template-design window, which must be shown.
    w->N2->trigger();
    auto *design = qobject_cast<shd::Tfrm_printDesgin *>(shd::WindowRegistry::existForm(u"frm_printDesgin"_s));
    QVERIFY(design);
    QVERIFY(design->isVisible());
}

// Creates the application object and runs every private slot as a test, with the moc output
// included for the Q_OBJECT class.
QTEST_MAIN(TestCustomerPrint)
#include "tst_customerprint.moc"
