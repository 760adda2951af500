#pragma once

#include "reportdatasource.h"

namespace shd::report {

/// One record of named values (the company record, a note header).
class RecordSource : public ReportDataSource
{
public:
    RecordSource() = default;
    /// Field order as given.
    RecordSource(const QStringList &fields, const QVariantList &values);
    void setValue(const QString &field, const QVariant &value);
    int rowCount() const override { return 1; }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    QVariantList m_values;
};

} // namespace shd::report
