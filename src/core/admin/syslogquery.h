#pragma once

#include "data/database.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace shd {

/// The statement of the system log window: a prefix match on the operator code and an
/// inclusive range of days, every value bound.
struct SysLogQuery
{
    QString sql;
    QVariantList params;

    /// operatorCode empty lists every operator.
    static SysLogQuery build(const QString &operatorCode, const QDate &from, const QDate &to);
    /// Empties the log; false and *error when the database refuses.
    static bool clear(Database &db, DbError *error);
};

} // namespace shd
