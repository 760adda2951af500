// The delivery-note list window: query, category tree, lines, printing what is shown, export.
#include "delivery/tfrm_shdlb.h"

#include "data/dataset.h"
#include "data/home.h"
#include "data/resultset.h"
#include "data/session.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "report/reportengine.h"
#include "report/ui/reportpresenter.h"
#include "reports/reportfiletemplate.h"
#include "testdatabase.h"
#include "testhome.h"
#include "xlsxsheet.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;

// Fixture for the delivery-note list window. The database is built once in initTestCase, so the
// five notes and three lines are shared by every test function. Each test gets a new window and
// prompter from init.
class TestNoteList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void queryTreeAndLines();
    void printAfterACategoryPrintsTheShownRows();
    void exportCarriesTheSignBack();
    void ageingPage();

private:
    // Inserts one note header. The amount is id × 10.5, so SH-B (id 2) is 21.00 and SH-D (id 4) is
    // 42.00, which gives the 63.00 totals checked later. An empty posting user leaves the user and
    // date null with flag 0; a non-empty one stores today's date with flag 1.
    void addNote(int id, const QString &no, const QString &customer, const QString &state, int daysAgo = 0,
                 const QString &postingUser = {});
    // Prints through the window's report action into a PDF and returns the text pdftotext reads
    // from it. The result is empty if the tool cannot run.
    QString printedText();

    // Created in initTestCase and kept for all test functions, so each test sees the rows added
    // there.
    TestDatabase m_db{TestDatabase::Current::Set};
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tfrm_shdlb> m_w;
};

void TestNoteList::addNote(int id, const QString &no, const QString &customer, const QString &state, int daysAgo,
                           const QString &postingUser)
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tsellout (fID, fNO, fkhmc, fDate, Fstate, famountmoney, fpostinguser, fpostingdate, "
              "fpostingflag, fCancelFlag, fddh) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.addBindValue(id);
    q.addBindValue(no);
    q.addBindValue(customer);
    // The date is counted back from today, so the 12 and 40 day offsets stay inside the 60-day
    // window that init sets, whatever day the test runs.
    q.addBindValue(QDate::currentDate().addDays(-daysAgo).toString(u"yyyy-MM-dd"_s));
    q.addBindValue(state);
    q.addBindValue(id * 10.5);
    // A null QVariant typed as QString binds SQL NULL rather than an empty string, so an unposted
    // note has no signer.
    q.addBindValue(postingUser.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(postingUser));
    q.addBindValue(postingUser.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                         : QVariant(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
    q.addBindValue(postingUser.isEmpty() ? 0 : 1);
    // Only a note in state 已作废 gets cancel flag -1.
    q.addBindValue(state == u"已作废"_s ? -1 : 0);
    // The order number is DD plus the id, so SH-C carries DD3, as the export test expects.
    q.addBindValue(u"DD%1"_s.arg(id));
    QVERIFY2(q.exec(), qPrintable(no));
}

void TestNoteList::initTestCase()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    QVERIFY2(installTestHome(m_db, &err), qPrintable(err));
    // Five notes: three dated today (SH-A, SH-C, SH-E), SH-B 12 days back and SH-D 40 days back.
    // Only SH-C is signed back.
    addNote(1, u"SH-A"_s, u"甲公司"_s, u"未打印"_s);
    addNote(2, u"SH-B"_s, u"甲公司"_s, u"已打印"_s, 12);
    addNote(3, u"SH-C"_s, u"乙商行"_s, u"已签回"_s, 0, u"王签收"_s);
    addNote(4, u"SH-D"_s, u"乙商行"_s, u"已打印"_s, 40);
    addNote(5, u"SH-E"_s, u"丙超市"_s, u"已作废"_s);
    QSqlQuery q(m_db.db().connection());
    // Three lines for note 2 (SH-B) with money 1.25, 2.25 and 3.25, which sum to 6.75.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(q.exec(u"insert into tselloutsub (fID, fcode, FNAME, fQty, fMoney) values (2, 'P%1', '货品%1', %1, %1.25)"_s.arg(i)));
}

void TestNoteList::init()
{
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_w = std::make_unique<Tfrm_shdlb>();
    m_w->show();
    QCOMPARE(m_w->windowTitle(), u"送货单列表"_s);
    // Moving the start back 60 days takes in SH-D, which is 40 days old.
    m_w->dtpStart->setDate(QDate::currentDate().addDays(-60));
}

void TestNoteList::cleanup()
{
    // The window is released before the prompter, the reverse of the order init creates them in.
    m_w.reset();
    m_prompter.reset();
}

QString TestNoteList::printedText()
{
    const QString pdf = m_db.filePath(u"list.pdf"_s);
    // Removing the old file keeps a PDF from an earlier call from satisfying the checks.
    QFile::remove(pdf);
    // The hook captures pdf by reference. It is cleared right after the trigger, so it never
    // outlives this call.
    report::ReportPresenter::setPreviewFunction(
        [&](report::ReportEngine &e, QWidget *, QString *err) { return e.exportPdf(pdf, err); });
    m_w->report->printAction()->trigger();
    report::ReportPresenter::setPreviewFunction({});
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestNoteList::queryTreeAndLines()
{
    // Nothing is listed before the first query; an empty result says so.
    QVERIFY(!m_w->QNotes->isActive());
    m_w->cbxCustomer->setEditText(u"无此客户"_s);
    m_w->ToolButton6Click();
    // A customer with no notes gives the prompter's no-data message and an empty grid.
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
    QCOMPARE(m_w->dxDBGrid1->tableView()->model()->rowCount(), 0);

    m_prompter->clear();
    m_w->cbxCustomer->setEditText(QString());
    m_w->ToolButton6Click();
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(m_w->QNotes->rowCount(), 5);
    // The footer of the Fstate column counts the rows, so it reads 5.
    QCOMPARE(m_w->dxDBGrid1->footerValue(m_w->dxDBGrid1->columnOf(u"Fstate"_s)).toInt(), 5);

    // The lines follow the note under the cursor, with their sums.
    m_w->dxDBGrid1->setCurrentRow(1);
    QCOMPARE(m_w->dxDBGrid1->currentValue(u"fNO"_s).toString(), u"SH-B"_s);
    QCOMPARE(m_w->QLines->rowCount(), 3);
    QCOMPARE(m_w->grdLines->footerValue(m_w->grdLines->columnOf(u"fMoney"_s)).toDouble(), 6.75);
    m_w->dxDBGrid1->setCurrentRow(0);
    QCOMPARE(m_w->QLines->rowCount(), 0);

    // The tree narrows the result of the query; 所有送货单 shows it whole again; a new query
    // drops the category.
    m_w->clickCategory(u"待签回"_s);
    QCOMPARE(m_w->QNotes->rowCount(), 2);
    QCOMPARE(m_w->dxDBGrid1->currentValue(u"fNO"_s).toString(), u"SH-B"_s);
    QCOMPARE(m_w->QLines->rowCount(), 3);
    m_w->clickCategory(u"所有送货单"_s);
    QCOMPARE(m_w->QNotes->rowCount(), 5);
    m_w->clickCategory(u"已作废"_s);
    QCOMPARE(m_w->QNotes->rowCount(), 1);
    // Querying again resets the 已作废 filter and brings back all five notes.
    m_w->ToolButton6Click();
    QCOMPARE(m_w->QNotes->rowCount(), 5);

    // Enter in a date picker runs the query.
    m_w->dtpStart->setDate(QDate::currentDate());
    QTest::keyClick(m_w->dtpStart, Qt::Key_Return);
    QCOMPARE(m_w->QNotes->rowCount(), 3);
}

void TestNoteList::printAfterACategoryPrintsTheShownRows()
{
    m_w->ToolButton6Click();
    m_w->clickCategory(u"待签回"_s);
    // Descending order by number puts SH-D before SH-B, and the print must keep that order.
    m_w->dxDBGrid1->sortByColumn(m_w->dxDBGrid1->columnOf(u"fNO"_s), Qt::DescendingOrder);
    const QString text = printedText();
    QVERIFY2(m_prompter->shown().isEmpty(), qPrintable(m_prompter->lastText()));
    const qsizetype b = text.indexOf(u"SH-B"_s), d = text.indexOf(u"SH-D"_s);
    QVERIFY2(b >= 0 && d >= 0 && d < b, qPrintable(text)); // in the order shown
    for (const QString &hidden : {u"SH-A"_s, u"SH-C"_s, u"SH-E"_s})
        QVERIFY2(!text.contains(hidden), qPrintable(text));
    QVERIFY2(text.contains(u"63.00"_s), qPrintable(text)); // 21.00 + 42.00
}

void TestNoteList::exportCarriesTheSignBack()
{
    m_w->ToolButton6Click();
    // SH-B, SH-C, SH-D and SH-E match, so the sheet has 4 data rows plus the header row.
    m_w->clickCategory(u"已打印"_s); // 已签回 and 已作废 are printed notes too
    const QString file = m_db.filePath(u"list.xlsx"_s);
    QString err;
    QVERIFY2(m_w->exportTo(file, &err), qPrintable(err));
    const XlsxSheet sheet = XlsxSheet::read(file);
    QCOMPARE(sheet.rows.value(0), (QStringList{u"送货单号"_s, u"客户"_s, u"订单号"_s, u"日期"_s, u"业务员"_s,
                                               u"送货车号"_s, u"备注"_s, u"制单人"_s, u"作废"_s, u"签回人"_s,
                                               u"签回日期"_s, u"签回"_s}));
    QCOMPARE(sheet.rows.size(), 5);
    QStringList signedBack;
    for (const QStringList &row : sheet.rows)
        if (row.value(0) == u"SH-C"_s)
            signedBack = row;
    // Columns 2, 9, 10 and 11 are 订单号, 签回人, 签回日期 and 签回 in the header above.
    QCOMPARE(signedBack.value(2), u"DD3"_s);
    QCOMPARE(signedBack.value(9), u"王签收"_s);
    QCOMPARE(signedBack.value(10), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    QCOMPARE(signedBack.value(11), u"1"_s); // a boolean cell

    // 取消 half-way: the file exported before stays as it was, no part of the new one is left.
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    // All five notes are exported, so there is more than one step of progress to stop in.
    m_w->clickCategory(u"所有送货单"_s);
    qint64 told = 0;
    // The callback returns false once done reaches half of total, which stops the export. told
    // keeps the last done value.
    QVERIFY(!m_w->exportTo(file, &err, [&](qint64 done, qint64 total) {
        told = done;
        return done < total / 2;
    }));
    QCOMPARE(err, u"已取消导出"_s);
    QVERIFY(told > 0);
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), old);
    QVERIFY(!QFileInfo::exists(file + u".part"_s));
}

void TestNoteList::ageingPage()
{
    // The list's column and the page by age.
    m_w->ToolButton6Click();
    // Row 3 is SH-D, and its waiting days equal the 40 days it was dated back.
    m_w->dxDBGrid1->setCurrentRow(3);
    QCOMPARE(m_w->dxDBGrid1->currentValue(u"fNO"_s).toString(), u"SH-D"_s);
    QCOMPARE(m_w->dxDBGrid1->currentValue(u"fWaitDays"_s).toInt(), 40);

    m_w->pgcPages->setCurrentIndex(1);
    QVERIFY(m_w->QAgeing->isActive());
    // Only SH-B (甲公司) and SH-D (乙商行) are counted here. The amount footer of 63.0 is their 21.0 +
    // 42.0.
    QCOMPARE(m_w->QAgeing->rowCount(), 2); // 甲公司, 乙商行
    // Group names are mapped to row numbers, so the checks do not depend on row order. A missing
    // group looks up row -1.
    QHash<QString, int> row;
    for (int r = 0; r < m_w->QAgeing->rowCount(); ++r)
        row.insert(m_w->QAgeing->value(r, u"fGroup"_s).toString(), r);
    QCOMPARE(m_w->QAgeing->value(row.value(u"乙商行"_s, -1), u"fCount30"_s).toInt(), 1);
    QCOMPARE(m_w->QAgeing->value(row.value(u"甲公司"_s, -1), u"fCount7"_s).toInt(), 1);
    QCOMPARE(m_w->QAgeing->value(row.value(u"甲公司"_s, -1), u"fCount30"_s).toInt(), 0);
    QCOMPARE(m_w->grdAgeing->footerValue(m_w->grdAgeing->columnOf(u"fAmount"_s)).toDouble(), 63.0);
}

QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
