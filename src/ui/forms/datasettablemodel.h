#pragma once

#include "gridcolumn.h"

#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QAbstractItemView;

namespace shd {



/// A Dataset as a table of declared columns, for grids and find lists. The rows are the
/// dataset's rows in its order; views attached with followCurrent() keep their current row and
/// the dataset's current record the same, both ways, through any proxy models in between.
class DatasetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1, ///< the value in a form that sorts right (numbers as numbers)
        ValueRole,                   ///< the stored value
    };

    explicit DatasetTableModel(QObject *parent = nullptr);

    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_dataset; }
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int c) const { return m_columns.at(c); }
    int columnOf(const QString &field) const;

    /// Cells accept typing (in columns not declared read-only). Off by default.
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    /// Typing into a cell puts the dataset into edit state first. Off by default: only the
    /// window's actions start edits.
    void setAutoEdit(bool on) { m_autoEdit = on; }

    /// The cell's text as the grid shows it.
    QString displayText(int row, int column) const;
    /// Footer value of a column over all rows: an exact sum, or the number of rows.
    QVariant footerValue(int column) const;
    /// The same over some rows only (a group).
    QVariant footerValue(int column, const QList<int> &rows) const;
    /// footerValue() as text, through the column's display format.
    QString footerText(int column) const;
    QString formatFooter(int column, const QVariant &value) const;
    /// Places a column's values are summed to exactly.
    int sumScale(int column) const;
    /// Whether a column holds numbers (sorted, aligned and exported as numbers).
    bool isNumeric(int column) const;
    bool isYesNo(int column) const;

    /// Keeps view's current row and the dataset's current record together (call once per view,
    /// after its model is set).
    void followCurrent(QAbstractItemView *view);
    /// Puts every followed view on the dataset's current record.
    void syncViews();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void reset();
    void onViewCurrentChanged(QAbstractItemView *view, const QModelIndex &current);
    QModelIndex toSource(QModelIndex index) const;
    QModelIndex fromSource(QAbstractItemView *view, const QModelIndex &source) const;

    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex;  ///< dataset field of each column, -1 when unknown
    QList<QPointer<QAbstractItemView>> m_views;
    int m_rows = 0;           ///< the count the views were told about
    bool m_editable = false;
    bool m_autoEdit = false;
    bool m_syncing = false;
};

} // namespace shd
