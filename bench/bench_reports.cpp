// The delivery detail and the customer statement on the demo business (shdctl demo: 400,000
// notes, about 2,000,000 lines over ten years): the detail of one year and a customer statement
// of one year (first screen with its footers; goal: within 1.5 times the bare statements doing
// the same work), and the .xlsx export of a year's detail (goal: within 2 times a bare loop that
// writes the same rows with libxlsxwriter; memory flat, at most 300 MB).
// Run by hand: build/bin/bench_reports [notes, default 400000] — the database is made once with
// the demo's own generator and kept in build/bench-data.
#include "benchsupport.h"

#include "data/resultset.h"
#include "delivery/demobusiness.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "reports/deliveryreportquery.h"
#include "reports/tfhmxform.h"
#include "reports/tfrmdzd.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlRecord>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using shd::DeliveryReportQuery;

namespace {

QString demoDatabase(int notes)
{
    const QString path = bench::dataDir() + u"/demo-%1.pmc"_s.arg(notes);
    if (QFileInfo::exists(path))
        return path;
    QElapsedTimer t;
    t.start();
    bench::out() << "generating " << path << " with the demo business ..." << Qt::endl;
    const QString part = path + u".part"_s;
    QFile::remove(part);
    QString err;
    if (!shd::Database::createDelivered(part, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return {};
    }
    {
        shd::Database db;
        if (!db.open(part, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return {};
        }
        shd::DemoBusiness demo(db);
        shd::DemoBusiness::Options o;
        o.notes = notes;
        o.years = 10;
        bool refused = false;
        if (!demo.fill(o, {}, &err, &refused)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return {};
        }
        QSqlQuery(db.connection()).exec(u"analyze"_s);
        bench::out() << "generated " << demo.linesWritten() << " lines in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    }
    QFile::rename(part, path);
    return path;
}

void settle()
{
    bench::settle();
}

// The statement without its trailing order.
QString unordered(const QString &sql)
{
    return sql.left(sql.lastIndexOf(u" order by "_s));
}

// The bare work of a report's first screen: the count and the exact sums, and the first page of
// rows in the report's order.
void bareReport(const QSqlDatabase &c, const DeliveryReportQuery::Query &q, int page)
{
    QSqlQuery agg(c);
    agg.setForwardOnly(true);
    agg.prepare(u"select count(*), sum(cast(round(fqty*10000) as integer)), sum(cast(round(fMoney*100) as integer)) from ("_s
                + unordered(q.sql) + u")"_s);
    for (const QVariant &v : q.params)
        agg.addBindValue(v);
    if (!agg.exec() || !agg.next())
        std::fprintf(stderr, "%s\n", qPrintable(agg.lastError().text()));
    QSqlQuery rows(c);
    rows.setForwardOnly(true);
    rows.prepare(q.sql + u" limit "_s + QString::number(page));
    for (const QVariant &v : q.params)
        rows.addBindValue(v);
    if (!rows.exec())
        std::fprintf(stderr, "%s\n", qPrintable(rows.lastError().text()));
    const int cols = rows.record().count();
    while (rows.next())
        for (int i = 0; i < cols; ++i)
            rows.value(i);
}

// The bare export: the rows read to the end and written cell by cell with libxlsxwriter.
void bareXlsx(const QSqlDatabase &c, const DeliveryReportQuery::Query &q, const QString &path)
{
    QList<DeliveryReportQuery::Column> cols;
    for (const DeliveryReportQuery::Column &col : DeliveryReportQuery::columns(DeliveryReportQuery::Detail))
        if (col.visible)
            cols << col;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int i = 0; i < cols.size(); ++i)
        worksheet_write_string(ws, 0, lxw_col_t(i), cols.at(i).caption.toUtf8().constData(), nullptr);
    QSqlQuery rows(c);
    rows.setForwardOnly(true);
    rows.prepare(q.sql);
    for (const QVariant &v : q.params)
        rows.addBindValue(v);
    rows.exec();
    QList<int> at;
    for (const DeliveryReportQuery::Column &col : cols)
        at << rows.record().indexOf(col.field);
    lxw_row_t r = 0;
    while (rows.next()) {
        ++r;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = rows.value(at.at(i));
            if (v.isNull())
                continue;
            if (cols.at(i).isNumber())
                worksheet_write_number(ws, r, lxw_col_t(i), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, r, lxw_col_t(i), v.toString().toUtf8().constData(), nullptr);
        }
    }
    workbook_close(wb);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 400000;
    const QString path = demoDatabase(notes);
    if (path.isEmpty())
        return 1;
    shd::Database db;
    QString err;
    if (!db.open(path, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    shd::Database::setCurrent(&db);
    shd::ScriptedPrompter prompter;
    const QSqlDatabase c = db.connection();
    // The last whole year of the demo, and its busiest customer.
    const int year = QDate::currentDate().year() - 1;
    const QDate from(year, 1, 1), to(year, 12, 31);
    QString customer;
    {
        QSqlQuery q(c);
        q.exec(u"select rtrim(fkhmc), count(*) from tsellout group by rtrim(fkhmc) order by 2 desc limit 1"_s);
        if (q.next())
            customer = q.value(0).toString();
    }
    bench::out() << "database: " << db.displayName() << ", " << notes << " notes; year " << year << ", customer "
                 << customer << Qt::endl;
    bool allWithin = true;

    shd::Tfhmxform detail;
    detail.resize(1400, 900);
    detail.show();
    settle();
    detail.dtpStart->setDate(from);
    detail.dtpEnd->setDate(to);
    DeliveryReportQuery::Filters f = detail.filters();
    const DeliveryReportQuery::Query detailQuery = DeliveryReportQuery::build(DeliveryReportQuery::Detail, f);
    const int page = detail.QResult->pageSize();
    const bench::Pair detailPair = bench::alternate(
        5,
        [&] {
            detail.ToolButton6Click();
            settle();
        },
        [&] { bareReport(c, detailQuery, page); });
    const double oursDetail = detailPair.ours, bareDetail = detailPair.bare;
    bench::out() << "  detail of " << year << ": " << detail.QResult->rowCount() << " lines" << Qt::endl;
    allWithin &= bench::report(u"detail, one year (first screen, footers)"_s, oursDetail, bareDetail, 1.5);

    shd::Tfrmdzd statement;
    statement.resize(1400, 900);
    statement.show();
    settle();
    statement.dtpStart->setDate(from);
    statement.dtpEnd->setDate(to);
    statement.cbxCustomer->setEditText(customer);
    const DeliveryReportQuery::Query statementQuery =
        DeliveryReportQuery::build(DeliveryReportQuery::Statement, statement.filters());
    const bench::Pair statementPair = bench::alternate(
        5,
        [&] {
            statement.ToolButton6Click();
            settle();
        },
        [&] { bareReport(c, statementQuery, page); });
    const double oursStatement = statementPair.ours, bareStatement = statementPair.bare;
    bench::out() << "  statement of " << customer << ": " << statement.QResult->rowCount() << " lines" << Qt::endl;
    allWithin &= bench::report(u"customer statement, one year"_s, oursStatement, bareStatement, 1.5);

    // The export of the year's detail, streamed; the memory it holds on top of the window's.
    const QString xlsx = bench::dataDir() + u"/detail.xlsx"_s;
    const double before = bench::residentMb();
    bench::resetPeak();
    QString error;
    const double oursXlsx = bench::bestOf(1, [&] { detail.dxDBGrid1->exportToXlsx(xlsx, &error); });
    const double peak = bench::peakMb();
    const double bareXlsxMs = bench::bestOf(1, [&] { bareXlsx(c, detailQuery, xlsx + u".bare.xlsx"_s); });
    allWithin &= bench::report(u"xlsx export of the year's detail"_s, oursXlsx, bareXlsxMs, 2.0);
    bench::out() << "  memory: " << QString::number(before, 'f', 0) << " MB before, peak "
                 << QString::number(peak, 'f', 0) << " MB during the export (goal <= 300)" << Qt::endl;
    allWithin &= peak <= 300;

    bench::out() << (allWithin ? "all within target" : "SOME OUTSIDE TARGET") << Qt::endl;
    return allWithin ? 0 : 2;
}
