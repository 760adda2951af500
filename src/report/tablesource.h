#pragma once

#include "reportdatasource.h"

#include <QVector>

namespace shd::report {

/// Rows held in memory (the annual summaries' month table, a test's rows).
class TableSource : public ReportDataSource
{
public:
    explicit TableSource(const QStringList &fields, const QVector<QVariantList> &rows = {});
    void appendRow(const QVariantList &row) { m_rows.append(row); }
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    QVector<QVariantList> m_rows;
};

} // namespace shd::report
