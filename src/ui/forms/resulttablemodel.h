#pragma once

#include "gridtablemodel.h"

#include "data/resultset.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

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

    // Typing into a row (a quote's price): with a writer set, the field columns declared
    // editable (readOnly false) take typed text. The row's typed values stay pending, shown in
    // the grid, until writePendingRow() hands them to the writer — the grid does so when another
    // row becomes current. The writer may put back the values as stored (rounded, say); they
    // are shown until the result is read again.
    using RowWriter = std::function<bool(const QVariant &key, QHash<QString, QVariant> &values)>;
    void setRowWriter(RowWriter writer) { m_writer = std::move(writer); }
    bool isRowEditable() const { return bool(m_writer); }
    bool hasPendingRow() const { return !m_pending.isEmpty(); }
    QVariant pendingKey() const { return m_pendingKey; }
    /// Writes the pending row; false (and it stays pending) when the writer refuses.
    bool writePendingRow();
    /// Forgets what was typed into the pending row.
    void discardPendingRow();
    /// A column's value in a row as shown: typed, written or read.
    QVariant fieldValue(int row, int column) const;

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
    RowWriter m_writer;
    QVariant m_pendingKey;
    QHash<int, QVariant> m_pending;                 ///< column → typed value of the pending row
    QHash<QString, QHash<int, QVariant>> m_written; ///< key text → column → value written

};

} // namespace shd
