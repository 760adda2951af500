#pragma once

#include <QStringList>
#include <QVariant>

namespace shd::report {

/// Rows a template reads by field name. A master-data band prints once per row; anywhere else a
/// field reads the source's current row.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    /// Case-insensitive; -1 when there is no such field.
    virtual int fieldIndex(const QString &name) const;
    virtual QVariant value(int row, int field) const = 0;
    /// The row read outside the source's own data band.
    virtual int currentRow() const { return 0; }
};

} // namespace shd::report
