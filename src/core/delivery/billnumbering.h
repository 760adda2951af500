#pragma once

#include "data/database.h"

#include <QDate>
#include <QString>

class QSqlQuery;

namespace shd {

/// The bill-type counters of tbilltype: internal ids and monthly bill numbers. Each value is
/// drawn by one atomic statement in its own short transaction, so two workstations or two
/// processes never draw the same value, and a drawn value is never given out again (a
/// cancelled bill or a failed save leaves a gap).
class BillNumbering
{
public:
    explicit BillNumbering(Database &db, int billTypeId = 2);

    /// The next internal bill id (finnumber + 1); 0 and lastError() when it cannot be drawn
    /// (no row for the bill type, a database error).
    qint64 drawInternalId();
    /// The next bill number for `today`, from the counter of today's month (tbillcounter): a
    /// month's count only goes up, whatever month another workstation's clock shows, and a
    /// number some note already carries is passed over. Drawn in a short transaction of its
    /// own (none may be open). Empty and lastError() on failure.
    QString drawBillNumber(const QDate &today);

    /// tag + yyyy + MM + counter padded with "0" to at least four digits, blanks trimmed.
    static QString formatNumber(const QString &tag, const QDate &date, qint64 counter);
    /// The number tag of the company record (tCompanyInfo.fXstag), trimmed; empty when unset.
    QString numberTag();

    QString lastError() const { return m_error; }
    /// The database's own error behind lastError() (its native code tells a busy database).
    DbError lastDbError() const { return m_lastDbError; }

private:
    qint64 drawMonthCounter(const QString &month);
    bool fail(const QSqlQuery &q);

    Database &m_db;
    int m_billTypeId;
    QString m_error;
    DbError m_lastDbError;
};

} // namespace shd
