// The print and design commands of the report windows over their template files.
#include "reports/reportfiletemplate.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "forms/prompter.h"
#include "report/reportengine.h"
#include "report/reportobject.h"
#include "report/reporttemplate.h"
#include "report/ui/reportdesigner.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A template with a header text named Title1 (renamed by the design test), a master-data band
// printing fName for each row of rmdb_detail, and a summary counting them. Tests read the printed
// row count from "共N项".
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="产品清单">
  <page size="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band id="1" type="columnHeader" height="6">
    <text id="2" name="Title1" x="0" y="0" width="60" height="6">产品名称</text>
  </band>
  <band id="3" type="masterData" height="6" dataset="rmdb_detail">
    <text id="4" x="0" y="0" width="60" height="6">[rmdb_detail.fName]</text>
  </band>
  <band id="5" type="reportSummary" height="6">
    <text id="6" x="0" y="0" width="60" height="6">共[COUNT(rmdb_detail.fName)]项</text>
  </band>
</report>
)";
} // namespace

class TestReportFileTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void printShowsOnlyTheShownRows();
    void printBeforeAQueryIsEmpty();
    void printsAResultAsItsGridShowsIt();
    void missingFileFallsBackToTheDeliveredCopy();
    void designSavesBackToTheFile();

private:
    // Swaps the preview step for one that exports to a PDF and counts calls, triggers print, then
    // restores the default. The PDF's text comes from the external pdftotext tool, waiting up to
    // 30 s. The old PDF is removed first so a print that writes nothing yields empty text, not the
    // previous run's output. The function is reset before returning because it captures pdf and
    // this by reference.
    QString preview(shd::ReportFileTemplate &t)
    {
        const QString pdf = m_db.filePath(u"out.pdf"_s);
        QFile::remove(pdf);
        m_previews = 0;
        shd::report::ReportPresenter::setPreviewFunction([&](shd::report::ReportEngine &e, QWidget *, QString *err) {
            ++m_previews;
            return e.exportPdf(pdf, err);
        });
        t.printAction()->trigger();
        shd::report::ReportPresenter::setPreviewFunction({});
        QProcess p;
        p.start(u"pdftotext"_s, {pdf, u"-"_s});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The home directory; templates are looked up in its report subfolder.
    QString home() const { return m_db.filePath(u"home"_s); }
    shd::TestDatabase m_db{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    QWidget m_window;
    int m_previews = 0;
};

void TestReportFileTemplate::init()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // Five products; only the first two names contain 螺, which the filters below key on.
    for (const QString &code : {u"甲螺丝"_s, u"乙螺母"_s, u"丙垫圈"_s, u"丁铆钉"_s, u"戊弹簧"_s})
        m_db.addProduct(code);
    // Rebuilt for every test, so a template saved or broken by one test never reaches the next.
    QDir(home()).removeRecursively();
    QVERIFY(QDir().mkpath(home() + u"/report"_s));
    QFile f(home() + u"/report/cplb.rmf"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kTemplate);
}

void TestReportFileTemplate::cleanup() { m_prompter.reset(); }

void TestReportFileTemplate::printShowsOnlyTheShownRows()
{
    shd::Dataset rows(&m_db.db());
    rows.setSql(u"select fName from tproduct order by fName"_s);
    QVERIFY(rows.open());
    // The window's own filter, applied to the rows it already has.
    rows.setRowFilter([](const shd::Dataset &ds, int r) {
        const QString n = ds.sourceValue(r, u"fName"_s).toString();
        return n.contains(u"螺"_s);
    });
    shd::ReportFileTemplate t(u"cplb.rmf"_s, home(), &m_window);
    QCOMPARE(t.printAction()->text(), u"打   印"_s);
    QCOMPARE(t.designAction()->text(), u"模板设计"_s);
    t.setRows(&rows);
    const QString text = preview(t);
    QCOMPARE(m_previews, 1);
    QVERIFY2(text.contains(u"甲螺丝"_s) && text.contains(u"乙螺母"_s), qPrintable(text));
    for (const QString &hidden : {u"丙垫圈"_s, u"丁铆钉"_s, u"戊弹簧"_s})
        QVERIFY(!text.contains(hidden));
    QVERIFY(text.contains(u"共2项"_s));
    // A found, valid template prints without any prompt.
    QVERIFY(m_prompter->shown().isEmpty());
}

void TestReportFileTemplate::printBeforeAQueryIsEmpty()
{
    shd::Dataset rows(&m_db.db());
    rows.setSql(u"select fName from tproduct order by fName"_s); // set, never run
    // Named without the .rmf extension.
    shd::ReportFileTemplate t(u"cplb"_s, home(), &m_window);
    t.setRows(&rows);
    const QString text = preview(t);
    QCOMPARE(m_previews, 1);
    QVERIFY2(text.contains(u"产品名称"_s) && text.contains(u"共0项"_s), qPrintable(text));
    QVERIFY(!text.contains(u"螺"_s));
    // The report must not open the dataset itself to get rows.
    QVERIFY(!rows.isActive()); // the report did not run the window's statement

    // setRows is never called. The template still prints, with zero rows.
    shd::ReportFileTemplate none(u"cplb.rmf"_s, home(), &m_window); // no result set at all
    QVERIFY(preview(none).contains(u"共0项"_s));
}

void TestReportFileTemplate::printsAResultAsItsGridShowsIt()
{
    // A list window's read-only result: its filter is a condition of the statement, its sort
    // an order by; the report prints those rows in that order.
    shd::ResultSet rows(&m_db.db());
    rows.setSql(u"select fID, fName from tproduct order by fName"_s);
    rows.setKeyField(u"fID"_s);
    // Excludes both 螺 names, leaving three rows. The sort is applied after opening.
    rows.setFilter(u"category"_s, u"fName not like ?"_s, {u"%螺%"_s});
    QVERIFY(rows.open());
    rows.sortBy(u"fName"_s, Qt::DescendingOrder);
    shd::ReportFileTemplate t(u"cplb.rmf"_s, home(), &m_window);
    t.setRows(&rows);
    const QString text = preview(t);
    QCOMPARE(m_previews, 1);
    QVERIFY(!text.contains(u"螺"_s));
    const qsizetype a = text.indexOf(u"丙垫圈"_s), b = text.indexOf(u"丁铆钉"_s), c = text.indexOf(u"戊弹簧"_s);
    QVERIFY2(a >= 0 && b >= 0 && c >= 0, qPrintable(text));
    QVERIFY2(text.contains(u"共3项"_s), qPrintable(text));
    // Descending in the engine's order of the names.
    QVERIFY2(QString(u"丙垫圈"_s) > u"丁铆钉"_s ? a < b : a > b, qPrintable(text));

    // Never opened, so it prints as empty.
    shd::ResultSet never(&m_db.db()); // a window that has not queried yet
    shd::ReportFileTemplate none(u"cplb.rmf"_s, home(), &m_window);
    none.setRows(&never);
    QVERIFY(preview(none).contains(u"共0项"_s));
}

void TestReportFileTemplate::missingFileFallsBackToTheDeliveredCopy()
{
    // No such file under home, so print falls back to the delivered template. One prompt names the
    // file and mentions 自带, and the preview still runs once.
    shd::ReportFileTemplate t(u"hzbb_kh.rmf"_s, home(), &m_window);
    QVERIFY(!QFileInfo::exists(t.templatePath()));
    preview(t);
    QCOMPARE(m_previews, 1);
    QCOMPARE(m_prompter->shown().size(), 1);
    QVERIFY2(m_prompter->lastText().contains(u"hzbb_kh.rmf"_s) && m_prompter->lastText().contains(u"自带"_s),
             qPrintable(m_prompter->lastText()));

    // An unreadable (broken) file in the home is treated the same way.
    QFile f(t.templatePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report version=\"1\"><band type=\"bogus\"/></report>");
    f.close();
    // Clears earlier prompts so lastText refers only to this print.
    m_prompter->clear();
    preview(t);
    QCOMPARE(m_previews, 1);
    QVERIFY(m_prompter->lastText().contains(u"bogus"_s));
}

void TestReportFileTemplate::designSavesBackToTheFile()
{
    shd::ReportFileTemplate t(u"cplb.rmf"_s, home(), &m_window);
    // The fields offered to the designer for rmdb_detail.
    t.setColumns({u"fName"_s});
    QStringList offered;
    // Replaces the interactive designer. It records the offered expressions, renames Title1, and
    // saves before closing. The company field is offered even though only fName was given.
    t.runDesigner = [&](shd::report::ReportDesigner *d) {
        offered = d->fieldList()->expressions();
        d->layout()->findObject(u"Title1"_s)->setText(u"货品名称"_s);
        QVERIFY(d->save());
        d->close();
    };
    t.designAction()->trigger();
    QVERIFY(offered.contains(u"[rmdb_detail.fName]"_s));
    QVERIFY(offered.contains(u"[rmdb_COMPANY.fCompanyName]"_s));
    QVERIFY(m_prompter->shown().isEmpty());
    // Print reads the file that the designer saved.
    QVERIFY(preview(t).contains(u"货品名称"_s));
}

QTEST_MAIN(TestReportFileTemplate)
#include "tst_reportfiletemplate.moc"
