#pragma once

#include "gridcolumn.h"

#include "data/progress.h"

#include <QHash>
#include <QPointer>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractItemDelegate;
class QHeaderView;
class QPagedPaintDevice;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace shd {

class Dataset;
class DatasetTableModel;
class FrozenColumns;
class GridFooter;
class GridTableModel;
class GroupByPanel;
class GroupedRowsModel;
class ResultGroupModel;
class ResultSet;
class ResultTableModel;

/// The grid of the list windows and detail pages, with declared columns, whole-row selection,
/// click-to-sort (the current record stays the current record), a group-by panel above the
/// columns (drag a title onto it to group, drag the chip off to ungroup: a tree of groups with
/// row counts and sub-totals), a footer row with exact sums and counts, and an export of all
/// rows of the visible columns to .xlsx.
///
/// Two kinds of rows: an editing Dataset (setDataset: the rows in memory, sorted and grouped
/// here), or a read-only ResultSet (setResultSet: the lists and reports of any size; rows are
/// read page by page as they are shown, sorting and grouping are statements, footers come from
/// one aggregate statement, groups are read when opened, exports and printing stream the rows).
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset *ds);
    Dataset *dataset() const;
    /// Shows a read-only result instead of a dataset (call before setColumns).
    void setResultSet(ResultSet *rs);
    ResultSet *resultSet() const;
    /// The model of the table shown (dataset or result).
    GridTableModel *gridModel() const;
    /// The result's table model (null when the grid shows a dataset).
    ResultTableModel *resultModel() const { return m_results; }

    /// With a result: the current row of the table (-1 when none, or on a group row), the
    /// values of the current record (in the plain table or in an opened group).
    int currentRow() const;
    void setCurrentRow(int row);
    QVariant currentValue(const QString &field) const;
    /// With a result: makes the row holding this key current and shows it — in the plain table,
    /// or, when grouped, in its group, opened with the groups around it. False when the record
    /// is not in the result (nothing is current then).
    bool selectKey(const QVariant &key);
    /// Columns that stay in place while the others scroll sideways (0: none).
    void setFrozenColumns(int count);
    int frozenColumns() const;
    /// Keys of the rows ticked in a check-box column.
    QVariantList checkedKeys() const;
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    int columnOf(const QString &field) const;

    DatasetTableModel *model() const { return m_model; }
    /// The plain table shown while nothing is grouped.
    QTableView *tableView() const;
    /// The delegate of a column of the dataset's table (the table may be made later).
    void setColumnDelegate(int column, QAbstractItemDelegate *delegate);
    /// The view used while the rows are grouped; made the first time the rows are grouped.
    QTreeView *groupView() const { return m_tree; }
    GroupedRowsModel *groupModel() const { return m_grouped; }
    ResultGroupModel *resultGroupModel() const { return m_resultGroups; }
    GroupByPanel *groupPanel() const { return m_panel; }
    GridFooter *footer() const { return m_footer; }

    void setGroupPanelVisible(bool on);
    void setFooterVisible(bool on);
    /// Cells accept typing in columns not declared read-only (off: whole rows only).
    void setEditable(bool on);
    bool isEditable() const;
    /// With a result: cells of the columns declared editable take typing, and a row's typed
    /// values are handed to `writer` when another row becomes current (a refusal keeps the row
    /// current and pending; the writer tells the user why). See ResultTableModel::setRowWriter.
    void setRowWriter(std::function<bool(const QVariant &key, QHash<QString, QVariant> &values)> writer);
    /// Writes the open cell editor and the pending row of a result; false when the write is refused.
    bool postPendingRow();
    /// A grid that is typed into from the keyboard: Enter on a cell, or in its open editor,
    /// writes the cell and moves on — to the column `nextColumnOnEnter` names, by default the
    /// next column that takes typing; at the end of a row to the start of the next row, and
    /// after the last row newLineRequested. Insert asks for a new line and Ctrl+Del for
    /// deleting the current one (before the window's own shortcuts); a single click opens a
    /// cell that takes typing. On while the grid is editable.
    void setKeyboardEntry(bool on);
    /// The column Enter moves to from (row, column) in the same row, or -1 for the start of the
    /// next row; column -1 asks for the start of `row`. Rows and columns of the model.
    std::function<int(int row, int column)> nextColumnOnEnter;
    /// Writes what is typed in an open cell editor to the dataset and closes the editor. The
    /// windows call it before their actions: a toolbar button takes no focus, so the editor
    /// would otherwise keep what was typed.
    void commitEdit();

    void sortByColumn(int column, Qt::SortOrder order);
    int sortColumn() const;

    void groupBy(int column);
    void ungroup(int column);
    void clearGrouping();
    QList<int> groupedColumns() const;
    bool isGrouped() const { return !groupedColumns().isEmpty(); }

    /// Footer value of a column (exact sum or count) over all rows.
    QVariant footerValue(int column) const;

    /// Writes every row (in the order shown, not only the selected ones) of the visible columns.
    /// `progress` is told the rows written; stopped by it, nothing is written at the path.
    bool exportToXlsx(const QString &path, QString *error = nullptr, const Progress &progress = {}) const;
    /// Prints every row (titles on every page, the footers at the end), reading a result's rows
    /// as the pages are drawn.
    bool print(QPagedPaintDevice *device, const QString &title = {}) const;

Q_SIGNALS:
    /// A data row was double-clicked (or Enter pressed on it).
    void rowActivated();
    /// With keyboard entry: Enter was pressed on this cell, after its editor was written.
    void enterPressed(int row, int column);
    /// With keyboard entry: Enter after the last cell of the last row, or Insert.
    void newLineRequested();
    /// With keyboard entry: Ctrl+Del.
    void deleteLineRequested();
    /// With keyboard entry: a cell, or its open editor, was double-clicked.
    void cellDoubleClicked(int row, int column);
    /// With a result: another row became the current one.
    void currentRowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Gives the dataset's fields the columns' titles as their names in messages.
    void labelFields();
    void applyColumnLayout();
    /// Keyboard entry's handling of a key or a double click inside the table; true when taken.
    bool keyboardEntryEvent(QWidget *target, QEvent *event);
    void moveOnEnter();
    int defaultNextColumn(int row, int column) const;
    void updateGrouping();
    void onHeaderClicked(int column);
    QHeaderView *activeHeader() const;
    /// Visual index of the first column the tree shows.
    int firstTreeColumn() const;
    void ensureTree();
    void watchHeader(QHeaderView *header);
    void ensureResultTable();
    /// The dataset's table, made on first use.
    QTableView *table() const;
    /// Keyboard entry: a click on an editable cell of the dataset's table opens its editor.
    void enterOnClick();
    void applyEditable();
    int rowHeight() const;
    int rowHeaderWidth() const;
    void onResultReset();
    /// The value paths of the groups open in the tree, outermost first.
    QList<QVariantList> openGroups() const;
    /// The rows to export or print, in the order shown: each as its cells' values or texts.
    bool eachRow(const std::function<bool(int row, const std::function<QVariant(int column, bool text)> &cell)> &f) const;

    DatasetTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    GroupedRowsModel *m_grouped;
    ResultTableModel *m_results = nullptr;
    ResultGroupModel *m_resultGroups = nullptr;
    GroupByPanel *m_panel;
    QStackedWidget *m_stack;
    QTableView *m_table = nullptr;
    QTableView *m_resultTable = nullptr;
    FrozenColumns *m_frozen = nullptr;
    int m_frozenCount = 0;
    QTreeView *m_tree = nullptr;
    GridFooter *m_footer;
    QList<int> m_groupColumns;
    QList<int> m_userWidths;
    QStringList m_bands; ///< the columns' bands, for a table made later
    QHash<int, QPointer<QAbstractItemDelegate>> m_columnDelegates;
    bool m_editableSet = false;
    int m_pressedSection = -1;
    QPoint m_pressPos;
    bool m_applyingLayout = false;
    bool m_keyboardEntry = false;
};

} // namespace shd
