/*
 * Builds the bound statement that the system log window runs, and empties the log.
 */
#include "syslogquery.h"

#include "data/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

SysLogQuery SysLogQuery::build(const QString &operatorCode, const QDate &from, const QDate &to)
{
    SysLogQuery q;
    // Placeholders bind in order: the code prefix, then the first and last day as yyyy-MM-dd text
    // compared with log_date's date text, both ends included.
    q.sql = u"select * from tsyslog where %1 and %2>=? and %2<=? order by id1"_s.arg(
        SqlDialect::prefixLike(u"user_id"_s), SqlDialect::dateText(u"log_date"_s));
    q.params = {SqlDialect::prefixValue(operatorCode), from.toString(u"yyyy-MM-dd"_s), to.toString(u"yyyy-MM-dd"_s)};
    return q;
}

bool SysLogQuery::clear(Database &db, DbError *error)
{
    QSqlQuery q(db.connection());
    if (q.exec(u"delete from tsyslog"_s))
        return true;
    *error = DbError::fromSql(q.lastError());
    return false;
}

} // namespace shd
