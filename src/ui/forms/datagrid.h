#pragma once

#include "gridcolumn.h"

#include <QList>
#include <QWidget>

class QHeaderView;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace shd {

class Dataset;
class DatasetTableModel;
class GridFooter;
class GroupByPanel;
class GroupedRowsModel;

/// The grid of the list windows and detail pages: a table over a Dataset with declared columns,
/// whole-row selection, click-to-sort (the current record stays the current record), a group-by
/// panel above the columns (drag a title onto it to group, drag the chip off to ungroup: a tree
/// of groups with row counts and sub-totals), a footer row with exact sums and counts, and an
/// export of all rows of the visible columns to .xlsx.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset *ds);
    Dataset *dataset() const;
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    int columnOf(const QString &field) const;

    DatasetTableModel *model() const { return m_model; }
    QTableView *tableView() const { return m_table; }
    /// The view used while the rows are grouped.
    QTreeView *groupView() const { return m_tree; }
    GroupedRowsModel *groupModel() const { return m_grouped; }
    GroupByPanel *groupPanel() const { return m_panel; }
    GridFooter *footer() const { return m_footer; }

    void setGroupPanelVisible(bool on);
    void setFooterVisible(bool on);
    /// Cells accept typing in columns not declared read-only (off: whole rows only).
    void setEditable(bool on);
    bool isEditable() const;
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
    bool exportToXlsx(const QString &path, QString *error = nullptr) const;

Q_SIGNALS:
    /// A data row was double-clicked (or Enter pressed on it).
    void rowActivated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumnLayout();
    void updateGrouping();
    void onHeaderClicked(int column);
    QHeaderView *activeHeader() const;
    /// Visual index of the first column the tree shows.
    int firstTreeColumn() const;

    DatasetTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    GroupedRowsModel *m_grouped;
    GroupByPanel *m_panel;
    QStackedWidget *m_stack;
    QTableView *m_table;
    QTreeView *m_tree;
    GridFooter *m_footer;
    QList<int> m_groupColumns;
    QList<int> m_userWidths;
    int m_pressedSection = -1;
    QPoint m_pressPos;
    bool m_applyingLayout = false;
};

} // namespace shd
