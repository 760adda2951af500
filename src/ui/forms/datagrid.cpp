/*
 * Shows an in-memory dataset or a result set, in a plain table or, once columns are grouped, in a
 * tree, all on one stacked widget between a group-by panel and a footer. Dataset rows flow from
 * DatasetTableModel through a QSortFilterProxyModel to the table, and through GroupedRowsModel
 * over that proxy to the tree. Result rows go from ResultTableModel to their own table, and
 * through ResultGroupModel to the tree; sorting there re-runs the result set. Views are built on
 * first need, and applyColumnLayout re-applies hidden flags and remembered widths after every
 * reset or grouping change. Keyboard entry adds an application-wide filter for Enter, Insert,
 * Ctrl+Del and double-clicks in the dataset table.
 */
#include "datagrid.h"

#include "bandedheader.h"
#include "datasettablemodel.h"
#include "data/displayformat.h"
#include "report/excelexport.h"
#include "frozencolumns.h"
#include "gridfooter.h"
#include "groupbypanel.h"
#include "groupedrowsmodel.h"
#include "grouptreeview.h"
#include "resultgroupmodel.h"
#include "resulttablemodel.h"

#include "data/dataset.h"
#include "data/resultset.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// How the grid's two views (plain table, grouped tree) start alike: whole rows, one at a time,
// read-only, sorted by a click on a column header.
void setUpView(QAbstractItemView *view, QHeaderView *header)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1: no column shows a sort arrow until the user sorts.
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

/// The rows of a grid's table: one line each, at the grid's height, never wrapped.
void shapeRows(QTableView *table, int rowHeight, int rowHeaderWidth)
{
    table->setWordWrap(false);
    table->horizontalHeader()->setHighlightSections(false);
    // Fixed, so every row keeps rowHeight and the user cannot drag a row taller.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Wide enough for the ▶ marker plus padding (rowHeaderWidth).
    table->verticalHeader()->setMinimumWidth(rowHeaderWidth);
}
} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new DatasetTableModel(this))
    , m_sorted(new QSortFilterProxyModel(this))
    , m_grouped(new GroupedRowsModel(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(DatasetTableModel::SortRole);
    m_sorted->setSortLocaleAware(true);
    // Dynamic sorting re-sorts the proxy when the dataset's values change, so an edited line moves
    // to its sorted place.
    m_sorted->setDynamicSortFilter(true);
    // Only the table is given here; the grouped model receives its source in updateGrouping, and
    // only while something is grouped.
    m_grouped->setTable(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new GroupByPanel(this, this);
    layout->addWidget(m_panel);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_footer = new GridFooter(this);
    // gridModel() is asked on every paint, so after a result set arrives the footer reads the
    // result model without being rewired.
    m_footer->setTextProvider([this](int column) { return gridModel()->footerText(column); });
    layout->addWidget(m_footer);

    connect(m_panel, &GroupByPanel::groupRequested, this, &DataGrid::groupBy);
    connect(m_panel, &GroupByPanel::ungroupRequested, this, &DataGrid::ungroup);

    // A reset can bring new columns, so hidden flags and widths are applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnLayout);
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, sig, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
}

QTableView *DataGrid::table() const
{
    // The dataset's table is made when a dataset, its columns or the view is first asked for:
    // a grid over a result never shows it, and building a table is the costly part of a grid.
    if (!m_table) {
        // Built from const accessors, so the lazily made members are set through a non-const
        // pointer.
        auto *self = const_cast<DataGrid *>(this);
        self->m_table = new QTableView(m_stack);
        m_table->setHorizontalHeader(new BandedHeader(m_table));
        m_table->setModel(m_sorted);
        setUpView(m_table, m_table->horizontalHeader());
        shapeRows(m_table, rowHeight(), rowHeaderWidth());
        m_stack->addWidget(m_table);
        self->watchHeader(m_table->horizontalHeader());
        connect(m_table, &QAbstractItemView::doubleClicked, self, [self] { Q_EMIT self->rowActivated(); });
        // Bands given by setColumns before the table existed are applied now.
        if (auto *header = qobject_cast<BandedHeader *>(m_table->horizontalHeader()))
            header->setBands(m_bands);
        // Delegates and the editable setting recorded before the table existed are applied to it
        // now.
        for (auto it = m_columnDelegates.cbegin(); it != m_columnDelegates.cend(); ++it) {
            if (it.value())
                m_table->setItemDelegateForColumn(it.key(), it.value());
        }
        if (m_editableSet)
            self->applyEditable();
        if (m_keyboardEntry)
            self->enterOnClick();
        // Only shown when nothing else owns the stack: a result table or a grouped tree stays
        // current.
        if (!m_resultTable && m_groupColumns.isEmpty()) {
            m_stack->setCurrentWidget(m_table);
            m_footer->setView(m_table, m_table->horizontalHeader());
        }
        self->applyColumnLayout();
        m_model->followCurrent(m_table);
    }
    return m_table;
}

int DataGrid::rowHeight() const
{
    // One text line plus 6 px, e.g. a 16 px font gives 22 px rows.
    return fontMetrics().height() + 6;
}

int DataGrid::rowHeaderWidth() const
{
    return fontMetrics().horizontalAdvance(u"▶"_s) + 10;
}

void DataGrid::showEvent(QShowEvent *event)
{
    if (!m_table && !m_resultTable)
        table(); // an empty grid shows its empty table
    QWidget::showEvent(event);
}

void DataGrid::watchHeader(QHeaderView *h)
{
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    h->viewport()->installEventFilter(this);
    h->viewport()->setAcceptDrops(true);
    connect(h, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        // Only the user's own resizing is remembered, not a header laid out anew.
        if (!m_applyingLayout && section < m_userWidths.size() && (QApplication::mouseButtons() & Qt::LeftButton))
            m_userWidths[section] = newSize;
    });
}

void DataGrid::ensureTree()
{
    if (m_tree)
        return;
    m_tree = new GroupTreeView(m_stack);
    setUpView(m_tree, m_tree->header());
    // Every row has one line, so uniform heights let the tree skip measuring each row.
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setStretchLastSection(false);
    m_stack->addWidget(m_tree);
    watchHeader(m_tree->header());
    // The tree's model is fixed when it is built; setResultSet deletes a dataset tree so that a
    // result gets a new one.
    if (m_results) {
        m_tree->setModel(m_resultGroups);
        connect(m_resultGroups, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnLayout);
        // Only the result tree forwards current-row changes here; a click on a group row does not
        // count as activating a row.
        connect(m_tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { Q_EMIT currentRowChanged(); });
        connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (!m_resultGroups->isGroup(i))
                Q_EMIT rowActivated();
        });
    } else {
        m_tree->setModel(m_grouped);
        connect(m_grouped, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnLayout);
        // A dataset's rows are in memory: its groups open all at once.
        connect(m_grouped, &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
        connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (!m_grouped->isGroup(i))
                Q_EMIT rowActivated();
        });
        m_model->followCurrent(m_tree);
    }
}

void DataGrid::ensureResultTable()
{
    // Built once; from here on m_results is set and gridModel() always returns the result model.
    if (m_resultTable)
        return;
    m_results = new ResultTableModel(this);
    m_resultGroups = new ResultGroupModel(this);
    m_resultGroups->setTable(m_results);
    m_resultTable = new QTableView(m_stack);
    m_resultTable->setHorizontalHeader(new BandedHeader(m_resultTable));
    m_resultTable->setModel(m_results);
    setUpView(m_resultTable, m_resultTable->horizontalHeader());
    shapeRows(m_resultTable, rowHeight(), rowHeaderWidth());
    m_stack->addWidget(m_resultTable);
    // The result table becomes current at once, in front of any dataset table.
    m_stack->setCurrentWidget(m_resultTable);
    watchHeader(m_resultTable->horizontalHeader());
    connect(m_results, &QAbstractItemModel::modelReset, this, &DataGrid::onResultReset);
    connect(m_results, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    connect(m_resultTable, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT rowActivated(); });
    connect(m_resultTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { Q_EMIT currentRowChanged(); });
    m_footer->setView(m_resultTable, m_resultTable->horizontalHeader());
    // Frozen columns asked for earlier are rebuilt on this view, since setFrozenColumns makes a
    // new FrozenColumns when its parent is not the current view.
    if (m_frozenCount > 0)
        setFrozenColumns(m_frozenCount);
}

void DataGrid::onResultReset()
{
    applyColumnLayout();
    // A re-run or a new sort: the groups are read again when grouped, and the groups that were
    // open are opened again where they still exist.
    if (m_groupColumns.isEmpty())
        return;
    // Read before rebuild: rebuilding resets the group model, after which the tree has lost which
    // groups were expanded.
    const QList<QVariantList> open = openGroups();
    m_resultGroups->rebuild();
    if (!m_tree)
        return;
    for (const QVariantList &path : open) {
        // A group gone from the new result gives an invalid index and is not opened.
        const QModelIndex g = m_resultGroups->groupOfPath(path);
        if (g.isValid())
            m_tree->expand(g);
    }
}

QList<QVariantList> DataGrid::openGroups() const
{
    QList<QVariantList> paths;
    if (!m_tree || m_tree->model() != m_resultGroups)
        return paths;
    // Only opened groups are walked into, so nothing unread is read here.
    QList<QModelIndex> pending = {QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        if (parent.isValid() && !m_tree->isExpanded(parent))
            continue;
        if (parent.isValid())
            paths.append(m_resultGroups->groupPath(parent));
        for (int r = 0, n = m_resultGroups->rowCount(parent); r < n; ++r) {
            const QModelIndex child = m_resultGroups->index(r, 0, parent);
            if (!m_resultGroups->isGroup(child))
                break; // a group's rows: no groups below
            pending.append(child);
        }
    }
    return paths;
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(Dataset *ds)
{
    // Labels are set after the new dataset is in place, as they are written into that dataset.
    m_model->setDataset(ds);
    labelFields();
}

void DataGrid::labelFields()
{
    // A value a column cannot hold is refused naming the column as its title does.
    Dataset *ds = m_results ? nullptr : dataset();
    if (!ds)
        return;
    for (const GridColumn &c : m_model->columns()) {
        // An existing display label is left as it is; a two-line title loses its line break, so
        // "单价\n(元)" becomes "单价(元)".
        if (!c.title.isEmpty() && !c.field.isEmpty() && !ds->hasDisplayLabel(c.field))
            ds->setDisplayLabel(c.field, QString(c.title).replace(u'\n', QString()));
    }
}

Dataset *DataGrid::dataset() const
{
    return m_model->dataset();
}

void DataGrid::setResultSet(ResultSet *rs)
{
    ensureResultTable();
    m_results->setResultSet(rs);
    if (m_tree && m_tree->model() != m_resultGroups) {
        // A tree made for a dataset: make it again for the result.
        delete m_tree;
        m_tree = nullptr;
    }
    // Passes the current grouping to the result group model and picks the view to show.
    updateGrouping();
}

ResultSet *DataGrid::resultSet() const
{
    return m_results ? m_results->resultSet() : nullptr;
}

GridTableModel *DataGrid::gridModel() const
{
    // The result model wins once it exists, even if a dataset was also set.
    return m_results ? static_cast<GridTableModel *>(m_results) : m_model;
}

QTableView *DataGrid::tableView() const
{
    // May build the dataset table as a side effect.
    return m_resultTable ? m_resultTable : table();
}

int DataGrid::currentRow() const
{
    if (!m_results)
        return m_model->dataset() ? m_model->dataset()->currentRow() : -1;
    // A grouped result shows tree rows that do not map to result rows, so there is no current row.
    if (!m_groupColumns.isEmpty())
        return -1;
    const QModelIndex i = m_resultTable->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    QTableView *view = tableView();
    if (m_results && !m_groupColumns.isEmpty())
        return;
    // Out of range, including -1, clears the selection instead of moving.
    if (row < 0 || row >= view->model()->rowCount()) {
        view->selectionModel()->clear();
        return;
    }
    const QModelIndex cur = view->currentIndex();
    // Keeps the current column, moving right past hidden columns but never beyond the last one;
    // e.g. column 0 hidden and column 1 shown gives column 1.
    int col = cur.isValid() ? cur.column() : 0;
    while (col < view->model()->columnCount() - 1 && view->isColumnHidden(col))
        ++col;
    const QModelIndex target = view->model()->index(row, col);
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target);
}

bool DataGrid::selectKey(const QVariant &key)
{
    ResultSet *rs = resultSet();
    if (!rs)
        return false;
    if (m_groupColumns.isEmpty()) {
        // A null key is never looked up: the selection is cleared and false returned.
        const int row = key.isNull() ? -1 : rs->rowOfKey(key);
        setCurrentRow(row);
        return row >= 0;
    }
    if (!m_tree)
        return false;
    const QModelIndex at = m_resultGroups->indexOfKey(key);
    if (!at.isValid()) {
        m_tree->selectionModel()->clear();
        return false;
    }
    QList<QModelIndex> groups;
    // Ancestors are collected outermost first, so each group is expanded before the one inside it.
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
        groups.prepend(p);
    for (const QModelIndex &g : groups)
        m_tree->expand(g);
    int col = 0;
    // The first visible column, so the row is scrolled to a cell that can be seen.
    while (col < m_resultGroups->columnCount() - 1 && m_tree->isColumnHidden(col))
        ++col;
    const QModelIndex target = at.siblingAtColumn(col);
    m_tree->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tree->scrollTo(target);
    return true;
}

QVariant DataGrid::currentValue(const QString &field) const
{
    if (!m_results)
        return m_model->dataset() ? m_model->dataset()->value(field) : QVariant();
    ResultSet *rs = m_results->resultSet();
    if (!rs)
        return {};
    // Grouped, the value comes from the tree's current index, which may be a group row.
    if (!m_groupColumns.isEmpty())
        return m_tree ? m_resultGroups->rowValue(m_tree->currentIndex(), field) : QVariant();
    return rs->value(currentRow(), field);
}

void DataGrid::setFrozenColumns(int count)
{
    // Negative counts become 0; the count is kept so the result table can apply it when it is
    // made.
    m_frozenCount = qMax(0, count);
    QTableView *view = tableView();
    // Rebuilt when the view changed, e.g. from the dataset table to a later result table.
    if (!m_frozen || m_frozen->parent() != view) {
        delete m_frozen;
        m_frozen = new FrozenColumns(view);
    }
    m_frozen->setCount(m_frozenCount);
}

int DataGrid::frozenColumns() const
{
    return m_frozenCount;
}

QVariantList DataGrid::checkedKeys() const
{
    return m_results ? m_results->checkedKeys() : QVariantList();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // New columns invalidate group indexes and remembered widths, so both start again.
    m_groupColumns.clear();
    m_userWidths.clear();
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const GridColumn &c : columns) {
        const int byTitle = fontMetrics().horizontalAdvance(c.title) + 24;
        // A set width counts '0' characters plus 8 px, at least 24 (10 chars at 7 px gives 78);
        // otherwise the title width plus 24, at least 60 (a 20 px title gives 60).
        m_userWidths.append(c.width > 0 ? qMax(c.width * charWidth + 8, 24) : qMax(byTitle, 60));
    }
    if (m_results) {
        m_results->setColumns(columns);
    } else {
        m_model->setColumns(columns);
        labelFields();
    }
    // Two-line titles where columns carry a band (the months over 数量 and 金额).
    m_bands.clear();
    for (const GridColumn &c : columns)
        m_bands << c.band;
    // Only views already made are updated here; the dataset table takes m_bands when table()
    // builds it.
    for (QTableView *view : {m_table, m_resultTable}) {
        if (auto *header = view ? qobject_cast<BandedHeader *>(view->horizontalHeader()) : nullptr)
            header->setBands(m_bands);
    }
    updateGrouping();
}

const QList<GridColumn> &DataGrid::columns() const
{
    return gridModel()->columns();
}

int DataGrid::columnOf(const QString &field) const
{
    return gridModel()->columnOf(field);
}

// Precondition: m_tree exists. Returns the smallest visual index among visible, ungrouped columns,
// or -1 when there is none.
int DataGrid::firstTreeColumn() const
{
    const QList<GridColumn> &cols = gridModel()->columns();
    int first = -1;
    for (int c = 0; c < cols.size(); ++c) {
        if (cols.at(c).visible && !m_groupColumns.contains(c)) {
            const int v = m_tree->header()->visualIndex(c);
            if (first < 0 || v < first)
                first = v;
        }
    }
    return first;
}

void DataGrid::applyColumnLayout()
{
    // While set, the sectionResized handler does not record widths, so layout changes are not
    // taken for the user's; the old value comes back on return.
    QScopedValueRollback<bool> guard(m_applyingLayout, true);
    const QList<GridColumn> &cols = gridModel()->columns();
    // A dataset's table not made yet is laid out when it is made.
    QTableView *table = m_resultTable ? m_resultTable : m_table;
    int label = -1;
    for (int c = 0; c < cols.size(); ++c) {
        const bool hidden = !cols.at(c).visible;
        if (table)
            table->setColumnHidden(c, hidden);
        if (table && c < m_userWidths.size())
            table->setColumnWidth(c, m_userWidths.at(c));
        if (m_tree) {
            // Grouped columns are hidden in the tree, as their values make the group rows.
            m_tree->setColumnHidden(c, hidden || m_groupColumns.contains(c));
            if (c < m_userWidths.size()) {
                // The tree's first column also holds the indentation of the group levels.
                const bool first = m_tree->header()->visualIndex(c) == firstTreeColumn();
                // The first shown tree column gets room for the indentation of each level:
                // indentation 20 with 2 grouped columns adds 40 px.
                m_tree->setColumnWidth(c, m_userWidths.at(c) + (first ? m_tree->indentation() * int(m_groupColumns.size()) : 0));
            }
        }
        // The label column is the first visible, ungrouped Field column; with none, column 0 is
        // passed.
        if (label < 0 && !hidden && !m_groupColumns.contains(c) && cols.at(c).kind == GridColumn::Field)
            label = c;
    }
    if (m_results)
        m_resultGroups->setLabelColumn(qMax(label, 0));
    else
        m_grouped->setLabelColumn(qMax(label, 0));
    // Hidden flags and widths may have changed, so the frozen part is laid out again.
    if (m_frozen)
        m_frozen->setCount(m_frozenCount);
    // Widths changed, so the footer cells are repainted to match.
    m_footer->update();
}

void DataGrid::setGroupPanelVisible(bool on)
{
    m_panel->setVisible(on);
}

void DataGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

void DataGrid::setRowWriter(std::function<bool(const QVariant &key, QHash<QString, QVariant> &values)> writer)
{
    // Row writing works only on a result, so the result table is made here if it does not yet
    // exist.
    ensureResultTable();
    m_results->setRowWriter(std::move(writer));
    // The result table becomes editable as soon as a writer is set.
    m_resultTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    connect(m_resultTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Leaving a pending row writes it; with nothing pending, or no result set, the
                // move goes ahead.
                if (!m_results->hasPendingRow() || !m_results->resultSet())
                    return;
                ResultSet *rs = m_results->resultSet();
                // Keys are compared as text, so moving within the same record's row does not write
                // it.
                if (current.isValid() && rs->value(current.row(), rs->keyField()).toString()
                                             == m_results->pendingKey().toString())
                    return;
                if (m_results->writePendingRow())
                    return;
                // Refused: back to the row that is still pending.
                const QVariant key = m_results->pendingKey();
                // Deferred to the event loop so the selection change in progress finishes first;
                // the row is found again by key because the rows may have moved.
                QTimer::singleShot(0, this, [this, key] {
                    ResultSet *rs = m_results->resultSet();
                    const int row = rs ? rs->rowOfKey(key) : -1;
                    if (row >= 0)
                        m_resultTable->setCurrentIndex(m_results->index(row, qMax(0, m_resultTable->currentIndex().column())));
                });
            });
}

bool DataGrid::postPendingRow()
{
    // An open editor is committed first, so its text is part of the row written.
    commitEdit();
    // With no result model there is nothing pending, so it reports success.
    return !m_results || m_results->writePendingRow();
}

void DataGrid::setEditable(bool on)
{
    if (m_results)
        return; // a result is read-only
    m_model->setEditable(on);
    m_editableSet = true;
    if (m_table)
        applyEditable();
}

void DataGrid::applyEditable()
{
    const bool on = m_model->isEditable();
    m_table->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    // Editable grids select single cells so the cursor can move from cell to cell.
    m_table->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void DataGrid::setColumnDelegate(int column, QAbstractItemDelegate *delegate)
{
    // Stored so a table made later gets the same delegate.
    m_columnDelegates.insert(column, delegate);
    if (m_table)
        m_table->setItemDelegateForColumn(column, delegate);
}

bool DataGrid::isEditable() const
{
    return m_model->isEditable();
}

void DataGrid::setKeyboardEntry(bool on)
{
    // Unchanged: nothing to do, so the filter is never installed twice.
    if (on == m_keyboardEntry)
        return;
    m_keyboardEntry = on;
    // Keys are seen before the window's own shortcuts and before a cell editor takes them.
    if (on) {
        // Application-wide, so eventFilter sees every widget's events; keyboardEntryEvent ignores
        // those outside the table.
        qApp->installEventFilter(this);
        if (m_table)
            enterOnClick();
    } else {
        qApp->removeEventFilter(this);
    }
}

void DataGrid::enterOnClick()
{
    // One click opens the editor on an editable cell that has no widget of its own, so typing
    // starts without a double-click.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_keyboardEntry && m_model->isEditable() && (index.flags() & Qt::ItemIsEditable)
            && !m_table->indexWidget(index))
            m_table->edit(index);
    });
}

// The next visible, editable column to the right on that row, or -1 when there is none.
int DataGrid::defaultNextColumn(int row, int column) const
{
    for (int c = column + 1; c < m_model->columnCount(); ++c) {
        if (!table()->isColumnHidden(c) && (m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable))
            return c;
    }
    return -1;
}

void DataGrid::moveOnEnter()
{
    // Positions are taken in dataset terms, so the move follows the data rather than the sorted
    // order.
    const QModelIndex cur = m_sorted->mapToSource(table()->currentIndex());
    if (!cur.isValid())
        return;
    const int row = cur.row();
    const int column = cur.column();
    commitEdit();
    // Emitted before moving, while the listener can still read the cell just left.
    Q_EMIT enterPressed(row, column);
    const auto next = [this](int r, int c) { return nextColumnOnEnter ? nextColumnOnEnter(r, c) : defaultNextColumn(r, c); };
    int toRow = row;
    int toColumn = next(row, column);
    // No column left on this row: on the last row a new line is asked for, otherwise the next
    // row's first editable column is used, e.g. row 2 of 3 rows asks for a new line.
    if (toColumn < 0) {
        if (row + 1 >= m_model->rowCount()) {
            Q_EMIT newLineRequested();
            return;
        }
        toRow = row + 1;
        toColumn = next(toRow, -1);
        if (toColumn < 0)
            toColumn = defaultNextColumn(toRow, -1);
    }
    // A row with no editable column falls back to column 0.
    const QModelIndex to = m_sorted->mapFromSource(m_model->index(toRow, qMax(toColumn, 0)));
    if (!to.isValid())
        return;
    m_table->setCurrentIndex(to);
    // Refused (a line the dataset would not post): the cursor stays on the line.
    if (m_sorted->mapToSource(m_table->currentIndex()).row() != toRow)
        return;
    m_table->scrollTo(to);
}

bool DataGrid::keyboardEntryEvent(QWidget *target, QEvent *event)
{
    // Only the dataset table and its descendants, such as cell editors, and only while the table
    // is visible.
    if (!target || !m_table || (target != m_table && !m_table->isAncestorOf(target)) || !m_table->isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // In an editor the current cell is used; on the viewport the cell under the pointer is
        // used.
        const bool inEditor = target != m_table->viewport();
        const QModelIndex at = inEditor ? m_table->currentIndex()
                                        : m_table->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Consumed only when something listens to cellDoubleClicked; otherwise the double-click
        // keeps its usual meaning.
        if (!at.isValid() || !isSignalConnected(QMetaMethod::fromSignal(&DataGrid::cellDoubleClicked)))
            return false;
        const QModelIndex src = m_sorted->mapToSource(at);
        if (inEditor)
            commitEdit();
        Q_EMIT cellDoubleClicked(src.row(), src.column());
        return true;
    }
    if (!m_model->isEditable())
        return false;
    const auto *ke = static_cast<QKeyEvent *>(event);
    // Plain means no modifiers besides keypad, so Shift+Enter or Ctrl+Enter are not taken.
    const bool plain = !(ke->modifiers() & ~Qt::KeypadModifier);
    const bool enter = plain && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter);
    const bool insert = plain && ke->key() == Qt::Key_Insert;
    // Exactly Ctrl+Del, keypad allowed.
    const bool remove = ke->key() == Qt::Key_Delete && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (!enter && !insert && !remove)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours, not the window's action with the same keys (Ctrl+Del deletes the bill there).
        event->accept();
        return true;
    }
    if (enter) {
        moveOnEnter();
    } else if (insert) {
        commitEdit();
        Q_EMIT newLineRequested();
    } else {
        commitEdit();
        Q_EMIT deleteLineRequested();
    }
    return true;
}

void DataGrid::commitEdit()
{
    // All three views are tried, as any of them may hold an open editor.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_tree),
                                    static_cast<QAbstractItemView *>(m_resultTable)}) {
        if (!view)
            continue;
        QWidget *editor = view->indexWidget(view->currentIndex());
        if (!editor)
            continue;
        // The view's own slots, as when the editor loses the focus.
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

namespace {

// Placements are found by this object name among the grid's direct children.
const QString kPlacementName = QStringLiteral("keptRecordPlacement");

// The record a sort still has to place, null when none.
QVariant pendingPlacementKey(const DataGrid *grid)
{
    const QList<QObject *> pending = grid->findChildren<QObject *>(kPlacementName, Qt::FindDirectChildrenOnly);
    for (const QObject *p : pending) {
        // The first placement that is neither cancelled nor done holds the key still to be placed.
        if (!p->property("cancelled").toBool() && !p->property("done").toBool())
            return p->property("key");
    }
    return {};
}

// After a sort: makes the record with this key current again once the sorted first screen is
// painted, unless something else happened to the grid meanwhile.
void placeKeptRecordAfterPaint(DataGrid *grid, const QVariant &key)
{
    // One placement at a time; a new sort, a re-run or a row the user chose meanwhile cancels it.
    const QList<QObject *> earlier = grid->findChildren<QObject *>(kPlacementName, Qt::FindDirectChildrenOnly);
    for (QObject *p : earlier)
        p->setProperty("cancelled", true);
    auto *placement = new QObject(grid);
    placement->setObjectName(kPlacementName);
    placement->setProperty("key", key);
    QObject::connect(grid->resultModel(), &QAbstractItemModel::modelReset, placement,
                     [placement] { placement->setProperty("cancelled", true); });
    // The timer is bound to the placement, so it does not fire if the placement is destroyed
    // first.
    QTimer::singleShot(0, placement, [grid, placement, key] {
        placement->setProperty("done", true);
        placement->deleteLater();
        ResultSet *rs = grid->resultSet();
        // Skipped when cancelled, when the result is gone or grouped, or when a row became current
        // meanwhile.
        if (placement->property("cancelled").toBool() || !rs || !rs->isActive() || grid->isGrouped()
            || grid->currentRow() >= 0)
            return;
        const int row = rs->rowOfKey(key);
        if (row < 0)
            return;
        grid->setCurrentRow(row);
        // Scrolled to the top so the record begins its own screen.
        grid->tableView()->scrollTo(grid->tableView()->currentIndex(), QAbstractItemView::PositionAtTop);
    });
}

} // namespace

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    if (m_results) {
        ResultSet *rs = m_results->resultSet();
        // Only Field columns sort; other kinds and out-of-range columns are ignored.
        if (!rs || column < 0 || column >= m_results->columnCount()
            || m_results->column(column).kind != GridColumn::Field)
            return;
        // The statement runs again ordered by the column, and its first screen is shown at once.
        // The current record stays current: its place in the new order (a count over the rows
        // before it) is found after that paint, and it is shown at the top with its own page.
        QVariant kept = m_groupColumns.isEmpty() && currentRow() >= 0 ? rs->value(currentRow(), rs->keyField())
                                                                        : QVariant();
        if (kept.isNull() && m_groupColumns.isEmpty())
            kept = pendingPlacementKey(this); // sorted again before the last sort placed it
        rs->sortBy(m_results->column(column).field, order);
        // The top of the new order: rows from the middle would be read by an offset.
        m_resultTable->scrollToTop();
        m_resultTable->horizontalHeader()->setSortIndicator(column, order);
        if (m_tree)
            m_tree->header()->setSortIndicator(column, order);
        if (!kept.isNull())
            placeKeptRecordAfterPaint(this, kept);
        return;
    }
    // A dataset is sorted by the proxy, in memory, without reading again.
    m_sorted->sort(column, order);
    table()->horizontalHeader()->setSortIndicator(column, order);
    if (m_tree)
        m_tree->header()->setSortIndicator(column, order);
}

int DataGrid::sortColumn() const
{
    if (m_results) {
        ResultSet *rs = m_results->resultSet();
        return rs && !rs->sortField().isEmpty() ? m_results->columnOf(rs->sortField()) : -1;
    }
    return m_sorted->sortColumn();
}

void DataGrid::onHeaderClicked(int column)
{
    Qt::SortOrder current = m_sorted->sortOrder();
    if (m_results && m_results->resultSet())
        current = m_results->resultSet()->sortOrder();
    // A second click on a column sorted ascending turns it descending; any other click sorts
    // ascending. E.g. column 3 ascending, click 3: descending; click 3 again: ascending.
    const bool again = sortColumn() == column && current == Qt::AscendingOrder;
    sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::groupBy(int column)
{
    // Only Field columns group, each at most once; appending makes the order of clicks the order
    // of nesting.
    if (column < 0 || column >= gridModel()->columnCount() || m_groupColumns.contains(column)
        || gridModel()->column(column).kind != GridColumn::Field)
        return;
    m_groupColumns.append(column);
    updateGrouping();
}

void DataGrid::ungroup(int column)
{
    // Only a column that was grouped triggers a regroup.
    if (m_groupColumns.removeAll(column) > 0)
        updateGrouping();
}

void DataGrid::clearGrouping()
{
    m_groupColumns.clear();
    updateGrouping();
}

QList<int> DataGrid::groupedColumns() const
{
    return m_groupColumns;
}

void DataGrid::updateGrouping()
{
    QList<QPair<int, QString>> chips;
    // The panel shows one chip per grouped column, titled like the column.
    for (int c : std::as_const(m_groupColumns))
        chips.append({c, gridModel()->column(c).title});
    m_panel->setGroups(chips);
    const bool grouped = !m_groupColumns.isEmpty();
    if (grouped)
        ensureTree();
    if (m_results) {
        m_resultGroups->setGroupColumns(grouped ? m_groupColumns : QList<int>());
    } else {
        // No tree work at all while nothing is grouped.
        if (grouped && m_grouped->sourceModel() != m_sorted)
            m_grouped->setSourceModel(m_sorted);
        else if (!grouped && m_grouped->sourceModel())
            m_grouped->setSourceModel(nullptr);
        m_grouped->setGroupColumns(m_groupColumns);
    }
    // Ungrouped, a dataset's table not made yet is shown and laid out when it is made.
    if (QTableView *table = grouped || m_resultTable || m_table ? tableView() : nullptr) {
        m_stack->setCurrentWidget(grouped ? static_cast<QWidget *>(m_tree) : table);
        m_footer->setView(grouped ? static_cast<QAbstractItemView *>(m_tree) : table, activeHeader());
    }
    applyColumnLayout();
    // A dataset tree is opened fully; a result tree opens its groups on demand.
    if (grouped && !m_results)
        m_tree->expandAll();
    m_model->syncViews();
}

QHeaderView *DataGrid::activeHeader() const
{
    // The tree's header while grouped, otherwise the table's.
    return m_groupColumns.isEmpty() || !m_tree ? tableView()->horizontalHeader() : m_tree->header();
}

QVariant DataGrid::footerValue(int column) const
{
    return gridModel()->footerValue(column);
}

bool DataGrid::eachRow(const std::function<bool(int, const std::function<QVariant(int, bool)> &)> &f) const
{
    if (m_results) {
        ResultSet *rs = m_results->resultSet();
        // No result, or one not active: no rows, and success.
        if (!rs || !rs->isActive())
            return true;
        // One forward statement in the order shown: no row is kept after it is handed on.
        int row = 0;
        // The result set's own success value is returned, so callers can tell a failed read from
        // an empty one.
        return rs->forEachRow([&](const QVector<QVariant> &values) {
            const auto cell = [&](int c, bool text) {
                return text ? QVariant(m_results->displayText(values, row, c)) : m_results->value(values, c);
            };
            return f(row++, cell);
        });
    }
    // Dataset rows are walked in the proxy's sorted order; the callback returning false stops the
    // walk without failing it.
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        const int row = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
        const auto cell = [&](int c, bool text) {
            return text ? QVariant(m_model->displayText(row, c)) : m_model->index(row, c).data(GridTableModel::ValueRole);
        };
        if (!f(r, cell))
            break;
    }
    return true;
}

bool DataGrid::exportToXlsx(const QString &path, QString *error, const Progress &progress) const
{
    ExcelExport xls;
    QList<int> cols;
    QList<bool> asText;
    GridTableModel *model = gridModel();
    const QList<GridColumn> &columns = model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &col = columns.at(c);
        // Only visible Field columns are written; asText stays index-aligned with cols.
        if (!col.visible || col.kind != GridColumn::Field)
            continue;
        cols.append(c);
        ExcelExport::Kind kind = ExcelExport::Text;
        QString fmt;
        if (col.displayText) {
            kind = ExcelExport::Text;
        } else if (model->isYesNo(c)) {
            kind = ExcelExport::YesNo;
        } else if (model->isNumeric(c)) {
            kind = ExcelExport::Number;
            // Only a numeric display format goes to the workbook; any other leaves the number
            // unformatted.
            fmt = DisplayFormat::isNumeric(col.displayFormat) ? col.displayFormat : QString();
        }
        asText.append(kind == ExcelExport::Text);
        xls.addColumn(col.title, kind, fmt, col.width, col.band);
    }
    if (!xls.begin(path, error))
        return false;
    // Every row, in the order the grid shows them, written as it is read.
    QVariantList values;
    // The total for progress is the row count shown; tellProgress returning false cancels.
    const qint64 total = resultSet() ? resultSet()->rowCount() : m_sorted->rowCount();
    bool cancelled = false;
    const bool read = eachRow([&](int row, const std::function<QVariant(int, bool)> &cell) {
        values.clear();
        for (int i = 0; i < cols.size(); ++i)
            values.append(cell(cols.at(i), asText.at(i)));
        xls.writeRow(values);
        cancelled = !tellProgress(progress, row + 1, total);
        return !cancelled;
    });
    // A cancelled export abandons the file and reports it in Chinese, as the grid's other messages
    // are.
    if (cancelled) {
        xls.abandon();
        if (error)
            *error = u"已取消导出"_s;
        return false;
    }
    // The file is finished even when reading failed; that error then comes from the result set.
    if (!xls.finish(error))
        return false;
    if (!read) {
        if (error)
            *error = resultSet()->lastError().text().trimmed();
        return false;
    }
    return true;
}

bool DataGrid::print(QPagedPaintDevice *device, const QString &title) const
{
    GridTableModel *model = gridModel();
    const QList<GridColumn> &columns = model->columns();
    QList<int> cols;
    int totalWidth = 0;
    for (int c = 0; c < columns.size(); ++c) {
        // Check box columns are left off paper.
        if (!columns.at(c).visible || columns.at(c).kind == GridColumn::CheckBox)
            continue;
        cols.append(c);
        totalWidth += qMax(1, c < m_userWidths.size() ? m_userWidths.at(c) : 80);
    }
    QPainter p;
    if (cols.isEmpty() || !p.begin(device))
        return false;
    const QRect page = p.viewport();
    const int line = p.fontMetrics().height() + 6;
    QList<QRect> cells;
    int x = 0;
    for (int c : std::as_const(cols)) {
        // Widths are scaled to the page: 100 and 300 on an 800 px page give 200 and 600; integer
        // division may leave a few pixels at the right.
        const int w = qMax(1, c < m_userWidths.size() ? m_userWidths.at(c) : 80) * page.width() / totalWidth;
        cells.append(QRect(x, 0, w, line));
        x += w;
    }
    int y = 0;
    auto drawCells = [&](const std::function<QString(int)> &text, bool bold, bool rightAlignNumbers) {
        QFont f = p.font();
        f.setBold(bold);
        p.setFont(f);
        for (int i = 0; i < cols.size(); ++i) {
            const QRect r = cells.at(i).translated(0, y).adjusted(2, 0, -2, 0);
            const bool right = rightAlignNumbers && model->isNumeric(cols.at(i));
            p.drawText(r, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft),
                       p.fontMetrics().elidedText(text(cols.at(i)), Qt::ElideRight, r.width()));
        }
        // Each call draws one line of cells and moves y down by one line.
        y += line;
    };
    auto pageHeader = [&] {
        y = 0;
        if (!title.isEmpty()) {
            QFont f = p.font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(0, 0, page.width(), line), Qt::AlignCenter, title);
            y += line;
        }
        drawCells([&](int c) { return columns.at(c).title; }, true, false);
        p.drawLine(0, y, page.width(), y);
    };
    pageHeader();
    // The rows are drawn as they are read; a page is finished before the next row is read.
    eachRow([&](int, const std::function<QVariant(int, bool)> &cell) {
        // A row that would not fit starts a new page, headed again with the title and column
        // titles.
        if (y + line > page.height()) {
            device->newPage();
            pageHeader();
        }
        drawCells([&](int c) { return cell(c, true).toString(); }, false, true);
        return true;
    });
    bool anyFooter = false;
    for (int c : std::as_const(cols))
        anyFooter = anyFooter || columns.at(c).footer != GridColumn::NoFooter;
    // The footer line is drawn only when some printed column has a footer, on a new page if it
    // does not fit.
    if (anyFooter) {
        if (y + line > page.height()) {
            device->newPage();
            pageHeader();
        }
        p.drawLine(0, y, page.width(), y);
        drawCells([&](int c) { return model->footerText(c); }, true, true);
    }
    // The result is the painter's end; a failed read of the rows is not reported here.
    return p.end();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // With the application-wide filter installed this sees every widget's events, so keyboard
    // entry is handled first.
    if (m_keyboardEntry) {
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyPress || t == QEvent::ShortcutOverride || t == QEvent::MouseButtonDblClick)
            && watched->isWidgetType() && keyboardEntryEvent(static_cast<QWidget *>(watched), event))
            return true;
    }
    QHeaderView *header = nullptr;
    if (m_table && watched == m_table->horizontalHeader()->viewport())
        header = m_table->horizontalHeader();
    else if (m_resultTable && watched == m_resultTable->horizontalHeader()->viewport())
        header = m_resultTable->horizontalHeader();
    else if (m_tree && watched == m_tree->header()->viewport())
        header = m_tree->header();
    if (!header)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        // Not on the edge between two titles: that is a resize.
        const int section = header->logicalIndexAt(pos);
        const int edge = header->sectionViewportPosition(section) + header->sectionSize(section);
        // A press within 4 px of a section's edges is treated as a resize and can start no drag;
        // e.g. a section ending at 180 pressed at 178 gives -1.
        m_pressedSection = (me->button() == Qt::LeftButton && section >= 0 && qAbs(pos.x() - edge) > 4
                            && qAbs(pos.x() - header->sectionViewportPosition(section)) > 4)
                               ? section : -1;
        m_pressPos = pos;
        break;
    }
    case QEvent::MouseMove: {
        const auto *me = static_cast<QMouseEvent *>(event);
        // A drag starts only with the group panel visible and after the usual drag distance, so a
        // plain click still sorts.
        if (m_pressedSection < 0 || !(me->buttons() & Qt::LeftButton) || !m_panel->isVisible()
            || (me->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        const int column = m_pressedSection;
        m_pressedSection = -1;
        auto *drag = new QDrag(header);
        auto *mime = new QMimeData;
        mime->setData(GroupByPanel::columnMimeType(), m_panel->dragData(column));
        drag->setMimeData(mime);
        const int x = header->sectionViewportPosition(column);
        drag->setPixmap(header->viewport()->grab(QRect(x, 0, header->sectionSize(column), header->height())));
        drag->exec(Qt::MoveAction);
        // The drag ate the release: end the header's press without a click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), header->viewport()->mapToGlobal(QPointF(-1, -1)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &release);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressedSection = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A group chip brought back to the titles.
        auto *de = static_cast<QDragMoveEvent *>(event);
        // Accepted here so a chip can be dropped back on the titles; the drop itself leaves the
        // ungrouping to the chip's drag.
        if (de->mimeData()->hasFormat(u"application/x-shd-group-chip"_s)) {
            de->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        if (de->mimeData()->hasFormat(u"application/x-shd-group-chip"_s)) {
            de->acceptProposedAction(); // the chip's drag reports it and ungroups
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace shd
