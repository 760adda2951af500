/*
 * Adapts a Dataset to the report engine's data-source calls, either as all of its rows or as one
 * row standing for the cursor's. The dataset is held by a QPointer, so a deleted dataset reads as
 * no rows.
 */
#include "datasetsource.h"

#include "data/dataset.h"

namespace shd::report {

DatasetSource::DatasetSource(Dataset *dataset, Mode mode)
    : m_dataset(dataset)
    , m_mode(mode)
{
    // The engine opens a closed dataset a report needs (a list printed before its first query).
    if (m_dataset && !m_dataset->isActive() && !m_dataset->sql().isEmpty())
        m_dataset->open();
}

int DatasetSource::rowCount() const
{
    if (!m_dataset || !m_dataset->isActive())
        return 0;
    if (m_mode == CurrentRecord)
        return m_dataset->currentRow() >= 0 ? 1 : 0;
    return m_dataset->recordCount();
}

QStringList DatasetSource::fieldNames() const
{
    return m_dataset ? m_dataset->fieldNames() : QStringList();
}

int DatasetSource::fieldIndex(const QString &name) const
{
    return m_dataset ? m_dataset->fieldIndex(name) : -1;
}

QVariant DatasetSource::value(int row, int field) const
{
    if (!m_dataset)
        return {};
    // In CurrentRecord mode, report row 0 is the dataset's current row and any other row is empty.
    if (m_mode == CurrentRecord)
        return row == 0 ? m_dataset->valueAt(m_dataset->currentRow(), field) : QVariant();
    return m_dataset->valueAt(row, field);
}

int DatasetSource::currentRow() const
{
    if (!m_dataset || m_mode == CurrentRecord)
        return 0;
    // With no row under the cursor (-1), the report starts from row 0.
    return qMax(0, m_dataset->currentRow());
}

} // namespace shd::report
