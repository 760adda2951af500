/*
 * Keeps one row of named values. The constructor pads the values to the field count. setValue
 * replaces a field it finds case-insensitively or appends a new one, and value answers only row 0.
 */
#include "recordsource.h"

namespace shd::report {

RecordSource::RecordSource(const QStringList &fields, const QVariantList &values)
    : m_fields(fields)
    , m_values(values)
{
    while (m_values.size() < m_fields.size())
        m_values.append(QVariant());
}

void RecordSource::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i >= 0) {
        m_values[i] = value;
        return;
    }
    m_fields.append(field);
    m_values.append(value);
}

QVariant RecordSource::value(int row, int field) const
{
    // Any row but 0, or a field index out of range, reads as a null QVariant.
    if (row != 0 || field < 0 || field >= m_values.size())
        return {};
    return m_values.at(field);
}

} // namespace shd::report
