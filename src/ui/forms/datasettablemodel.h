#pragma once

#include "gridtablemodel.h"

#include "data/dataset.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAbstractItemView;

namespace shd {



/// A Dataset as a table of declared columns, for grids and find lists. The rows are the
/// dataset's rows in its order; views attached with followCurrent() keep their current row and
/// the dataset's current record the same, both ways, through any proxy models in between.
class DatasetTableModel : public GridTableModel
{
    Q_OBJECT
public:
    explicit DatasetTableModel(QObject *parent = nullptr);

    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_dataset; }
    void setColumns(const QList<GridColumn> &columns) override;

    /// Cells accept typing (in columns not declared read-only). Off by default.
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    /// Typing into a cell puts the dataset into edit state first. Off by default: only the
    /// window's actions start edits.
    void setAutoEdit(bool on) { m_autoEdit = on; }

    /// The cell's text as the grid shows it.
    QString displayText(int row, int column) const override;
    /// Footer value of a column over all rows, worked out once after each change of the rows.
    QVariant footerValue(int column) const override;
    /// The same over some rows only (a group).
    QVariant footerValue(int column, const QList<int> &rows) const;
    int sumScale(int column) const override;
    bool isNumeric(int column) const override;
    bool isYesNo(int column) const override;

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
    mutable QHash<int, QVariant> m_footers; ///< footer values until the rows change
    QList<int> m_fieldIndex;  ///< dataset field of each column, -1 when unknown
    QList<QPointer<QAbstractItemView>> m_views;
    int m_rows = 0;           ///< the count the views were told about
    bool m_editable = false;
    bool m_autoEdit = false;
    bool m_syncing = false;
};

} // namespace shd
