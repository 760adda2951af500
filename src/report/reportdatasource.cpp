/*
 * Finds a field by walking fieldNames() case-insensitively; the first match wins and -1 means
 * none.
 */
#include "reportdatasource.h"

namespace shd::report {

int ReportDataSource::fieldIndex(const QString &name) const
{
    const QStringList names = fieldNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace shd::report
