/*
 * A Qt Test suite for the data grid: exact footer totals, sorting, grouping, spreadsheet export
 * and editing of number cells. init creates a tline table in a fresh test database and a Dataset
 * that reads it in fID order. Each test inserts rows, opens the dataset, gives a DataGrid the
 * columns() layout and binds the dataset. The tests then check the table or grouped view against
 * the dataset's current record. Export tests read the written .xlsx back through XlsxSheet, and
 * ListWindow answers the export file dialog from the test itself.
 */
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/gridfooter.h"
#include "forms/groupbypanel.h"
#include "forms/groupedrowsmodel.h"
#include "forms/prompter.h"
#include "forms/tbaseform.h"

#include "data/database.h"
#include "data/dataset.h"
#include "testdatabase.h"
#include "xlsxsheet.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::GridColumn;

namespace {

using Sheet = shd::XlsxSheet;

// Returns the sheet's rows of cell text and the references of its numeric cells.
Sheet readXlsx(const QString &file)
{
    return Sheet::read(file);
}

// Returns the raw bytes of one member of the .xlsx archive. The export test searches these for
// text that must not be there.
QByteArray unzipMember(const QString &file, const QString &member)
{
    return Sheet::member(file, member);
}

// A list window whose save dialog answers from the test.
class ListWindow : public shd::Tbaseform
{
public:
    // What the dialog returns. An empty or blank answer is treated as cancelled, and no file is
    // written.
    QString answer;
    QString moveTo; ///< a folder the "dialog" makes current, as a real one may
    // Counts the dialog calls, so the test can check that one click asks exactly once.
    int asked = 0;

protected:
    // Changes the working directory before answering, as a real dialog may. The test checks that
    // the window restores the directory afterwards.
    QString askExportFileName() override
    {
        ++asked;
        if (!moveTo.isEmpty())
            QDir::setCurrent(moveTo);
        return answer;
    }
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void footerSumsAreExact_data();
    void footerSumsAreExact();
    void sortKeepsCurrentRecord();
    void grouping_data();
    void grouping();
    void groupingByDragAndCurrentRecord();
    void exportWritesEveryRow_data();
    void exportWritesEveryRow();
    void listWindowExportNames_data();
    void listWindowExportNames();
    void numberCellEditsTheWholeValue_data();
    void numberCellEditsTheWholeValue();

private:
    void insert(const QString &code, const QString &name, const QString &unit, double qty, double amount);
    void fillSample();
    QList<GridColumn> columns() const;
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Owned by the test. cleanup destroys it before closing the database it reads.
    std::unique_ptr<Dataset> m_ds;
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
};

void TestDataGrid::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // The table is created in each init because every test function gets a new database.
    // Quantities and amounts are DECIMAL columns with two decimals.
    QVERIFY(q.exec(u"create table tline (fID INTEGER PRIMARY KEY AUTOINCREMENT, fCode VARCHAR(20), fName VARCHAR(50), "
                   "fUnit VARCHAR(10), fQty DECIMAL(10,2), fAmount DECIMAL(12,2), fNote VARCHAR(50))"_s));
    m_ds = std::make_unique<Dataset>();
    // Ordering by fID keeps the insertion order A01…E05, which the unsorted checks rely on.
    m_ds->setSql(u"select * from tline order by fID"_s);
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestDataGrid::cleanup()
{
    m_prompter.reset();
    m_ds.reset();
    m_testDb.close();
}

// Each note is "备注" plus the code. The export test can therefore search for "备注" to prove that the
// hidden note column was left out.
void TestDataGrid::insert(const QString &code, const QString &name, const QString &unit, double qty, double amount)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tline (fCode, fName, fUnit, fQty, fAmount, fNote) values (?,?,?,?,?,?)"_s);
    for (const QVariant &v : QVariantList{code, name, unit, qty, amount, u"备注"_s + code})
        q.addBindValue(v);
    QVERIFY(q.exec());
}

// Five rows whose amounts total 11.00. By unit, 个 holds A01 and C03 (quantity 5.00, amount 0.40),
// 件 holds D04 (1.00, 10.05), and 箱 holds B02 and E05 (3.50, 0.55). The dataset is opened only
// after the inserts so it sees them all.
void TestDataGrid::fillSample()
{
    insert(u"A01"_s, u"螺丝"_s, u"个"_s, 2, 0.10);
    insert(u"B02"_s, u"螺母"_s, u"箱"_s, 1.5, 0.20);
    insert(u"C03"_s, u"垫片"_s, u"个"_s, 3, 0.30);
    insert(u"D04"_s, u"扳手"_s, u"件"_s, 1, 10.05);
    insert(u"E05"_s, u"钳子"_s, u"箱"_s, 2, 0.35);
    QVERIFY(m_ds->open());
}

QList<GridColumn> TestDataGrid::columns() const
{
    // Column indexes follow this list: 0 code with a count footer, 3 quantity and 4 amount with
    // sum footers, and 5 the note, hidden below.
    QList<GridColumn> c{{u"fCode"_s, u"编码"_s, 8, {}, GridColumn::FooterCount},
                        {u"fName"_s, u"名称"_s, 12},
                        {u"fUnit"_s, u"单位"_s, 6},
                        {u"fQty"_s, u"数量"_s, 8, u"0.00"_s, GridColumn::FooterSum},
                        {u"fAmount"_s, u"金额"_s, 10, u"#,##0.00"_s, GridColumn::FooterSum},
                        {u"fNote"_s, u"备注"_s, 10}};
    c.last().visible = false;
    return c;
}

void TestDataGrid::footerSumsAreExact_data()
{
    // The amounts are ones whose binary sums drift. For example, 0.1 + 0.2 - 0.3 as doubles is not
    // zero, and ten 0.1 additions come out just below 1. The footer must still show the decimal
    // result. With no rows it shows 0.00 rather than a blank.
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QString>("sum");
    QTest::newRow("ten tenths") << QList<double>(10, 0.1) << "1.00";
    QTest::newRow("a thousand cents") << QList<double>(1000, 0.01) << "10.00";
    QTest::newRow("mixed signs") << QList<double>{0.1, 0.2, -0.3} << "0.00";
    QTest::newRow("thousands separators") << QList<double>{1234567.89, 0.11, 0.01} << "1,234,568.01";
    QTest::newRow("no rows") << QList<double>() << "0.00";
}

void TestDataGrid::footerSumsAreExact()
{
    QFETCH(QList<double>, amounts);
    QSqlQuery q(m_testDb.db().connection());
    // All inserts share one transaction, so the thousand-row case commits once.
    QVERIFY(q.exec(u"begin"_s));
    for (double a : amounts)
        insert(u"X"_s, u"行"_s, u"个"_s, 1, a);
    QVERIFY(q.exec(u"commit"_s));
    QVERIFY(m_ds->open());
    shd::DataGrid grid;
    grid.setColumns(columns());
    grid.setDataset(m_ds.get());
    // Column 4 is the amount, with the "#,##0.00" format. Column 0 counts the rows, and column 1
    // declares no footer.
    QTEST(grid.model()->footerText(4), "sum");
    QCOMPARE(grid.footer()->text(4), grid.model()->footerText(4)); // what the footer row shows
    QCOMPARE(grid.footerValue(0).toInt(), int(amounts.size()));
    QCOMPARE(grid.model()->footerText(1), QString()); // no footer declared
}

void TestDataGrid::sortKeepsCurrentRecord()
{
    fillSample();
    shd::DataGrid grid;
    grid.setColumns(columns());
    grid.setDataset(m_ds.get());
    grid.resize(800, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *view = grid.tableView();
    QVERIFY(view->isColumnHidden(5));
    // Row 1 is B02, with amount 0.20.
    m_ds->moveTo(1);
    QCOMPARE(view->currentIndex().row(), 1);
    // Two clicks on the amount title: descending.
    QHeaderView *header = view->horizontalHeader();
    // The point is 20 pixels into the amount title, halfway down the header.
    const QPoint title(header->sectionViewportPosition(4) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(grid.sortColumn(), 4);
    QStringList shown;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        shown.append(view->model()->index(r, 0).data().toString());
    // Amounts in descending order: 10.05, 0.35, 0.30, 0.20, 0.10.
    QCOMPARE(shown, (QStringList{u"D04"_s, u"E05"_s, u"C03"_s, u"B02"_s, u"A01"_s}));
    QCOMPARE(m_ds->text(u"fCode"_s), u"B02"_s);
    QCOMPARE(view->currentIndex().row(), 3); // the same record, where it now stands
    QVERIFY(view->selectionModel()->isRowSelected(3, {}));
    // Choosing a row in the sorted grid moves the dataset to that record.
    view->selectionModel()->setCurrentIndex(view->model()->index(0, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(m_ds->text(u"fCode"_s), u"D04"_s);
    // Numbers sort as numbers: 10.05 above 0.35.
    QCOMPARE(view->model()->index(0, 4).data().toString(), u"10.05"_s);
}

void TestDataGrid::grouping_data()
{
    QTest::addColumn<QList<int>>("groupBy");
    QTest::addColumn<QStringList>("groups");
    // label | rows | quantity sub-total | amount sub-total | children
    QTest::newRow("by unit") << QList<int>{2}
                             << QStringList{u"单位: 个 (2)|2|5.00|0.40|2"_s, u"单位: 件 (1)|1|1.00|10.05|1"_s,
                                            u"单位: 箱 (2)|2|3.50|0.55|2"_s};
    QTest::newRow("by unit, then name") << QList<int>{2, 1}
                                        << QStringList{u"单位: 个 (2)|2|5.00|0.40|2"_s, u"单位: 件 (1)|1|1.00|10.05|1"_s,
                                                       u"单位: 箱 (2)|2|3.50|0.55|2"_s};
    QTest::newRow("by the first column") << QList<int>{0}
                                         << QStringList{u"编码: A01 (1)|1|2.00|0.10|1"_s, u"编码: B02 (1)|1|1.50|0.20|1"_s,
                                                        u"编码: C03 (1)|1|3.00|0.30|1"_s, u"编码: D04 (1)|1|1.00|10.05|1"_s,
                                                        u"编码: E05 (1)|1|2.00|0.35|1"_s};
}

void TestDataGrid::grouping()
{
    QFETCH(QList<int>, groupBy);
    fillSample();
    shd::DataGrid grid;
    grid.setColumns(columns());
    grid.setDataset(m_ds.get());
    for (int c : groupBy)
        grid.groupBy(c);
    QVERIFY(grid.isGrouped());
    QAbstractItemModel *m = grid.groupView()->model();
    QStringList groups;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex g = m->index(r, 0);
        QVERIFY(grid.groupModel()->isGroup(g));
        // The caption starts in the first column still shown; the grouped column is hidden.
        QCOMPARE(grid.groupModel()->labelColumn(), groupBy.contains(0) ? 1 : 0);
        QVERIFY(grid.groupView()->isColumnHidden(groupBy.first()));
        // Hiding the grouped column keeps every other column at its index, so column 4 is still
        // the amount.
        QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), u"金额"_s);
        const QString caption = g.data(shd::GroupedRowsModel::GroupLabelRole).toString();
        groups.append(QStringList{caption, g.data(shd::GroupedRowsModel::GroupCountRole).toString(),
                                  m->index(r, 3).data().toString(), m->index(r, 4).data().toString(),
                                  QString::number(m->rowCount(g))}
                          .join(u'|'));
    }
    QTEST(groups, "groups");
    if (groupBy.size() == 2) {
        // The inner level: one group per name under 个, each over its one data row.
        const QModelIndex piece = m->index(0, 0);
        // Within 个, 垫片 (C03) comes before 螺丝 (A01).
        const QModelIndex inner = m->index(0, 0, piece);
        QVERIFY(grid.groupModel()->isGroup(inner));
        QCOMPARE(inner.data(shd::GroupedRowsModel::GroupLabelRole).toString(), u"名称: 垫片 (1)"_s);
        QCOMPARE(m->index(0, 0, inner).data().toString(), u"C03"_s);
    }
    // The footer still totals every row.
    QCOMPARE(grid.model()->footerText(4), u"11.00"_s);
    grid.clearGrouping();
    QVERIFY(!grid.isGrouped());
}

void TestDataGrid::groupingByDragAndCurrentRecord()
{
    fillSample();
    shd::DataGrid grid;
    grid.setColumns(columns());
    grid.setDataset(m_ds.get());
    grid.resize(800, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A column title dropped on the group panel groups by that column.
    shd::GroupByPanel *panel = grid.groupPanel();
    QMimeData mime;
    // dragData(2) encodes column 2 of this grid's panel under the panel's own MIME type.
    mime.setData(shd::GroupByPanel::columnMimeType(), panel->dragData(2));
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the panel: the application passes drops on only during a real drag.
    static_cast<QObject *>(panel)->event(&drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(grid.groupedColumns(), QList<int>{2});
    QVERIFY(grid.groupView()->isVisible());
    // A title of another grid is not taken.
    shd::DataGrid other;
    QMimeData foreign;
    // The data comes from another grid's panel. Dropping it must leave the grouping at column 2
    // only.
    foreign.setData(shd::GroupByPanel::columnMimeType(), other.groupPanel()->dragData(1));
    QDropEvent drop2(QPointF(10, 10), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(panel)->event(&drop2);
    QCOMPARE(grid.groupedColumns(), QList<int>{2});

    // The current record is followed in the grouped view, both ways.
    QTreeView *tree = grid.groupView();
    // Locating E05 moves the tree's current row onto that record inside its group.
    m_ds->locate(u"fCode"_s, u"E05"_s);
    QCOMPARE(tree->currentIndex().siblingAtColumn(0).data().toString(), u"E05"_s);
    // The groups are 个, 件, 箱 at rows 0 to 2.
    const QModelIndex box = tree->model()->index(2, 0);     // 箱
    const QModelIndex b02 = tree->model()->index(0, 0, box); // B02 comes first in its group
    tree->selectionModel()->setCurrentIndex(b02, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(m_ds->text(u"fCode"_s), u"B02"_s);
    // A group row is no record: the dataset stays.
    tree->selectionModel()->setCurrentIndex(box, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(m_ds->text(u"fCode"_s), u"B02"_s);

    // A new row lands in its group.
    insert(u"F06"_s, u"铁丝"_s, u"件"_s, 4, 1.5);
    QVERIFY(m_ds->refresh());
    QCOMPARE(tree->model()->index(1, 0).data(shd::GroupedRowsModel::GroupCountRole).toInt(), 2);
    QCOMPARE(tree->model()->index(1, 4).data().toString(), u"11.55"_s);

    // The chip dragged off the panel ungroups.
    Q_EMIT panel->ungroupRequested(2);
    QVERIFY(!grid.isGrouped());
    QVERIFY(grid.tableView()->isVisible());
    QCOMPARE(grid.tableView()->currentIndex().siblingAtColumn(0).data().toString(), u"B02"_s);
}

void TestDataGrid::exportWritesEveryRow_data()
{
    QTest::addColumn<bool>("sortedAndGrouped");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("one row selected") << false
                                      << QStringList{u"A01"_s, u"B02"_s, u"C03"_s, u"D04"_s, u"E05"_s};
    QTest::newRow("sorted and grouped") << true << QStringList{u"D04"_s, u"E05"_s, u"C03"_s, u"B02"_s, u"A01"_s};
}

void TestDataGrid::exportWritesEveryRow()
{
    QFETCH(bool, sortedAndGrouped);
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is needed to read the spreadsheet back");
    fillSample();
    shd::DataGrid grid;
    grid.setColumns(columns());
    grid.setDataset(m_ds.get());
    m_ds->moveTo(2);
    if (sortedAndGrouped) {
        grid.sortByColumn(4, Qt::DescendingOrder);
        grid.groupBy(2);
    }
    QCOMPARE(grid.tableView()->selectionModel()->selectedRows().size(), 1);
    const QString file = m_testDb.filePath(u"列表.xlsx"_s);
    QString error;
    QVERIFY2(grid.exportToXlsx(file, &error), qPrintable(error));
    const Sheet sheet = readXlsx(file);
    // A title row plus the five data rows.
    QCOMPARE(sheet.rows.size(), 6);
    QCOMPARE(sheet.rows.first(), (QStringList{u"编码"_s, u"名称"_s, u"单位"_s, u"数量"_s, u"金额"_s}));
    QStringList codes;
    for (int r = 1; r < sheet.rows.size(); ++r)
        codes.append(sheet.rows.at(r).value(0));
    QTEST(codes, "codes");
    // Codes are indexed from 0 after the title row, hence +1. Sheet rows are numbered from 1,
    // hence another +1 in the cell references. Unsorted, D04 sits at index 3, so its cells are in
    // row 5, e.g. E5 for the amount.
    const int d04 = int(codes.indexOf(u"D04"_s)) + 1;
    QCOMPARE(sheet.rows.at(d04), (QStringList{u"D04"_s, u"扳手"_s, u"件"_s, u"1"_s, u"10.05"_s}));
    // Quantities and amounts are numbers, codes and names text; the hidden column is left out.
    QVERIFY(sheet.numericCells.contains(u"E%1"_s.arg(d04 + 1)));
    QVERIFY(sheet.numericCells.contains(u"D%1"_s.arg(d04 + 1)));
    QVERIFY(!sheet.numericCells.contains(u"A%1"_s.arg(d04 + 1)));
    // The hidden note text must be in neither the shared strings nor the sheet.
    QVERIFY(!unzipMember(file, u"xl/sharedStrings.xml"_s).contains("备注"));
    QVERIFY(!unzipMember(file, u"xl/worksheets/sheet1.xml"_s).contains("备注"));
}

void TestDataGrid::listWindowExportNames_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("cancelled") << "" << "";
    QTest::newRow("blank name") << "   " << "";
    QTest::newRow("plain name") << "abc" << "abc.xlsx";
    QTest::newRow("with the extension") << "abc.xlsx" << "abc.xlsx";
    QTest::newRow("extension in capitals") << "ABC.XLSX" << "ABC.XLSX";
    QTest::newRow("another extension") << "abc.xls" << "abc.xls.xlsx";
}

void TestDataGrid::listWindowExportNames()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    fillSample();
    QTemporaryDir out;
    QVERIFY(out.isValid());
    ListWindow w;
    QCOMPARE(w.windowTitle(), u"baseform"_s);
    QCOMPARE(w.ToolButton4->text(), u"导出EXCEL"_s);
    QCOMPARE(w.ToolButton4->toolTip(), u"导出数据到EXCEL"_s);
    w.dxDBGrid1->setColumns(columns());
    w.dxDBGrid1->setDataset(m_ds.get());
    // Blank answers are passed unchanged, and real names become paths in the temporary folder.
    w.answer = answer.trimmed().isEmpty() ? answer : out.filePath(answer);
    const QString before = QDir::currentPath();
    w.moveTo = out.path();
    w.ToolButton4->click();
    QCOMPARE(w.asked, 1);
    // The dialog moved the working directory, and the export must put the previous one back.
    QCOMPARE(QDir::currentPath(), before);
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    // Neither a cancelled nor a successful export shows a message.
    QVERIFY(m_prompter->texts().isEmpty());
}

void TestDataGrid::numberCellEditsTheWholeValue_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // 12345.67 is above a QDoubleSpinBox's default maximum of 99.99. Half-way typed values round
    // away from zero from their decimal digits. As a double, 2.005 lies just below 2.005, so
    // rounding the double would give -2.00 where the text gives -2.01.
    QTest::newRow("above a spin box's range") << 12345.67 << u"12345.67"_s << u"123456.785"_s << u"123456.79"_s;
    QTest::newRow("negative") << -3.5 << u"-3.5"_s << u"-2.005"_s << u"-2.01"_s;
    QTest::newRow("left as it was") << 250.25 << u"250.25"_s << QString() << u"250.25"_s;
}

// Opening a number cell must neither round nor clip the stored value; typed text reaches the
// column as text and is rounded from its own digits.
void TestDataGrid::numberCellEditsTheWholeValue()
{
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    insert(u"A01"_s, u"螺丝"_s, u"个"_s, 1, stored);
    QVERIFY(m_ds->open());
    shd::DataGrid grid;
    grid.setDataset(m_ds.get());
    QList<GridColumn> cols = columns();
    // Only the amount column is made writable, and the columns are set after the dataset is bound.
    cols[4].readOnly = false;
    grid.setColumns(cols);
    grid.setEditable(true);
    grid.model()->setAutoEdit(true);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QTableView *view = grid.tableView();
    const QModelIndex cell = view->model()->index(0, grid.columnOf(u"fAmount"_s));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor, "a number is edited in a line edit");
    QCOMPARE(editor->text(), shown);
    // A null typed value leaves the editor's text as shown, for the "left as it was" row.
    if (!typed.isNull())
        editor->setText(typed);
    // The edit is committed to the dataset first. post then writes it to the table.
    grid.commitEdit();
    QVERIFY(m_ds->post());
    QSqlQuery q(m_testDb.db().connection());
    // Casting to text reads the stored digits exactly, with no double formatting in the way.
    QVERIFY(q.exec(u"select cast(fAmount as text) from tline"_s) && q.next());
    QCOMPARE(q.value(0).toString(), kept);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
