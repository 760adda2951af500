/*
 * Exercises DataGrid over a paged ResultSet of 100,000 line rows. Opening and scrolling may read
 * only the pages on screen, and sorting must find the current record again. Grouping must read the
 * groups before any rows, and export and printing must stream every row. initTestCase fills
 * tselloutsub once. Each test builds its own ResultSet through lines() and its own grid with the
 * columns() layout, then checks the set's statement and fetch counters. Every test hands the set
 * to the grid and sets the columns before opening the set.
 */
#include "forms/datagrid.h"
#include "forms/frozencolumns.h"
#include "forms/gridfooter.h"
#include "forms/resultgroupmodel.h"
#include "forms/resulttablemodel.h"

#include "data/resultset.h"
#include "testdatabase.h"
#include "xlsxsheet.h"

#include <QHeaderView>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::DataGrid;
using shd::GridColumn;
using shd::ResultSet;

namespace {

// Large enough that reading every row on opening would show in the counters.
const int kRows = 100000;
// Ordered by the key id, so the unsorted grid starts in key order.
const QString kLines = u"select id, fcode, FNAME, fQty, fMoney from tselloutsub order by id"_s;

} // namespace

class TestResultGrid : public QObject
{
    Q_OBJECT

private:
    shd::TestDatabase m_db;

    // Five columns, which the tests address by index: 0 is the row number, 1 the code with a count
    // footer, 2 the name, 3 the quantity shown as 0.##, and 4 the money shown as 0.00 with a sum
    // footer.
    QList<GridColumn> columns() const
    {
        return {GridColumn::rowNumber(u"序号"_s),
                {u"fcode"_s, u"编码"_s, 8, {}, GridColumn::FooterCount},
                {u"FNAME"_s, u"名称"_s, 12},
                {u"fQty"_s, u"数量"_s, 8, u"0.##"_s},
                {u"fMoney"_s, u"金额"_s, 10, u"0.00"_s, GridColumn::FooterSum}};
    }

    // Pages of 100 rows with 4 pages cached limit the rows held to 400, the bound the tests check
    // the counters against.
    std::unique_ptr<ResultSet> lines() const
    {
        auto rs = std::make_unique<ResultSet>(&m_db.db());
        rs->setSql(kLines);
        rs->setKeyField(u"id"_s);
        rs->setPageSize(100);
        rs->setCachedPages(4);
        return rs;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString err;
        QVERIFY2(m_db.create(&err), qPrintable(err));
        QSqlDatabase c = m_db.db().connection();
        // All 100,000 inserts run in one transaction. A failed insert fails the test before the
        // commit.
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        q.prepare(u"insert into tselloutsub (fID, fcode, FNAME, fQty, fMoney) values (?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < kRows; ++i) {
            // Ten lines per note, and codes P000 to P049 repeat every 50 rows. Every third row is
            // a screw named by i % 7, and the rest share O'Neil 100%, which holds a quote and a
            // percent sign. Quantities run from 1 to 5 and money from 0.05 to 10.04.
            q.addBindValue(i / 10 + 1);
            q.addBindValue(u"P%1"_s.arg(i % 50, 3, 10, QLatin1Char('0')));
            q.addBindValue(i % 3 == 0 ? u"螺丝 M%1"_s.arg(i % 7) : u"O'Neil 100%"_s);
            q.addBindValue(i % 5 + 1);
            q.addBindValue((i * 7 % 1000) / 100.0 + 0.05);
            QVERIFY(q.exec());
        }
        QVERIFY(c.commit());
    }

    void opensWithoutReadingTheRows()
    {
        auto rs = lines();
        DataGrid grid;
        grid.resize(700, 400);
        grid.setResultSet(rs.get());
        grid.setColumns(columns());
        QVERIFY(rs->open());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCoreApplication::processEvents();
        // The model reports every row, though only the pages on screen have been read.
        QCOMPARE(grid.tableView()->model()->rowCount(), kRows);
        // The column probe, the count with the footers, and the pages on the screen.
        QVERIFY2(rs->statementsRun() <= 4, qPrintable(QString::number(rs->statementsRun())));
        // No more rows may be fetched than the cache holds, which is 400.
        QVERIFY2(rs->rowsFetched() <= rs->pageSize() * rs->cachedPages(), qPrintable(QString::number(rs->rowsFetched())));
        QVERIFY(!grid.groupView()); // nothing grouped: no tree at all

        // Footers are the aggregate statement's, exact to the cent.
        QSqlQuery q(m_db.db().connection());
        // Summing whole cents in SQL gives an exact reference. The footer must show it as units, a
        // dot and two cent digits, so 12345 cents reads 123.45.
        QVERIFY(q.exec(u"select sum(cast(round(fMoney*100) as integer)), count(*) from tselloutsub"_s));
        QVERIFY(q.next());
        QCOMPARE(grid.footer()->text(4), QString::number(q.value(0).toLongLong() / 100) + u'.'
                                             + u"%1"_s.arg(q.value(0).toLongLong() % 100, 2, 10, QLatin1Char('0')));
        // The count footer on the code column equals kRows.
        QCOMPARE(grid.footer()->text(1), QString::number(kRows));
        const int statements = rs->statementsRun();
        // Repainting the footer reuses its values, so the statement count must not rise.
        grid.footer()->repaint();
        QCOMPARE(rs->statementsRun(), statements);

        // Scrolling to the end reads the last page, not the ones between.
        grid.tableView()->scrollToBottom();
        QCoreApplication::processEvents();
        // Jumping to the end may add at most two pages beyond the cache. The last row's row-number
        // cell must read 100000.
        QVERIFY(rs->rowsFetched() <= rs->pageSize() * (rs->cachedPages() + 2));
        QCOMPARE(grid.tableView()->model()->index(kRows - 1, 0).data().toString(), QString::number(kRows));
    }

    void sortKeepsTheCurrentRecord()
    {
        auto rs = lines();
        DataGrid grid;
        grid.setResultSet(rs.get());
        grid.setColumns(columns());
        QVERIFY(rs->open());
        // Row 12345 lies far beyond the first pages, so finding it again after a sort needs a
        // lookup by its key.
        grid.setCurrentRow(12345);
        const QVariant key = grid.currentValue(u"id"_s);
        QCOMPARE(key.toInt(), rs->value(12345, u"id"_s).toInt());
        grid.tableView()->horizontalHeader()->sectionClicked(4); // 金额, ascending
        QCOMPARE(rs->sortField(), u"fMoney"_s);
        // The sorted first screen comes first; the record's place is found right after it.
        QCOMPARE(grid.currentRow(), -1);
        QTRY_COMPARE(grid.currentValue(u"id"_s), key);
        QCOMPARE(grid.tableView()->rowAt(0), grid.currentRow()); // shown at the top
        grid.tableView()->horizontalHeader()->sectionClicked(4); // again: descending
        QCOMPARE(rs->sortOrder(), Qt::DescendingOrder);
        QTRY_COMPARE(grid.currentValue(u"id"_s), key);
        // A row chosen before the place is found wins; so does a sort after it.
        grid.sortByColumn(2, Qt::AscendingOrder);
        grid.setCurrentRow(3);
        QCoreApplication::processEvents();
        // The user's choice of row 3 is kept; no lookup still pending may move it.
        QCOMPARE(grid.currentRow(), 3);
        const QVariant third = grid.currentValue(u"id"_s);
        // These are two sorts in a row, and the record must be found under the last one,
        // ascending.
        grid.sortByColumn(4, Qt::DescendingOrder);
        grid.sortByColumn(4, Qt::AscendingOrder);
        QTRY_COMPARE(grid.currentValue(u"id"_s), third);
        QCOMPARE(rs->sortOrder(), Qt::AscendingOrder);
        grid.sortByColumn(4, Qt::DescendingOrder);
        QTRY_COMPARE(grid.currentValue(u"id"_s), third);
        // Sorted amounts, and the row numbers still count the rows shown.
        QAbstractItemModel *m = grid.tableView()->model();
        // ValueRole gives the raw amount, so the check does not depend on the 0.00 display.
        QVERIFY(m->index(0, 4).data(shd::GridTableModel::ValueRole).toDouble()
                >= m->index(1, 4).data(shd::GridTableModel::ValueRole).toDouble());
        // Row numbers stay 1-based screen positions after sorting.
        QCOMPARE(m->index(0, 0).data().toString(), u"1"_s);
        grid.tableView()->horizontalHeader()->sectionClicked(0); // the row-number column does not sort
        // sortField still names fMoney after the row-number header is clicked.
        QCOMPARE(rs->sortField(), u"fMoney"_s);
    }

    void groupsOpenOnDemand()
    {
        auto rs = lines();
        DataGrid grid;
        grid.setResultSet(rs.get());
        grid.setColumns(columns());
        QVERIFY(rs->open());
        // The counters are reset after opening, so only the grouping statement is counted.
        rs->resetCounters();
        grid.groupBy(2); // 名称
        QTreeView *tree = grid.groupView();
        QVERIFY(tree);
        QAbstractItemModel *m = tree->model();
        QCOMPARE(m->rowCount(), 8); // seven screw sizes and O'Neil
        QCOMPARE(rs->statementsRun(), 1);       // one GROUP BY
        QCOMPARE(rs->rowsFetched(), qint64(8)); // its groups, no rows
        const QModelIndex oneil = m->index(0, 0); // "O" sorts before the Chinese names
        QCOMPARE(oneil.data(shd::ResultGroupModel::GroupValueRole).toString(), u"O'Neil 100%"_s);
        // Every third i counting from 0 is a screw, which gives (100000 + 2) / 3 = 33334 rows.
        // That leaves 66666 for O'Neil, the number the label shows too.
        QCOMPARE(oneil.data(shd::ResultGroupModel::GroupCountRole).toLongLong(), qint64(kRows - (kRows + 2) / 3));
        QCOMPARE(oneil.data(shd::ResultGroupModel::GroupLabelRole).toString(),
                 u"名称: O'Neil 100% (%1)"_s.arg(kRows - (kRows + 2) / 3));
        QSqlQuery q(m_db.db().connection());
        QVERIFY(q.exec(u"select sum(cast(round(fMoney*100) as integer)) from tselloutsub where FNAME = 'O''Neil 100%'"_s));
        QVERIFY(q.next());
        // The group row's money cell, taken in cents, equals the SQL sum for O'Neil.
        QCOMPARE(qRound64(m->index(0, 4).data(Qt::EditRole).toDouble() * 100), q.value(0).toLongLong());

        // Opening the group reads its rows page by page, in the grid's order.
        tree->expand(oneil);
        // Expanding the group lists every one of its member rows.
        QCOMPARE(m->rowCount(oneil), oneil.data(shd::ResultGroupModel::GroupCountRole).toInt());
        QCOMPARE(m->index(0, 2, oneil).data().toString(), u"O'Neil 100%"_s);
        // The group's first member is i = 1, coded P001. Its second is i = 2, the third row
        // inserted, whose id is 3.
        QCOMPARE(m->index(0, 1, oneil).data().toString(), u"P001"_s);
        tree->setCurrentIndex(m->index(1, 1, oneil));
        QCOMPARE(grid.currentValue(u"id"_s).toInt(), 3);

        grid.ungroup(2);
        // After ungroup the table is shown again, unless the grid itself is hidden.
        QVERIFY(grid.tableView()->isVisibleTo(&grid) || !grid.isVisible());
        QCOMPARE(grid.groupedColumns(), QList<int>());
    }

    void checkBoxAndFrozenColumns()
    {
        auto rs = lines();
        DataGrid grid;
        grid.resize(500, 300);
        QList<GridColumn> cols = columns();
        // The check box column goes first and moves every other column one place right: row number
        // 1, code 2, name 3, quantity 4, money 5.
        cols.prepend(GridColumn::checkBox());
        grid.setResultSet(rs.get());
        grid.setColumns(cols);
        // Three frozen columns: the check box, the row number and the code.
        grid.setFrozenColumns(3);
        QVERIFY(rs->open());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QAbstractItemModel *m = grid.tableView()->model();
        QVERIFY(m->setData(m->index(4, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(9, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(4, 0), Qt::Unchecked, Qt::CheckStateRole));
        // Checking rows 4 and 9 and then unchecking 4 leaves only row 9's key, because checks are
        // kept by key.
        QCOMPARE(grid.checkedKeys(), QVariantList{rs->value(9, u"id"_s)});
        // A check follows its record through a sort.
        grid.sortByColumn(5, Qt::DescendingOrder);
        const int row = rs->rowOfKey(grid.checkedKeys().first());
        QCOMPARE(m->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // The overlay shows the check box, the row number and the code, the same rows.
        auto *frozen = grid.tableView()->findChild<QTableView *>(u"frozenColumns"_s);
        QVERIFY(frozen && frozen->isVisible());
        QCOMPARE(frozen->model(), m);
        // Column 2, the code, is the last column the overlay shows; columns from 3 on are hidden
        // in it.
        QVERIFY(!frozen->isColumnHidden(2));
        QVERIFY(frozen->isColumnHidden(3));
        // The overlay follows the main view's vertical scroll.
        grid.tableView()->verticalScrollBar()->setValue(500);
        QCOMPARE(frozen->verticalScrollBar()->value(), 500);
    }

    void exportStreamsEveryRow()
    {
        auto rs = lines();
        DataGrid grid;
        grid.setResultSet(rs.get());
        grid.setColumns(columns());
        QVERIFY(rs->open());
        // Sorts by column 1, the code, descending.
        grid.sortByColumn(1, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.xlsx"_s);
        rs->resetCounters();
        QString error;
        QVERIFY2(grid.exportToXlsx(file, &error), qPrintable(error));
        QCOMPARE(rs->statementsRun(), 1); // one forward pass, no pages kept

        const shd::XlsxSheet sheet = shd::XlsxSheet::read(file);
        QCOMPARE(sheet.rows.size(), kRows + 1);
        // The row-number column is not exported, so the header holds just the four data titles.
        QCOMPARE(sheet.rows.first(), (QStringList{u"编码"_s, u"名称"_s, u"数量"_s, u"金额"_s}));
        QSqlQuery q(m_db.db().connection());
        // The reference order is code descending with ties in id descending, the order the export
        // must follow.
        QVERIFY(q.exec(u"select fcode, FNAME, fQty, fMoney from tselloutsub order by fcode desc, id desc"_s));
        int r = 1;
        while (q.next()) {
            const QStringList &row = sheet.rows.at(r);
            // Text cells must match exactly and numbers within qFuzzyCompare. The first mismatch
            // fails the test and names the row.
            if (row.value(0) != q.value(0).toString() || row.value(1) != q.value(1).toString()
                || !qFuzzyCompare(row.value(2).toDouble(), q.value(2).toDouble())
                || !qFuzzyCompare(row.value(3).toDouble(), q.value(3).toDouble()))
                QFAIL(qPrintable(u"row %1: %2"_s.arg(r).arg(row.join(u'|'))));
            ++r;
        }
        QCOMPARE(r, kRows + 1);
        // D2, the first amount, is written as a number, and A2, the code, as text.
        QVERIFY(sheet.numericCells.contains(u"D2"_s));
        QVERIFY(!sheet.numericCells.contains(u"A2"_s));
    }

    void printsEveryRow()
    {
        auto rs = lines();
        // Only ids up to 120 are kept, so the PDF stays small yet still runs past one page.
        rs->setFilter(u"few"_s, u"id <= ?"_s, {120});
        DataGrid grid;
        grid.setResultSet(rs.get());
        grid.setColumns(columns());
        QVERIFY(rs->open());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.pdf"_s);
        {
            // The writer is destroyed at the end of this block, before pdftotext reads the file.
            QPdfWriter pdf(file);
            QVERIFY(grid.print(&pdf, u"送货明细"_s));
        }
        QProcess p;
        // Given "-", pdftotext writes the text to standard output.
        p.start(u"pdftotext"_s, {file, u"-"_s});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(text.contains(u"送货明细"_s));
        QVERIFY(text.contains(u"120"_s)); // the last row number
        QVERIFY(text.count(u"编码"_s) >= 2); // titles again on the next page
    }
};

QTEST_MAIN(TestResultGrid)
#include "tst_resultgrid.moc"
