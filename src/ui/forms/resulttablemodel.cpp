/*
 * Shows a ResultSet through declared GridColumns: field columns map to result fields by name, plus
 * a check-box column and a row-number column. Footers come from the result's aggregates, which
 * applyAggregates builds from the columns' footer kinds. With a RowWriter set, typed values go
 * into one pending row at a time, keyed by the result's key field. writePendingRow() hands that
 * row to the writer and keeps what it put back in m_written until the next reset. Checks, pending
 * values and written values are all looked up by the key's text, not by row number.
 */
#include "resulttablemodel.h"

#include "data/displayformat.h"

#include "data/resultset.h"

using namespace Qt::StringLiterals;

namespace shd {

ResultTableModel::ResultTableModel(QObject *parent)
    : GridTableModel(parent)
{
}

void ResultTableModel::setResultSet(ResultSet *rs)
{
    // Stops resets from the old result reaching this model.
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    // Checks are keys of the old result, so they are dropped with it.
    clearChecks();
    if (rs) {
        // Each re-run or re-sort of the result resets the model, clearing pending and written
        // values.
        connect(rs, &ResultSet::reset, this, &ResultTableModel::reset);
        applyAggregates();
    }
    reset();
}

void ResultTableModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    applyAggregates();
    reset();
}

void ResultTableModel::applyAggregates()
{
    // Stays empty without a result, so aggregateOf gives -1 for every column.
    m_aggregateOf.clear();
    if (!m_rs)
        return;
    QList<ResultSet::Aggregate> aggs;
    for (const GridColumn &c : std::as_const(m_columns)) {
        // Only field columns with a footer get an aggregate; the others map to -1. Any footer
        // other than a sum is a count.
        if (c.kind != GridColumn::Field || c.footer == GridColumn::NoFooter) {
            m_aggregateOf.append(-1);
            continue;
        }
        m_aggregateOf.append(int(aggs.size()));
        ResultSet::Aggregate a;
        a.kind = c.footer == GridColumn::FooterSum ? ResultSet::Aggregate::Sum : ResultSet::Aggregate::Count;
        a.field = c.field;
        // The scale comes from the format's decimals, at least 2, or 2 when the format gives none.
        // The field's own scale wins when known: a format with 4 decimals gives 4, one with 0
        // gives 2, and a field of scale 3 gives 3.
        const int decimals = DisplayFormat::decimals(c.displayFormat);
        a.scale = decimals >= 0 ? qMax(decimals, 2) : 2;
        const int f = m_rs->fieldIndex(c.field);
        if (f >= 0 && m_rs->field(f).scale >= 0)
            a.scale = m_rs->field(f).scale;
        aggs.append(a);
    }
    const auto same = [](const QList<ResultSet::Aggregate> &a, const QList<ResultSet::Aggregate> &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (a.at(i).kind != b.at(i).kind || a.at(i).field != b.at(i).field || a.at(i).scale != b.at(i).scale)
                return false;
        }
        return true;
    };
    // Unchanged aggregates leave the result as it is, so setting the same columns again does not
    // re-run the statement.
    if (same(aggs, m_rs->aggregates()))
        return;
    m_rs->setAggregates(aggs);
    // Columns declared after the result was opened: the footers need the aggregate statement.
    if (m_rs->isActive() && !aggs.isEmpty())
        m_rs->refresh();
}

void ResultTableModel::mapFields()
{
    m_fieldIndex.clear();
    // Field indexes are known only for an open result. Before that every column maps to -1 until
    // the next reset.
    for (const GridColumn &c : std::as_const(m_columns))
        m_fieldIndex.append(c.kind == GridColumn::Field && m_rs && m_rs->isActive() ? m_rs->fieldIndex(c.field) : -1);
}

void ResultTableModel::reset()
{
    beginResetModel();
    // Read again: written values come from the statement now. A pending row is the window's
    // to write before it re-runs the statement.
    m_written.clear();
    m_pending.clear();
    m_pendingKey = QVariant();
    m_rows = (m_rs && m_rs->isActive()) ? m_rs->rowCount() : 0;
    mapFields();
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool ResultTableModel::isYesNo(int column) const
{
    const int f = fieldOf(column);
    return f >= 0 && m_rs && m_rs->field(f).isBool;
}

bool ResultTableModel::isNumeric(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    const GridColumn &c = m_columns.at(column);
    // Row numbers and any column shown as a sum right-align. A column with its own display text is
    // taken as text unless its format is numeric.
    if (c.kind == GridColumn::RowNumber)
        return true;
    if (c.kind != GridColumn::Field)
        return false;
    if (DisplayFormat::isNumeric(c.displayFormat) || c.footer == GridColumn::FooterSum)
        return true;
    if (c.displayText)
        return false;
    const int f = fieldOf(column);
    return f >= 0 && m_rs && m_rs->field(f).isNumeric;
}

int ResultTableModel::sumScale(int column) const
{
    // The field's own scale comes first, then the format's decimals with a floor of 2, as in
    // applyAggregates.
    const int f = fieldOf(column);
    if (f >= 0 && m_rs && m_rs->field(f).scale >= 0)
        return m_rs->field(f).scale;
    const int d = DisplayFormat::decimals(m_columns.value(column).displayFormat);
    return d >= 0 ? qMax(d, 2) : 2;
}

QVariant ResultTableModel::footerValue(int column) const
{
    const int a = m_aggregateOf.value(column, -1);
    // Null when the column has no footer or the result is not open.
    if (a < 0 || !m_rs || !m_rs->isActive())
        return {};
    return m_rs->aggregate(a);
}

QVariant ResultTableModel::value(const QVector<QVariant> &values, int column) const
{
    const int f = fieldOf(column);
    return f >= 0 ? values.value(f) : QVariant();
}

QString ResultTableModel::displayText(const QVector<QVariant> &values, int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(column);
    switch (c.kind) {
    case GridColumn::RowNumber:
        // The row number counts from 1, so row 0 shows "1".
        return QString::number(row + 1);
    case GridColumn::CheckBox:
        return {};
    case GridColumn::Field:
        break;
    }
    const QVariant v = value(values, column);
    if (c.displayText)
        return c.displayText(v);
    return DisplayFormat::format(v, c.displayFormat);
}

QString ResultTableModel::displayText(int row, int column) const
{
    if (!m_rs || column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(column);
    // Non-field columns need only the row, so an empty value list is enough.
    if (c.kind != GridColumn::Field)
        return displayText(QVector<QVariant>(), row, column);
    const QVariant v = fieldValue(row, column);
    if (c.displayText)
        return c.displayText(v);
    return DisplayFormat::format(v, c.displayFormat);
}

QVariant ResultTableModel::fieldValue(int row, int column) const
{
    if (!m_rs)
        return {};
    // Only with a writer and a key field. The pending typed value comes first, then a value the
    // writer stored, and then the result's own value.
    if (m_writer && (!m_pending.isEmpty() || !m_written.isEmpty()) && !m_rs->keyField().isEmpty()) {
        const QVariant key = m_rs->value(row, m_rs->keyField());
        if (!m_pending.isEmpty() && key.toString() == m_pendingKey.toString() && m_pending.contains(column))
            return m_pending.value(column);
        const auto written = m_written.constFind(key.toString());
        if (written != m_written.constEnd() && written->contains(column))
            return written->value(column);
    }
    return m_rs->value(row, fieldOf(column));
}

bool ResultTableModel::writePendingRow()
{
    if (m_pending.isEmpty())
        return true;
    QHash<QString, QVariant> values;
    // The writer receives the values by field name. It may change them in place to give back what
    // it stored.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        values.insert(m_columns.at(it.key()).field, it.value());
    // On refusal, m_pending is kept, so the row stays pending and shown as typed.
    if (!m_writer(m_pendingKey, values))
        return false;
    auto &written = m_written[m_pendingKey.toString()];
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        written.insert(it.key(), values.value(m_columns.at(it.key()).field, it.value()));
    m_pending.clear();
    m_pendingKey = QVariant();
    return true;
}

void ResultTableModel::discardPendingRow()
{
    if (m_pending.isEmpty())
        return;
    // Found before the pending row is cleared, so that row can be repainted with its stored
    // values.
    const int row = m_rs ? m_rs->rowOfKey(m_pendingKey) : -1;
    m_pending.clear();
    m_pendingKey = QVariant();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rs || index.row() >= m_rows)
        return {};
    const int col = index.column();
    const GridColumn &c = m_columns.at(col);
    // Check-box cells carry only a check state, read from the keys that were checked.
    if (c.kind == GridColumn::CheckBox) {
        if (role == Qt::CheckStateRole)
            return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (c.kind == GridColumn::RowNumber) {
        if (role == Qt::DisplayRole || role == ValueRole || role == SortRole)
            return index.row() + 1;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        // Yes/no columns show as a check box, with no text.
        if (isYesNo(col) && !c.displayText)
            return {};
        return displayText(index.row(), col);
    }
    case Qt::EditRole:
        // Typed as text (a plain line editor), in the column's own display form.
        if (m_writer && !c.readOnly)
            return displayText(index.row(), col);
        return fieldValue(index.row(), col);
    case ValueRole:
    case SortRole:
        return fieldValue(index.row(), col);
    case Qt::CheckStateRole:
        if (isYesNo(col) && !c.displayText) {
            // Reads the result's stored value directly, not a pending or written one.
            const QVariant v = m_rs->value(index.row(), fieldOf(col));
            return (!v.isNull() && v.toInt() != 0) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(isNumeric(col) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                  : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns.at(section).title;
        return {};
    }
    // Rows get blank vertical headers rather than numbers.
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &c = m_columns.at(index.column());
    if (c.kind == GridColumn::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    // Typing needs a writer, an editable field column and a key field to find the row again.
    if (m_writer && c.kind == GridColumn::Field && !c.readOnly && m_rs && !m_rs->keyField().isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ResultTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable)) {
        const QVariant key = m_rs->value(index.row(), m_rs->keyField());
        // Typing into another row first writes the one still pending.
        if (!m_pending.isEmpty() && key.toString() != m_pendingKey.toString() && !writePendingRow())
            return false;
        // The editor starts from the display text, so retyping "12.50" into a cell showing "12.50"
        // leaves nothing pending.
        if (value.toString() == displayText(index.row(), index.column()))
            return true; // nothing changed
        m_pendingKey = key;
        // The typed text is kept as given; the writer gets it as it is when the row is written.
        m_pending.insert(index.column(), value);
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }
    if (!index.isValid() || role != Qt::CheckStateRole || m_columns.at(index.column()).kind != GridColumn::CheckBox)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

bool ResultTableModel::isChecked(int row) const
{
    if (!m_rs || m_checked.isEmpty())
        return false;
    // A row whose key is null never shows as checked.
    const QVariant key = m_rs->value(row, m_rs->keyField());
    return !key.isNull() && m_checked.contains(key.toString());
}

void ResultTableModel::setChecked(int row, bool on)
{
    if (!m_rs || m_rs->keyField().isEmpty())
        return;
    const QVariant key = m_rs->value(row, m_rs->keyField());
    // Does nothing when the key is null or the check does not change, so m_checkedKeys holds each
    // key at most once.
    if (key.isNull() || m_checked.contains(key.toString()) == on)
        return;
    if (on) {
        m_checked.insert(key.toString());
        // Kept in the order the rows were checked, with the key's own type, for checkedKeys().
        m_checkedKeys.append(key);
    } else {
        m_checked.remove(key.toString());
        m_checkedKeys.removeIf([&](const QVariant &k) { return k.toString() == key.toString(); });
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).kind == GridColumn::CheckBox)
            Q_EMIT dataChanged(index(row, c), index(row, c), {Qt::CheckStateRole});
    }
}

QVariantList ResultTableModel::checkedKeys() const
{
    return m_checkedKeys;
}

void ResultTableModel::clearChecks()
{
    m_checked.clear();
    m_checkedKeys.clear();
    // Repaints every row's check state, over the row count the model had last.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {Qt::CheckStateRole});
}

} // namespace shd
