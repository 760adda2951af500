#pragma once

#include "gridtablemodel.h"

#include "data/resultset.h"

#include <QPointer>
#include <QSet>

namespace shd {



/// A ResultSet as a table of declared columns, read page by page as the view asks for rows.
/// Footers are the result's aggregates (one statement at open), never a walk over the rows.
/// Besides field columns it shows a check-box column (the checks are kept by the rows' keys)
/// and a row-number column.
class ResultTableModel : public GridTableModel
{
    Q_OBJECT
public:
    explicit ResultTableModel(QObject *parent = nullptr);

    /// The result whose rows are shown; its footers follow the declared columns.
    void setResultSet(ResultSet *rs);
    ResultSet *resultSet() const { return m_rs; }
    void setColumns(const QList<GridColumn> &columns) override;

    QString displayText(int row, int column) const override;
    /// The text of a column for a row already read (an export walking the rows).
    QString displayText(const QVector<QVariant> &values, int row, int column) const;
    /// The stored value of a column in a row already read; null for the extra columns.
    QVariant value(const QVector<QVariant> &values, int column) const;
    bool isNumeric(int column) const override;
    bool isYesNo(int column) const override;
    QVariant footerValue(int column) const override;
    int sumScale(int column) const override;
    /// The result's field behind a column, -1 for the check-box and row-number columns.
    int fieldOf(int column) const { return m_fieldIndex.value(column, -1); }
    /// The result's aggregate behind a column's footer, -1 when it has none.
    int aggregateOf(int column) const { return m_aggregateOf.value(column, -1); }

    // The check-box column: checks are kept by key, so they survive sorting and paging.
    bool isChecked(int row) const;
    void setChecked(int row, bool on);
    QVariantList checkedKeys() const;
    void clearChecks();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void reset();
    void mapFields();
    void applyAggregates();

    QPointer<ResultSet> m_rs;
    QList<int> m_fieldIndex;     ///< result field of each column, -1 when none
    QList<int> m_aggregateOf;    ///< the result's aggregate of each column, -1 when none
    QSet<QString> m_checked;     ///< keys (as text) of the checked rows
    QVariantList m_checkedKeys;
    int m_rows = 0;
};

} // namespace shd
