// The delivery-line list of one year on a generated database of 2,000,000 lines: open it with
// its footers, sort it by amount, group it by customer and export it, each against the bare
// statements (and the bare libxlsxwriter loop) that do the same work: the same rows, columns
// and exact-cent sums. Then any page against the first: the last page (Ctrl+End) and pages in
// the middle, each read afresh, and the page before the last after Ctrl+End.
// Run by hand: build/bin/bench_biglist [notes, default 200000] — the database is generated once
// (SQL alone, a minute or so) and kept in build/bench-data.
#include "benchsupport.h"

#include "data/resultset.h"
#include "data/sqldialect.h"
#include "forms/datagrid.h"
#include "forms/gridfooter.h"
#include "forms/resultgroupmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

const QString kColumns = u"s.id as lineId, h.fNO, h.fDate, h.fkhmc, s.fcode, s.FNAME, s.FSPEC, s.fQty, s.fUnitPrice, s.fMoney"_s;
const QString kFrom = u" from tselloutsub s join tsellout h on h.fID = s.fID"_s;
const QString kYear = u"substr(fDate,1,10) between ? and ?"_s;
const QVariantList kYearValues = {u"2025-01-01"_s, u"2025-12-31"_s};
const int kScreen = 40; // rows on a first screen

QList<shd::GridColumn> columns()
{
    using shd::GridColumn;
    return {{u"fNO"_s, u"单号"_s, 12, {}, GridColumn::FooterCount},
            {u"fDate"_s, u"日期"_s, 10, u"yyyy-MM-dd"_s},
            {u"fkhmc"_s, u"客户名称"_s, 14},
            {u"fcode"_s, u"编码"_s, 8},
            {u"FNAME"_s, u"名称"_s, 12},
            {u"FSPEC"_s, u"规格"_s, 6},
            {u"fQty"_s, u"数量"_s, 8, u"0.##"_s, GridColumn::FooterSum},
            {u"fUnitPrice"_s, u"单价"_s, 8, u"0.00"_s},
            {u"fMoney"_s, u"金额"_s, 10, u"0.00"_s, GridColumn::FooterSum}};
}

// A bare statement read to the end over the year's lines.
int bare(const QSqlDatabase &c, const QString &sql, const QVariantList &values = kYearValues)
{
    return bench::readAll(c, sql, values);
}

void settle()
{
    bench::settle();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    // SHD_BENCH_DATABASE=postgresql://… runs the same on a server (both sides on the server).
    const bool server = !qEnvironmentVariableIsEmpty("SHD_BENCH_DATABASE");
    const QString path = server ? bench::serverLinesDatabase(notes) : bench::linesDatabase(notes);
    if (path.isEmpty())
        return 1;
    shd::Database db;
    QString err;
    if (!db.open(path, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    shd::Database::setCurrent(&db);
    const QSqlDatabase c = db.connection();
    const QString where = u" where substr(h.fDate,1,10) between ? and ?"_s;
    bench::out() << "database: " << db.displayName() << ", lines of 2025 only, first screen " << kScreen << " rows" << Qt::endl;
    bool allWithin = true;

    shd::ResultSet rs(&db);
    rs.setSql(u"select "_s + kColumns + kFrom + u" order by lineId"_s);
    rs.setKeyField(u"lineId"_s);
    rs.setFilter(u"year"_s, kYear, kYearValues);
    shd::DataGrid grid;
    grid.resize(1200, kScreen * 24);
    grid.setResultSet(&rs);
    grid.setColumns(columns());
    grid.show();

    // 1. Open with the footer totals and show the first screen: ours reads a page and the
    //    count with the footers' exact sums; the bare statements read the same page and sums.
    rs.open();
    settle();
    QString sums;
    for (const shd::ResultSet::Aggregate &a : rs.aggregates()) {
        const QString column = a.field.compare(u"fMoney"_s, Qt::CaseInsensitive) == 0 ? u"s.fMoney"_s : u"s.fQty"_s;
        sums += a.kind == shd::ResultSet::Aggregate::Count ? u", count(*)"_s : u", "_s + shd::SqlDialect::sumUnits(column, a.scale);
    }
    const QString page = QString::number(rs.pageSize());
    const bench::Pair open = bench::alternate(
        5,
        [&] {
            rs.open();
            settle();
        },
        [&] {
            bare(c, u"select "_s + kColumns + kFrom + where + u" order by s.id limit "_s + page);
            bare(c, u"select count(*)"_s + sums + kFrom + where);
        });
    bench::out() << "  " << rs.rowCount() << " rows, total " << grid.footer()->text(8) << ", "
                 << rs.rowsFetched() / 7 << " rows read per open" << Qt::endl;
    allWithin &= bench::report(u"open with footers, first screen"_s, open, 1.5);

    // 2. Sort by amount, the current record kept (the first row, as after opening; then a
    //    record further down, which needs its place counted).
    const int amount = grid.columnOf(u"fMoney"_s);
    const bench::Pair sort = bench::alternate(
        5,
        [&] {
            // As after opening: no current record yet.
            grid.setCurrentRow(-1);
            grid.sortByColumn(amount, Qt::DescendingOrder);
            settle();
        },
        [&] {
            bare(c, u"select "_s + kColumns + kFrom + where + u" order by s.fMoney desc, s.id desc limit "_s + page);
        });
    const double oursSort = sort.ours, bareSort = sort.bare;
    allWithin &= bench::report(u"sort by amount"_s, oursSort, bareSort, 1.5);
    // A current record that lands deep in the sorted list: the sorted first screen is painted
    // first; then the record's place is counted and its page read.
    double oursSortDeep = 1e18;
    double oursSortDeepPlaced = 1e18;
    bool placedRight = true;
    for (int i = 0; i < 3; ++i) {
        grid.sortByColumn(0, Qt::AscendingOrder);
        settle();
        grid.setCurrentRow(rs.rowCount() / 2);
        settle();
        const QVariant key = grid.currentValue(u"lineId"_s);
        QElapsedTimer t;
        t.start();
        grid.sortByColumn(amount, Qt::DescendingOrder);
        grid.tableView()->viewport()->repaint();
        oursSortDeep = std::min(oursSortDeep, t.nsecsElapsed() / 1e6);
        while (grid.currentRow() < 0 && t.elapsed() < 60000)
            settle();
        oursSortDeepPlaced = std::min(oursSortDeepPlaced, t.nsecsElapsed() / 1e6);
        placedRight &= grid.currentValue(u"lineId"_s) == key;
    }
    bench::out() << "  the kept record is current after the sort: " << (placedRight ? "yes" : "NO") << Qt::endl;
    allWithin &= bench::report(u"  deep record kept: first screen"_s, oursSortDeep, bareSort, 1.5);
    // Then the record is placed: its place counted and its page read, after the sorted screen
    // is shown (the bare sort places no record).
    bench::inform(u"  deep record kept: record placed"_s, oursSortDeepPlaced, bareSort);

    // 3. Group by customer.
    const int customer = grid.columnOf(u"fkhmc"_s);
    const bench::Pair group = bench::alternate(
        5,
        [&] {
            grid.clearGrouping();
            grid.groupBy(customer);
            settle();
        },
        [&] { bare(c, u"select h.fkhmc, count(*)"_s + sums + kFrom + where + u" group by h.fkhmc"_s); });
    const double oursGroup = group.ours, bareGroup = group.bare;
    bench::out() << "  " << grid.groupView()->model()->rowCount() << " customers" << Qt::endl;
    allWithin &= bench::report(u"group by customer"_s, oursGroup, bareGroup, 1.5);
    grid.clearGrouping();
    grid.sortByColumn(0, Qt::AscendingOrder);

    // 4. Export every row to .xlsx, against libxlsxwriter writing the same rows from a bare loop.
    QTemporaryDir dir;
    const double bareExport = bench::bestOf(2, [&] {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *wb = workbook_new_opt(dir.filePath(u"bare.xlsx"_s).toUtf8().constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        QSqlQuery q(c);
        q.setForwardOnly(true);
        q.prepare(u"select fNO, fDate, fkhmc, fcode, FNAME, FSPEC, fQty, fUnitPrice, fMoney from (select "_s + kColumns
                  + kFrom + u") lines where "_s + kYear + u" order by fNO, lineId"_s);
        for (const QVariant &v : kYearValues)
            q.addBindValue(v);
        q.exec();
        lxw_row_t row = 0;
        const char *titles[] = {"单号", "日期", "客户名称", "编码", "名称", "规格", "数量", "单价", "金额"};
        for (int i = 0; i < 9; ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), titles[i], nullptr);
        while (q.next()) {
            ++row;
            for (int i = 0; i < 6; ++i)
                worksheet_write_string(ws, row, lxw_col_t(i), q.value(i).toString().toUtf8().constData(), nullptr);
            for (int i = 6; i < 9; ++i)
                worksheet_write_number(ws, row, lxw_col_t(i), q.value(i).toDouble(), nullptr);
        }
        workbook_close(wb);
    });
    bench::resetPeak();
    const double before = bench::residentMb();
    const double oursExport = bench::bestOf(2, [&] {
        QString error;
        if (!grid.exportToXlsx(dir.filePath(u"ours.xlsx"_s), &error))
            std::fprintf(stderr, "export: %s\n", qPrintable(error));
    });
    bench::out() << "  export: resident " << QString::number(before, 'f', 0) << " MB before, peak "
                 << QString::number(bench::peakMb(), 'f', 0) << " MB while writing " << rs.rowCount() << " rows"
                 << Qt::endl;
    allWithin &= bench::report(u"export to .xlsx"_s, oursExport, bareExport, 2.0);

    // 5. Scroll to the end and back: only the pages shown are read.
    rs.resetCounters();
    grid.tableView()->scrollToBottom();
    settle();
    grid.tableView()->scrollToTop();
    settle();
    bench::out() << "  scrolled to the end and back: " << rs.rowsFetched() << " rows read" << Qt::endl;

    // 6. Any page against the first: each read afresh (the result opened again, no page kept),
    //    the last page as Ctrl+End asks for it, then pages in the middle, then Page Up after
    //    Ctrl+End (the page before the last, read from the last page's first row). Each is timed
    //    alternately with a first page, so that both see the same load.
    const int n = rs.rowCount();
    const auto pageRead = [&](int row, bool afterLast = false) {
        QList<double> far, first;
        for (int i = 0; i < 7; ++i) {
            for (int side = 0; side < 2; ++side) {
                const bool isFar = (side == 0) == (i % 2 == 0);
                rs.open();
                if (isFar && afterLast)
                    rs.value(n - 1, 0);
                QElapsedTimer t;
                t.start();
                rs.value(isFar ? row : 0, 0);
                (isFar ? far : first) << t.nsecsElapsed() / 1e6;
            }
        }
        return bench::Pair{bench::median(far), bench::median(first)};
    };
    allWithin &= bench::report(u"last page (Ctrl+End) (bare: first page)"_s, pageRead(n - 1), 2.0);
    allWithin &= bench::report(u"middle page (bare: first page)"_s, pageRead(n / 2), 2.0);
    allWithin &= bench::report(u"page at a third (bare: first page)"_s, pageRead(n / 3), 2.0);
    allWithin &= bench::report(u"page at three quarters (bare: first page)"_s, pageRead(3 * n / 4), 2.0);
    allWithin &= bench::report(u"page before the last (bare: first page)"_s, pageRead(n - rs.pageSize() - 1, true), 2.0);

    const double peak = bench::residentMb("VmHWM:");
    bench::out() << "resident memory of the whole program: " << QString::number(bench::residentMb(), 'f', 0)
                 << " MB now (goal <= 300 MB)" << (bench::residentMb() <= 300 ? "" : "   OVER") << Qt::endl;
    Q_UNUSED(peak)
    bench::out() << (allWithin ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
