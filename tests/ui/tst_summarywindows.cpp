// The summary and annual summary windows: each shows its report's rows and footers with a
// chart, every filter box acts, a bad year leaves the table as it was, the month table exports
// with its two-line titles and empty months as empty cells, and the print's totals are the
// footers.
#include "reports/tfrmhzbb_cpmc.h"
#include "reports/tfrmhzbb_khmc.h"
#include "reports/tfrmhzbb_ndtjcpmc.h"
#include "reports/tfrmhzbb_ndtjkhmc.h"
#include "reports/tfrmhzbb_ndtjywymc.h"
#include "reports/tfrmhzbb_shchmc.h"
#include "reports/tfrmhzbb_ywymc.h"

#include "data/dataset.h"
#include "forms/bandedheader.h"
#include "forms/datagrid.h"
#include "forms/frozencolumns.h"
#include "forms/prompter.h"
#include "forms/queryprogress.h"
#include "reports/reportfiletemplate.h"
#include "printedreport.h"
#include "testdatabase.h"
#include "testhome.h"
#include "xlsxsheet.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QValueAxis>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;
using SQ = SummaryReportQuery;

// Registers the report enum with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before they can carry it through the data tables.
Q_DECLARE_METATYPE(SummaryReportQuery::Report)

namespace {

// Maps each report to its window class; the result is null only for a value outside the listed
// cases, and callers show the window themselves.
std::unique_ptr<SummaryReportForm> makeWindow(SQ::Report r)
{
    switch (r) {
    case SQ::Goods:
        return std::make_unique<Tfrmhzbb_cpmc>();
    case SQ::Customers:
        return std::make_unique<Tfrmhzbb_khmc>();
    case SQ::Salesmen:
        return std::make_unique<Tfrmhzbb_ywymc>();
    case SQ::Vehicles:
        return std::make_unique<Tfrmhzbb_shchmc>();
    case SQ::AnnualGoods:
        return std::make_unique<Tfrmhzbb_ndtjcpmc>();
    case SQ::AnnualCustomers:
        return std::make_unique<Tfrmhzbb_ndtjkhmc>();
    case SQ::AnnualSalesmen:
        return std::make_unique<Tfrmhzbb_ndtjywymc>();
    }
    return nullptr;
}

} // namespace

class TestSummaryWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowShowsItsReport_data();
    void windowShowsItsReport();
    void everyFilterActs_data();
    void everyFilterActs();
    void chartAfterOtherQueries_data();
    void chartAfterOtherQueries();
    void badYearLeavesTheTable();
    void monthTableExportAndChart();
    void printedTotalsAreTheFooters_data();
    void printedTotalsAreTheFooters();
    void longQueryCancelled();

private:
    void addNote(int id, const QString &code, const QString &customer, const QVariant &salesman, const QString &day,
                 int cancel, const QList<std::tuple<QString, QString, double, double>> &lines);
    std::unique_ptr<SummaryReportForm> queried(SQ::Report r);
    // Looks up a grid footer by field name rather than by column position, so the checks hold
    // whatever order a report gives its columns.
    double footer(SummaryReportForm &w, const QString &field) const
    {
        return w.dxDBGrid1->footerValue(w.dxDBGrid1->columnOf(field)).toDouble();
    }

    // Built once in initTestCase and shared by every test function, so a test that adds rows has
    // to delete them again, as longQueryCancelled does.
    TestDatabase m_db{TestDatabase::Current::Set};
    // Made anew in init and dropped in cleanup, so each test starts with no recorded messages.
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// Inserts the lines first and sums their money into the header's famountmoney; note 1's lines of
// 100.10 and 3.30 give 103.40. Each line's code is "C-" plus the product name and its spec is M8.
// The header gets number SH plus the id, vehicle 沪A1 and state 未打印.
void TestSummaryWindows::addNote(int id, const QString &code, const QString &customer, const QVariant &salesman,
                                 const QString &day, int cancel,
                                 const QList<std::tuple<QString, QString, double, double>> &lines)
{
    double total = 0;
    for (const auto &[product, unit, qty, money] : lines) {
        QSqlQuery l(m_db.db().connection());
        l.prepare(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fMoney) values (?, ?, ?, 'M8', ?, ?, ?)"_s);
        for (const QVariant &v : QVariantList{id, u"C-"_s + product, product, unit, qty, money})
            l.addBindValue(v);
        QVERIFY2(l.exec(), qPrintable(l.lastError().text()));
        total += money;
    }
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fseller, fShch, fDate, Fstate, fSubmitFlag, fCancelFlag, "
              "famountmoney) values (?, ?, ?, ?, ?, '沪A1', ?, '未打印', ?, ?, ?)"_s);
    // cancel is bound to both fSubmitFlag and fCancelFlag, so -1 marks the voided note and 0 a
    // live one.
    for (const QVariant &v : QVariantList{id, u"SH%1"_s.arg(id), code, customer, salesman, day, cancel, cancel, total})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TestSummaryWindows::initTestCase()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    QVERIFY2(installTestHome(m_db, &err), qPrintable(err));
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"update tCompanyInfo set fCompanyName='测试公司'"_s));
    // A null QString variant, so note 2's salesman column is stored as NULL and the salesman
    // reports get a row with no salesman.
    const QVariant nobody(QMetaType::fromType<QString>());
    // The live notes total 103.40 + 50.05 + 80.00 + 30.30 = 263.75, the summary footers expected
    // below. January holds 103.40 and March 50.05 + 80.00 = 130.05.
    addNote(1, u"K1"_s, u"华联"_s, u"张三"_s, u"2024-01-01"_s, 0, {{u"钢管"_s, u"根"_s, 10, 100.10}, {u"螺丝"_s, u"盒"_s, 2, 3.30}});
    addNote(2, u"K2"_s, u"华联"_s, nobody, u"2024-03-15"_s, 0, {{u"钢管"_s, u"根"_s, 5, 50.05}});
    // 胶带's line has quantity 0 and money 0. In the goods summary it is the row chkHideZero keeps
    // out.
    addNote(3, u"K3"_s, u"永辉"_s, u"李四"_s, u"2024-03-20"_s, 0, {{u"钢管"_s, u"箱"_s, 1, 80.00}, {u"胶带"_s, u"卷"_s, 0, 0}});
    // The voided note, late on the year's last day. Its 1000.00 counts only with chkHideVoid
    // cleared, which lifts the year to 1263.75 and raises the chart's tallest bar.
    addNote(4, u"K3"_s, u"永辉"_s, u"李四"_s, u"2024-12-31 23:00:00"_s, -1, {{u"钢管"_s, u"根"_s, 100, 1000.00}});
    addNote(5, u"K1"_s, u"华联"_s, u"张三"_s, u"2024-07-07"_s, 0, {{u"木材"_s, u"根"_s, 3, 30.30}});
}

void TestSummaryWindows::init()
{
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestSummaryWindows::cleanup()
{
    m_prompter.reset();
}

// Runs a report over all of 2024. Windows with dtpStart take a range from 1 January to 31
// December, and the others take the year as combo text. ToolButton6Click is the query button.
std::unique_ptr<SummaryReportForm> TestSummaryWindows::queried(SQ::Report r)
{
    auto w = makeWindow(r);
    w->show();
    if (w->dtpStart) {
        w->dtpStart->setDate(QDate(2024, 1, 1));
        w->dtpEnd->setDate(QDate(2024, 12, 31));
    } else {
        w->cbxYear->setEditText(u"2024"_s);
    }
    w->ToolButton6Click();
    return w;
}

void TestSummaryWindows::windowShowsItsReport_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("amount"); // the footer of the amount, of December for the annual ones
    QTest::newRow("goods") << SQ::Goods << 4 << 263.75;   // 胶带 sums to 0; pipes in two units
    // The notes carry three customer codes, K1 to K3, but only two names.
    QTest::newRow("customers") << SQ::Customers << 3 << 263.75;
    QTest::newRow("salesmen") << SQ::Salesmen << 3 << 263.75; // 张三, 李四 and nobody
    // Every note has the vehicle 沪A1.
    QTest::newRow("vehicles") << SQ::Vehicles << 1 << 263.75;
    QTest::newRow("annual goods") << SQ::AnnualGoods << 5 << 0.0; // the voided pipe of December counts nowhere
    QTest::newRow("annual customers") << SQ::AnnualCustomers << 3 << 0.0;
    QTest::newRow("annual salesmen") << SQ::AnnualSalesmen << 3 << 0.0;
}

void TestSummaryWindows::windowShowsItsReport()
{
    QFETCH(SummaryReportQuery::Report, report);
    QFETCH(int, rows);
    QFETCH(double, amount);
    auto w = makeWindow(report);
    w->show();
    QCOMPARE(w->windowTitle(), SQ::title(report));
    QCOMPARE(w->lblStatus->text(), u"请先查询"_s);
    // Replaces the unqueried window with a fresh one of the same report, run over 2024.
    w = queried(report);
    // Any message after an ordinary query fails the check and is printed.
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(u'|')));
    QCOMPARE(w->QResult->recordCount(), rows);
    QCOMPARE(w->lblStatus->text(), u"共 %1 行"_s.arg(rows));
    if (SQ::isAnnual(report)) {
        QCOMPARE(footer(*w, u"m12"_s), amount);
        // Every annual report's January footer is note 1's 103.40.
        QCOMPARE(footer(*w, u"m1"_s), 103.40);
        QCOMPARE(w->chart().labels.size(), 12);
        // Bars run in month order from January at index 0, so index 2 is March.
        QCOMPARE(w->chart().values.at(2), 130.05); // March: the totals while no row is chosen
    } else {
        QCOMPARE(footer(*w, SQ::amountField(report)), amount);
        // A summary chart has one bar per result row.
        QCOMPARE(w->chart().labels.size(), rows);
    }
    // The view keeps one chart: a second query replaces its bars and axes, an empty one clears them.
    QChart *shown = w->chartView->chart();
    // Running the same query again must keep the chart object with exactly one series and two
    // axes, not add to them, and its bar set must hold as many bars as chart() has values.
    w->ToolButton6Click();
    QCOMPARE(w->chartView->chart(), shown);
    QCOMPARE(shown->series().size(), 1);
    QCOMPARE(shown->axes().size(), 2);
    QCOMPARE(static_cast<QBarSeries *>(shown->series().first())->barSets().first()->count(), w->chart().values.size());
    // Nothing in a year without deliveries.
    if (w->cbxYear) {
        w->cbxYear->setEditText(u"2019"_s);
    } else {
        w->dtpStart->setDate(QDate(2023, 1, 1));
        w->dtpEnd->setDate(QDate(2023, 12, 31));
    }
    w->ToolButton6Click();
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
    QCOMPARE(w->QResult->recordCount(), 0);
    // Only the summary windows are checked for a cleared chart after an empty result.
    if (!SQ::isAnnual(report)) {
        QVERIFY(shown->series().isEmpty());
        QVERIFY(shown->axes().isEmpty());
    }
}

void TestSummaryWindows::everyFilterActs_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount"); // the year's amount, January to December, afterwards
    for (SQ::Report r : {SQ::AnnualGoods, SQ::AnnualCustomers, SQ::AnnualSalesmen}) {
        const QByteArray name = SQ::commandName(r).toUtf8();
        QTest::newRow(name + ", customer") << r << u"cbxCustomer"_s << u"永辉"_s << 80.0;
        QTest::newRow(name + ", salesman") << r << u"edtSeller"_s << u"张三"_s << 133.70;
        // With voided notes shown, the year holds 263.75 + 1000.00 = 1263.75.
        QTest::newRow(name + ", voided too") << r << u"chkHideVoid"_s << QString() << 1263.75;
    }
    QTest::newRow("goods, zero too") << SQ::Goods << u"chkHideZero"_s << QString() << 263.75;
    // 钢 picks the pipe lines only: 100.10 + 50.05 + 80.00 = 230.15.
    QTest::newRow("goods, product") << SQ::Goods << u"cbxProduct"_s << u"钢"_s << 230.15;
    // 李 picks 李四, whose live note 3 is 80.00. His voided 1000.00 stays out.
    QTest::newRow("customers, salesman") << SQ::Customers << u"edtSeller"_s << u"李"_s << 80.0;
}

void TestSummaryWindows::everyFilterActs()
{
    QFETCH(SummaryReportQuery::Report, report);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(double, amount);
    auto w = makeWindow(report);
    w->show();
    // The box is found by object name and its kind decides the action. A check box is cleared,
    // which turns a hiding filter off, and a combo gets edit text. Anything else is taken as a
    // line edit.
    if (auto *check = w->findChild<QCheckBox *>(box))
        check->setChecked(false);
    else if (auto *combo = w->findChild<QComboBox *>(box))
        combo->setEditText(text);
    else
        w->findChild<QLineEdit *>(box)->setText(text);
    if (w->cbxYear) {
        w->cbxYear->setEditText(u"2024"_s);
    } else {
        w->dtpStart->setDate(QDate(2024, 1, 1));
        w->dtpEnd->setDate(QDate(2024, 12, 31));
    }
    w->ToolButton6Click();
    double total = 0;
    // For annual reports the year's amount is the sum of the monthFields footers. Salesman 张三
    // gives 103.40 in January plus 30.30 in July, which is 133.70.
    if (SQ::isAnnual(report)) {
        for (const QString &m : SQ::monthFields(u'm'))
            total += footer(*w, m);
    } else {
        total = footer(*w, SQ::amountField(report));
    }
    // Compared in whole cents, because a sum of doubles such as 103.40 + 30.30 need not equal
    // 133.70 exactly.
    QCOMPARE(qRound64(total * 100), qRound64(amount * 100));
    if (report == SQ::Goods && box == u"chkHideZero"_s) {
        // 胶带 is listed, its price empty.
        QVERIFY(w->QResult->locate(u"fname"_s, u"胶带"_s));
        QVERIFY(w->QResult->value(u"funitprice"_s).isNull());
    }
}

void TestSummaryWindows::chartAfterOtherQueries_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::newRow("goods") << SQ::Goods;
    QTest::newRow("customers") << SQ::Customers;
    QTest::newRow("annual goods") << SQ::AnnualGoods;
}

// The chart keeps its series and axes from query to query: after larger figures (the voided
// note's 1000.00 too) and, for a summary, after no rows at all, it shows the same as a window
// that ran the last query alone — bars, names, scale and ticks.
void TestSummaryWindows::chartAfterOtherQueries()
{
    QFETCH(SummaryReportQuery::Report, report);
    // The tallest bar among the window's chart values.
    const auto largest = [](SummaryReportForm &f) { return *std::max_element(f.chart().values.cbegin(), f.chart().values.cend()); };
    auto w = queried(report);
    // Both windows get this size so their grabbed chart images can be compared pixel for pixel.
    w->resize(900, 600);
    const double before = largest(*w);
    // Clearing chkHideVoid brings in the voided 1000.00, so the tallest bar must grow.
    w->chkHideVoid->setChecked(false);
    w->ToolButton6Click();
    QVERIFY(largest(*w) > before);
    // Summaries also pass through an empty result, which strips the chart's axes. Annual windows
    // skip that step.
    if (!SQ::isAnnual(report)) {
        w->dtpStart->setDate(QDate(2023, 1, 1));
        w->dtpEnd->setDate(QDate(2023, 12, 31));
        w->ToolButton6Click();
        QVERIFY(w->chartView->chart()->axes().isEmpty());
        // The removed axes' items go as the event loop takes the click's deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w->dtpStart->setDate(QDate(2024, 1, 1));
        w->dtpEnd->setDate(QDate(2024, 12, 31));
    }
    // Back to the first query, with voided notes hidden over 2024, which the fresh window also
    // runs.
    w->chkHideVoid->setChecked(true);
    w->ToolButton6Click();
    auto alone = queried(report);
    alone->resize(900, 600);
    // Lets the fresh window finish its layout and chart before values, axes and images are
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(w->chart().values, alone->chart().values);

    // Collects the settings of the horizontal category axis and the vertical value axis, or an
    // empty list when either is missing.
    const auto axes = [](SummaryReportForm &f) {
        QChart *c = f.chartView->chart();
        auto *x = qobject_cast<QBarCategoryAxis *>(c->axes(Qt::Horizontal).value(0));
        auto *y = qobject_cast<QValueAxis *>(c->axes(Qt::Vertical).value(0));
        return x && y ? QVariantList{x->categories(), x->labelsAngle(), y->min(), y->max(), y->tickCount(), y->labelFormat()}
                      : QVariantList{};
    };
    // Without this, two charts that both lack axes would compare equal as two empty lists.
    QVERIFY(!axes(*alone).isEmpty());
    QCOMPARE(axes(*w), axes(*alone));
    QCOMPARE(w->chartView->grab().toImage(), alone->chartView->grab().toImage());
}

void TestSummaryWindows::badYearLeavesTheTable()
{
    // The row count and January footer of a good query over 2024. Each refused year must leave
    // them as they are.
    auto w = queried(SQ::AnnualCustomers);
    const int rows = w->QResult->recordCount();
    const double january = footer(*w, u"m1"_s);
    // A two-digit year, a year with a suffix and an empty box each bring the year message, and the
    // table stays as it was.
    for (const QString &year : {u"24"_s, u"2024年"_s, QString()}) {
        w->cbxYear->setEditText(year);
        w->ToolButton6Click();
        QCOMPARE(m_prompter->lastText(), u"请输入正确的年份!"_s);
        QCOMPARE(w->QResult->recordCount(), rows);
        QCOMPARE(footer(*w, u"m1"_s), january);
    }
    // A year not in the list works like a listed one.
    w->cbxYear->setEditText(u"2009"_s);
    w->ToolButton6Click();
    // The no-data message, not the year message, shows that 2009 passed the year check.
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
}

void TestSummaryWindows::monthTableExportAndChart()
{
    auto w = queried(SQ::AnnualGoods);
    // Two-line titles, the first five columns frozen.
    auto *header = qobject_cast<BandedHeader *>(w->dxDBGrid1->tableView()->horizontalHeader());
    QVERIFY(header && header->hasBands());
    // Band 5 is the first month, right after the five frozen columns.
    QCOMPARE(header->bands().value(5), u"1月份"_s);
    QCOMPARE(w->dxDBGrid1->frozenColumns(), 5);

    const QString xlsx = m_db.filePath(u"annual.xlsx"_s);
    QString err;
    QVERIFY2(w->dxDBGrid1->exportToXlsx(xlsx, &err), qPrintable(err));
    const XlsxSheet sheet = XlsxSheet::read(xlsx);
    // Row 0 holds the banded titles and row 1 each month's quantity and amount captions. Each
    // month spans two columns, so month k starts at column 5 + 2(k − 1): January at 5, February at
    // 7.
    QCOMPARE(sheet.rows.at(0).value(0), u"货品编号"_s);
    QCOMPARE(sheet.rows.at(0).value(5), u"1月份"_s);
    QCOMPARE(sheet.rows.at(0).value(7), u"2月份"_s);
    QCOMPARE(sheet.rows.at(1).mid(5, 2), (QStringList{u"数量"_s, u"金额"_s}));
    // Two title rows plus one row per record.
    QCOMPARE(sheet.rows.size(), 2 + w->QResult->recordCount());
    const QByteArray xml = XlsxSheet::member(xlsx, u"xl/worksheets/sheet1.xml"_s);
    // In sheet letters, F1:G1 is zero-based columns 5 and 6 of the first row: January's title
    // merged over its two cells.
    QVERIFY(xml.contains("<mergeCell ref=\"F1:G1\"/>"));
    // 木材 was delivered in July only: its other months are empty cells, not 0.
    bool found = false;
    for (const QStringList &row : sheet.rows.mid(2)) {
        if (row.value(1) != u"木材"_s)
            continue;
        found = true;
        // July is month 7, so its quantity sits at 5 + 6 × 2 = 17 and its amount at 18.
        QCOMPARE(row.value(5 + 6 * 2), u"3"_s);
        QCOMPARE(row.value(5 + 6 * 2 + 1), u"30.3"_s);
        // The twelve cells from column 5 are January to June, and joined they must be empty.
        QCOMPARE(row.mid(5, 12).join(QString()), QString());
    }
    QVERIFY(found);

    // The chart follows the chosen row, and goes back to the totals.
    QVERIFY(w->QResult->locate(u"Fname"_s, u"木材"_s));
    const int row = w->QResult->currentRow();
    w->dxDBGrid1->tableView()->selectRow(row);
    QVERIFY2(w->chart().title.startsWith(u"木材"_s), qPrintable(w->chart().title));
    // Index 6 is July, 木材's 30.30.
    QCOMPARE(w->chart().values.at(6), 30.30);
    w->dxDBGrid1->tableView()->clearSelection();
    // With no row selected the chart shows the totals again, January's 103.40 first.
    QCOMPARE(w->chart().values.at(0), 103.40);
    const QString png = m_db.filePath(u"chart.png"_s);
    QVERIFY(w->saveChart(png));
    // The saved image is 1200 by 600 whatever the window's size.
    QCOMPARE(QImage(png).size(), QSize(1200, 600));
}

void TestSummaryWindows::printedTotalsAreTheFooters_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::newRow("goods") << SQ::Goods;
    QTest::newRow("annual goods") << SQ::AnnualGoods;
    QTest::newRow("annual salesmen") << SQ::AnnualSalesmen;
}

void TestSummaryWindows::printedTotalsAreTheFooters()
{
    QFETCH(SummaryReportQuery::Report, report);
    auto w = queried(report);
    QString images;
    // printedText renders the report to the PDF, returns its text and fills images. simplified()
    // collapses whitespace so numbers are found across line breaks.
    const QString text = printedText(w->report, m_db.filePath(u"summary.pdf"_s), &images).simplified();
    QVERIFY2(text.contains(u"测试公司"_s), qPrintable(text));
    QStringList footers;
    // Month footers are the Sum columns whose field starts with m, formatted to two decimals to
    // match the print.
    for (const SQ::Column &c : SQ::columns(report)) {
        if (c.footer == SQ::Column::Sum && c.field.startsWith(u'm'))
            footers << QString::number(footer(*w, c.field), 'f', 2);
    }
    // The goods summary has no month columns, so its quantity and money footers are used, with the
    // quantity right after the 合计 label.
    if (report == SQ::Goods) {
        footers = {QString::number(footer(*w, u"fqty"_s), 'f', 2), QString::number(footer(*w, u"fmoney"_s), 'f', 2)};
        QVERIFY2(text.contains(u"合计 "_s + footers.at(0)) && text.contains(footers.at(1)), qPrintable(text));
    } else {
        for (const QString &f : std::as_const(footers))
            QVERIFY2(text.contains(f), qPrintable(f + u"\n"_s + text));
    }
    // The chart is printed with the report.
    QVERIFY2(images.count(u'\n') > 2, qPrintable(images));
}


void TestSummaryWindows::longQueryCancelled()
{
    // A year of many lines, so that its statement runs long enough to be told of.
    QSqlQuery q(m_db.db().connection());
    // 3000 notes with fIDs 1001 to 4000, all dated 2021-06-15, spread over 40 customer codes.
    QVERIFY(q.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                   "insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, fCancelFlag, famountmoney) "
                   "select 1000 + i, 'B' || i, 'K' || (i % 40), '客户' || (i % 40), '2021-06-15', 0, 10 from n"_s));
    // One line per note, with codes P0 to P499 from fID % 500, so the goods report for 2021 has
    // 500 products.
    QVERIFY(q.exec(u"insert into tselloutsub (fID, fcode, FNAME, FUNITS, fQty, fMoney) "
                   "select fID, 'P' || (fID % 500), '货品' || (fID % 500), '个', 1, 10 from tsellout where fID > 1000"_s));
    int shown = 0;
    // The hook receives each progress dialog. It counts the dialog, checks that it is application
    // modal and cancels it at once.
    QueryProgress::setForTests(0, [&](QProgressDialog *d) {
        ++shown;
        QCOMPARE(d->windowModality(), Qt::ApplicationModal);
        d->cancel();
    });
    auto w = makeWindow(SQ::AnnualGoods);
    w->show();
    w->cbxYear->setEditText(u"2021"_s);
    w->ToolButton6Click();
    // The hook is removed before the second query, so that query runs to its end.
    QueryProgress::setForTests(-1, {});
    QVERIFY(shown > 0);
    // Stopped: no message, nothing shown, and the next query runs whole.
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(u'|')));
    QCOMPARE(w->lblStatus->text(), queryCancelledText());
    QCOMPARE(w->QResult->recordCount(), 0);
    w->ToolButton6Click();
    // One row per product code, P0 to P499.
    QCOMPARE(w->QResult->recordCount(), 500);
    QCOMPARE(w->lblStatus->text(), u"共 500 行"_s);
    // Deleting the added rows leaves the shared database as initTestCase made it for the tests
    // that follow.
    QVERIFY(q.exec(u"delete from tselloutsub where fID > 1000"_s));
    QVERIFY(q.exec(u"delete from tsellout where fID > 1000"_s));
}

QTEST_MAIN(TestSummaryWindows)
#include "tst_summarywindows.moc"
