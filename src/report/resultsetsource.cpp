/*
 * Answers the report's questions from a ResultSet held through a QPointer, so a destroyed result
 * reads as no rows; a result that is not active reports zero rows and empty values.
 */
#include "resultsetsource.h"

#include "data/resultset.h"

namespace shd::report {

ResultSetSource::ResultSetSource(ResultSet *rows, int currentRow)
    : m_rows(rows)
    , m_current(qMax(0, currentRow))
{
    // A list printed before it was shown still prints its statement's rows.
    if (m_rows && !m_rows->isActive() && !m_rows->sql().isEmpty())
        m_rows->open();
}

int ResultSetSource::rowCount() const
{
    return m_rows && m_rows->isActive() ? m_rows->rowCount() : 0;
}

QStringList ResultSetSource::fieldNames() const
{
    return m_rows ? m_rows->fieldNames() : QStringList();
}

int ResultSetSource::fieldIndex(const QString &name) const
{
    return m_rows ? m_rows->fieldIndex(name) : -1;
}

QVariant ResultSetSource::value(int row, int field) const
{
    if (!m_rows || !m_rows->isActive())
        return {};
    return m_rows->value(row, field);
}

int ResultSetSource::currentRow() const
{
    const int rows = rowCount();
    // Clamped to the last row: a current row of 7 over 5 rows reads row 4; with no rows it is 0.
    return rows > 0 ? qMin(m_current, rows - 1) : 0;
}

} // namespace shd::report
