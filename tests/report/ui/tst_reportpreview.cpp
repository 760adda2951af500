/*
 * Drives the report preview dialog and the printing helpers on one small prepared report. A shared
 * helper loads an A5 template with a master data band and a page footer, fills an in-memory table
 * and prepares the engine. Each test then either browses, zooms and exports through the dialog, or
 * prints to a PDF file and stores printer settings under a report title. initTestCase must run
 * first: it points user-scope INI settings at the temporary directory that also receives every
 * exported file. PDF contents are read back with the external pdftotext tool.
 */
#include "forms/prompter.h"
#include "report/reportengine.h"
#include "report/tablesource.h"
#include "report/ui/reportpreview.h"
#include "report/ui/reportprinting.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

namespace {
// Returns what pdftotext writes to standard output for the file, or an empty string if the tool
// cannot run, which makes every content check fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void browseZoomAndExport();
    void printingRemembersSettingsPerTitle();

private:
    void prepare(ReportEngine &engine, int rows);
    QTemporaryDir m_dir;
};

void TestReportPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Default-constructed QSettings in the tests then read and write INI files under the temporary
    // directory, not the real user settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

void TestReportPreview::prepare(ReportEngine &engine, int rows)
{
    QVERIFY(engine.loadFromBytes(uR"(<report version="1"><page size="A5"/>
<band type="masterData" height="20" dataset="d"><text x="0" y="0" width="80" height="20">商品[d.n] [FORMAT(d.money, "0.00")]</text></band>
<band type="pageFooter" height="6"><text x="0" y="0" width="80" height="6">第[Page]页 共[TotalPages]页</text></band>
</report>)"_s.toUtf8()));
    auto data = std::make_shared<TableSource>(QStringList{u"n"_s, u"money"_s});
    // Row i holds n = i and money = i × 1.5, so row 20 formats as 30.00 and row 3 as 4.50.
    for (int i = 1; i <= rows; ++i)
        data->appendRow({i, i * 1.5});
    engine.setDataSource(u"d"_s, data);
    engine.setTitle(u"测试报表"_s);
    QString error;
    QVERIFY2(engine.prepare(&error), qPrintable(error));
}

void TestReportPreview::browseZoomAndExport()
{
    ReportEngine engine;
    // Twenty rows at nine per page give pages of 9, 9 and 2 rows.
    prepare(engine, 20); // 9 rows a page: three pages
    QCOMPARE(engine.document().pageCount(), 3);
    ReportPreview dialog(engine);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPrintPreviewWidget *view = dialog.previewWidget();
    QCOMPARE(view->pageCount(), 3);
    QCOMPARE(dialog.currentPage(), 1);

    QTest::keyClick(&dialog, Qt::Key_PageDown);
    QCOMPARE(dialog.currentPage(), 2);
    QTest::keyClick(&dialog, Qt::Key_End);
    QCOMPARE(dialog.currentPage(), 3);
    const qreal zoom = view->zoomFactor();
    QTest::keyClick(&dialog, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(view->zoomFactor() > zoom);

    // Looking, zooming and turning pages print nothing: the note a preview shows stays unprinted.
    QCOMPARE(dialog.outcome(), shd::report::PrintOutcome::Closed);
    const QString pdf = m_dir.filePath(u"preview.pdf"_s);
    {
        shd::ScriptedPrompter prompter;
        QVERIFY(!dialog.exportPdf(m_dir.filePath(u"no/such/folder/x.pdf"_s)));
        QVERIFY(prompter.lastText().contains(u"x.pdf"_s));
    }
    QCOMPARE(dialog.outcome(), shd::report::PrintOutcome::Closed); // a failed export is no export
    QVERIFY(dialog.exportPdf(pdf));
    QCOMPARE(dialog.outcome(), shd::report::PrintOutcome::Exported);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"商品20 30.00"_s) && text.contains(u"第3页 共3页"_s), qPrintable(text));
    const QString xlsx = m_dir.filePath(u"preview.xlsx"_s);
    QVERIFY(dialog.exportXlsx(xlsx));
    QVERIFY(QFileInfo::exists(xlsx));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestReportPreview::printingRemembersSettingsPerTitle()
{
    ReportEngine engine;
    prepare(engine, 3);
    // A printer writing to a file stands in for the office printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(u"printed.pdf"_s);
    printer.setOutputFileName(pdf);
    // Two copies is the setting that later has to come back under the same title.
    printer.setCopyCount(2);
    ReportPrinting::preparePrinter(printer, engine.document());
    QString error;
    QVERIFY2(ReportPrinting::printTo(printer, engine.document(), &error), qPrintable(error));
    QVERIFY(pdfText(pdf).contains(u"商品3 4.50"_s));

    QSettings settings;
    ReportPrinting::rememberSettings(printer, u"送货单"_s, settings);
    QPrinter again;
    ReportPrinting::restoreSettings(again, u"送货单"_s, settings);
    QCOMPARE(again.copyCount(), 2);
    QPrinter other;
    // Another title finds nothing stored and keeps the default single copy.
    ReportPrinting::restoreSettings(other, u"对帐单"_s, settings);
    QCOMPARE(other.copyCount(), 1);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
