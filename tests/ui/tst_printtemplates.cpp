// The delivery-note template windows 送货单打印 and 自定义打印模板 over a note written into the
// test database directly; previews are read back as PDF text.
#include "reports/tfrm_printdesgin.h"
#include "reports/tfrm_printselect.h"

#include "data/dataset.h"
#include "forms/prompter.h"
#include "report/reporttemplate.h"
#include "report/templatestore.h"
#include "report/ui/designcanvas.h"
#include "report/ui/reportdesigner.h"
#include "report/reportband.h"
#include "report/reportengine.h"
#include "report/reportobject.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::report::TemplateStore;

// Each test starts with the company name set and one delivery note, fID 1001 with two lines,
// written straight into tsellout and tselloutsub.
class TestPrintTemplates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void choiceWindowPreviewsTheEditorsNoteWithoutChangingIt();
    void newRenameAndDelete();
    void setDefaultMarksOneRow();
    void importReportsABadFileAndStoresAGoodOne();
    void emptyListOffersNoRowCommands();
    void designWritesTheLayoutBackIntoTheRow();

private:
    // A failing statement is logged with its error instead of failing the test. The query is
    // returned so that callers can step through its rows and check next() themselves.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery q(m_db.db().connection());
        if (!q.exec(sql))
            qWarning() << q.lastError().text() << sql;
        return q;
    }
    // Counts the rows of treportfile. Tests compare it before and after a command to see that a
    // row was added, removed or left alone.
    int templateCount() { auto q = exec(u"select count(*) from treportfile"_s); q.next(); return q.value(0).toInt(); }
    /// Runs the window's preview and answers the PDF's text.
    QString previewText(const std::function<void()> &action)
    {
        // The PDF goes into the test database's file directory, where the test can read it back
        // after the preview.
        const QString pdf = m_db.filePath(u"preview.pdf"_s);
        // Removing the old file means an export that writes nothing cannot be read from an earlier
        // preview.
        QFile::remove(pdf);
        int previews = 0;
        // Every preview the action starts is exported to the PDF instead and counted. The export's
        // own result is passed back to the presenter.
        shd::report::ReportPresenter::setPreviewFunction(
            [&](shd::report::ReportEngine &e, QWidget *, QString *err) {
                ++previews;
                return e.exportPdf(pdf, err);
            });
        action();
        // Cleared right after the action. Otherwise a later preview would call a lambda whose
        // captured pdf and previews locals no longer exist.
        shd::report::ReportPresenter::setPreviewFunction({});
        // Zero or several previews give a marker text that none of the expected strings contains,
        // so the calling check fails.
        if (previews != 1)
            return u"<no preview>"_s;
        QProcess p;
        // pdftotext with -layout keeps the page's line layout and writes the text to standard
        // output, which "-" selects. The output is read once the process ends or after 30 seconds.
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    shd::TestDatabase m_db{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
};

void TestPrintTemplates::init()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    exec(u"update tCompanyInfo set fCompanyName='测试贸易有限公司'"_s);
    exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate, fMaker, famountmoney) values "
         "(1001, 'SH2026120001', 'HW7', 'K01', '华东五金', '2026-12-13', '张三', 1234.56)"_s);
    exec(u"insert into tselloutsub (fID, fcode, FNAME, FUNITS, fQty, fUnitPrice, fMoney) values "
         "(1001, 'P1', '不锈钢螺丝', '个', 100, 10.00, 1000.00), (1001, 'P2', '膨胀螺栓', '盒', 2, 117.28, 234.56)"_s);
}

// Only the prompter is reset. m_db is created again by the next init.
void TestPrintTemplates::cleanup() { m_prompter.reset(); }

void TestPrintTemplates::choiceWindowPreviewsTheEditorsNoteWithoutChangingIt()
{
    // The editor hands over its header and line datasets.
    shd::Dataset master(&m_db.db()), detail(&m_db.db());
    // The editor's two datasets are built by hand from the note written in init, with the lines in
    // id order.
    master.setSql(u"select * from tsellout where fID=1001"_s);
    detail.setSql(u"select * from tselloutsub where fID=1001 order by id"_s);
    QVERIFY(master.open() && detail.open());
    shd::Tfrm_printselect w;
    // The window is given the note before show, so the printed fields come from these datasets.
    w.setNoteDatasets(&master, &detail);
    w.show();
    QCOMPARE(w.windowTitle(), u"送货单打印"_s);
    QCOMPARE(w.DBGrid1->rowCount(), 2);
    QCOMPARE(w.DBGrid1->item(0, 0)->text(), u"送货单A4"_s); // fCode order
    // The √ in column 1 marks the default template. The second row shows it blank.
    QCOMPARE(w.DBGrid1->item(0, 1)->text(), u"√"_s);
    QCOMPARE(w.DBGrid1->item(1, 1)->text(), QString());

    const QString text = previewText([&] { w.btnPrint->click(); });
    for (const QString &s : {u"测试贸易有限公司"_s, u"SH2026120001"_s, u"华东五金"_s, u"不锈钢螺丝"_s, u"膨胀螺栓"_s,
                             u"1234.56"_s})
        QVERIFY2(text.contains(s), qPrintable(s + u" missing from:\n"_s + text));
    // A preview must not produce any message from the window.
    QVERIFY(m_prompter->shown().isEmpty());
    // The note's state and print flag still hold the values they had before the preview, so
    // previewing does not mark the note as printed.
    auto q = exec(u"select Fstate, fisprint from tsellout where fID=1001"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"未打印"_s);
    QCOMPARE(q.value(1).toInt(), 0);

    // The second row prints through its own layout, the same note.
    w.DBGrid1->setCurrentCell(1, 0);
    QVERIFY(previewText([&] { w.btnPrint->click(); }).contains(u"SH2026120001"_s));
}

void TestPrintTemplates::newRenameAndDelete()
{
    shd::Tfrm_printDesgin w;
    w.show();
    const int before = templateCount();
    w.btnNew->click();
    QVERIFY(w.pnlNew->isVisible());
    // A name made only of blanks is refused, just like an empty one: the message is shown, no row
    // is written and the panel stays open.
    w.edtName->setText(u"   "_s);
    w.btnSave->click();
    QCOMPARE(m_prompter->lastText(), u"请输入报表模板名称!"_s);
    QCOMPARE(templateCount(), before);
    QVERIFY(w.pnlNew->isVisible());
    QCOMPARE(w.edtName->maxLength(), 10);

    // The leading and trailing blanks are dropped, so the row is listed as 简易单.
    w.edtName->setText(u" 简易单 "_s);
    w.edtNotes->setText(u"无标志"_s);
    w.btnSave->click();
    QVERIFY(!w.pnlNew->isVisible());
    QCOMPARE(templateCount(), before + 1);
    QCOMPARE(w.DBGrid1->item(w.DBGrid1->currentRow(), 0)->text(), u"简易单"_s); // the new row, last by fID

    // A fresh template previews as an empty report, with no message.
    m_prompter->clear();
    // The window is given note 1001, but a new template has no fields, so the note number is
    // missing from its preview.
    w.setNoteId(1001);
    QVERIFY(!previewText([&] { w.btnPreview->click(); }).contains(u"SH2026120001"_s));
    QVERIFY(m_prompter->shown().isEmpty());

    // The rename box opens filled with the current name.
    w.btnRename->click();
    QCOMPARE(w.edtNewName->text(), u"简易单"_s);
    w.edtNewName->setText(u"简易送货单"_s);
    w.btnRenameOk->click();
    QVERIFY(!w.grpRename->isVisible());
    TemplateStore store(m_db.db());
    QVERIFY(store.findByName(u"简易送货单"_s));

    // The delete question is answered Cancel first, which keeps the row. It is then answered Ok,
    // which removes the row.
    m_prompter->answer(shd::Prompter::Cancel);
    w.btnDelete->click();
    QCOMPARE(m_prompter->lastText(), u"您真的要删除吗!"_s);
    QCOMPARE(templateCount(), before + 1);
    m_prompter->answer(shd::Prompter::Ok);
    w.btnDelete->click();
    QCOMPARE(templateCount(), before);
    QVERIFY(!store.findByName(u"简易送货单"_s));
}

void TestPrintTemplates::setDefaultMarksOneRow()
{
    TemplateStore store(m_db.db());
    // A new template with an empty layout is created outside the window. The window lists it last,
    // which is why the test picks rowCount() - 1.
    const qint64 id = store.create(u"新默认"_s, {});
    shd::Tfrm_printDesgin w;
    w.show();
    w.DBGrid1->setCurrentCell(w.DBGrid1->rowCount() - 1, 0);
    QCOMPARE(w.currentId(), id);
    w.btnDefault->click();
    QStringList marks;
    for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
        marks << w.DBGrid1->item(r, 1)->text();
    // Three rows and only the last one marked: setting a new default clears the mark from the row
    // that had it.
    QCOMPARE(marks, (QStringList{QString(), QString(), u"√"_s}));
    // A new template is a delivery-note template: set as default, the direct print takes it.
    const auto chosen = store.defaultDeliveryTemplate();
    QVERIFY(chosen);
    QCOMPARE(chosen->id, id);
}

void TestPrintTemplates::importReportsABadFileAndStoresAGoodOne()
{
    TemplateStore store(m_db.db());
    shd::Tfrm_printDesgin w;
    w.show();
    w.DBGrid1->setCurrentCell(1, 0);
    const qint64 id = w.currentId();
    // The current row's layout is kept so the test can show that a refused import leaves it byte
    // for byte.
    const QByteArray before = store.layout(id);

    QFile bad(m_db.filePath(u"bad.rmf"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // A file whose page size is B9 is refused, with a message naming that size.
    bad.write("<report version=\"1\"><page size=\"B9\"/></report>");
    bad.close();
    // chooseImportFile answers the file chooser's result, so the test picks files without a
    // dialog.
    w.chooseImportFile = [&] { return bad.fileName(); };
    w.btnImport->click();
    QCOMPARE(m_prompter->shown().size(), 1);
    QVERIFY2(m_prompter->lastText().contains(u"B9"_s), qPrintable(m_prompter->lastText()));
    QCOMPARE(store.layout(id), before);

    // Cancelling the file dialog does nothing at all.
    m_prompter->clear();
    // An empty path counts as a cancelled dialog: no message, no change.
    w.chooseImportFile = [] { return QString(); };
    w.btnImport->click();
    QVERIFY(m_prompter->shown().isEmpty());

    // Export the first row, import it into the second: identical layouts.
    w.DBGrid1->setCurrentCell(0, 0);
    const qint64 first = w.currentId();
    // The path is given without an extension. The export adds .rmf, which the next check looks
    // for.
    w.chooseExportFile = [&] { return m_db.filePath(u"exported"_s); };
    w.btnExport->click();
    QVERIFY(QFileInfo::exists(m_db.filePath(u"exported.rmf"_s)));
    w.DBGrid1->setCurrentCell(1, 0);
    w.chooseImportFile = [&] { return m_db.filePath(u"exported.rmf"_s); };
    const int rows = templateCount();
    // The import writes into the current row. The template count stays the same, and row 1's
    // layout becomes identical to row 0's.
    w.btnImport->click();
    QCOMPARE(m_prompter->lastText(), u"导入成功!"_s);
    QCOMPARE(store.layout(id), store.layout(first));
    QCOMPARE(templateCount(), rows);
}

void TestPrintTemplates::emptyListOffersNoRowCommands()
{
    exec(u"delete from treportfile"_s);
    shd::Tfrm_printDesgin w;
    w.show();
    QCOMPARE(w.DBGrid1->rowCount(), 0);
    // With no rows, every command that acts on a current row is disabled. Only 新建 stays available.
    for (QPushButton *b : {w.btnRename, w.btnDelete, w.btnDefault, w.btnImport, w.btnExport, w.btnPreview, w.btnDesign})
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(w.btnNew->isEnabled());
    // Even when reached by another way, no command writes a stray row.
    w.chooseImportFile = [] { return QStringLiteral(":/delivered/report/delivery_a4.rmf"); };
    // Calling the click handlers directly goes around the disabled buttons. Each one must still
    // write nothing and show nothing when no row is current.
    w.btnRenameClick();
    w.edtNewName->setText(u"x"_s);
    w.btnRenameOkClick();
    w.btnDefaultClick();
    w.btnImportClick();
    w.btnDeleteClick();
    w.btnDesignClick();
    QCOMPARE(templateCount(), 0);
    QVERIFY(m_prompter->shown().isEmpty());

    // The print choice window over the same empty table has nothing to print either.
    shd::Tfrm_printselect s;
    s.show();
    QVERIFY(!s.btnPrint->isEnabled());
}

void TestPrintTemplates::designWritesTheLayoutBackIntoTheRow()
{
    TemplateStore store(m_db.db());
    const qint64 id = store.create(u"设计中"_s, {});
    shd::Tfrm_printDesgin w;
    // The note is set before show, so the designer's field list and the preview read note 1001.
    w.setNoteId(1001);
    w.show();
    w.DBGrid1->setCurrentCell(w.DBGrid1->rowCount() - 1, 0);
    QStringList offered;
    // runDesigner receives the designer instead of running it. The lambda records the offered
    // fields, adds a page header with a text that uses [rpt_master.fNO], scripts Ok for the save
    // question and closes the designer.
    w.runDesigner = [&](shd::report::ReportDesigner *d) {
        offered = d->fieldList()->expressions();
        auto *c = d->canvas();
        c->addBand(shd::report::ReportBand::PageHeader);
        c->addObject(shd::report::ReportObject::Text, nullptr, {0, 0}, u"单号[rpt_master.fNO]"_s);
        m_prompter->answer(shd::Prompter::Ok);
        d->close(); // "再次确认，是否保存修改?" → OK
    };
    w.btnDesign->click();
    // The field list offers the note header, its lines and the company row, each under its own
    // dataset name.
    QVERIFY(offered.contains(u"[rpt_master.fNO]"_s));
    QVERIFY(offered.contains(u"[Rpt_Detail.FNAME]"_s));
    QVERIFY(offered.contains(u"[rmdb_COMPANY.fCompanyName]"_s));
    // Exactly one message, the save question. Saving itself shows nothing.
    QCOMPARE(m_prompter->texts(), QStringList{u"再次确认，是否保存修改?"_s});
    QVERIFY(TemplateStore::validate(store.layout(id)));
    // In the preview, the expression after 单号 is replaced by note 1001's number, SH2026120001.
    QVERIFY(previewText([&] { w.btnPreview->click(); }).contains(u"单号SH2026120001"_s));
}

QTEST_MAIN(TestPrintTemplates)
#include "tst_printtemplates.moc"
