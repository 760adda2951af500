/*
 * Serves fixed field names and in-memory rows in the order they were given or appended.
 */
#include "tablesource.h"

namespace shd::report {

TableSource::TableSource(const QStringList &fields, const QVector<QVariantList> &rows)
    : m_fields(fields)
    , m_rows(rows)
{
}

QVariant TableSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0)
        return {};
    const QVariantList &r = m_rows.at(row);
    // A row shorter than the field list reads as empty for its missing cells, as does an
    // out-of-range row.
    return field < r.size() ? r.at(field) : QVariant();
}

} // namespace shd::report
