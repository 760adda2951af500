/*
 * Records and reads the tsyslog audit log through a Database: the one given, or whichever is
 * current at each call. write stamps the operator from Session, or the system user when nobody is
 * signed in, and passes through writeAs to the static insert, which works on any connection. rows
 * reads the log back in id1 order. carryOver compares such a saved list with the present log and
 * appends only what is missing. write, writeAs, rows and carryOver report failures through
 * m_lastError.
 */
#include "syslog.h"

#include "data/database.h"
#include "data/session.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// USER first, then LOGNAME when USER is unset or empty; empty when neither is set.
QString systemUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user;
}

// The 0x1f control character separates the five fields, so "ab"+"c" and "a"+"bc" give different
// keys. The date takes part, so two identical rows in the same second are one key counted twice.
QString rowKey(const SysLog::Row &r)
{
    return QStringList{r.date, r.userName, r.userId, r.event, r.action}.join(QChar(0x1f));
}

} // namespace

SysLog::SysLog(Database *db)
    : m_db(db)
{
}

Database *SysLog::db() const
{
    return m_db ? m_db : Database::current();
}

QString SysLog::now()
{
    // Local time to the second; the year-first form sorts as text in time order.
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString SysLog::currentUserId()
{
    return Session::instance().operatorCode.trimmed();
}

QString SysLog::currentUserName()
{
    const Session &s = Session::instance();
    // A sign-in with a code but no name still counts as signed in, and yields an empty name.
    if (!s.operatorCode.trimmed().isEmpty() || !s.operatorName.trimmed().isEmpty())
        return s.operatorName.trimmed();
    // Nobody signed in: the command line, run by a user of the system.
    const QString user = systemUser();
    return user.isEmpty() ? u"命令行"_s : u"命令行(%1)"_s.arg(user);
}

bool SysLog::insert(QSqlDatabase connection, const Row &row, QString *error)
{
    QSqlQuery q(connection);
    q.prepare(u"insert into tsyslog (Log_Date, User_name, User_id, up_name, obj_name) values (?, ?, ?, ?, ?)"_s);
    q.addBindValue(row.date);
    q.addBindValue(row.userName);
    q.addBindValue(row.userId);
    q.addBindValue(row.event);
    q.addBindValue(row.action);
    // Exactly one row must be affected. When the statement ran without a driver error but the
    // count differs, the fallback text is the error.
    if (!q.exec() || q.numRowsAffected() != 1) {
        if (error)
            *error = q.lastError().isValid() ? q.lastError().text() : u"日志没有写入"_s;
        return false;
    }
    return true;
}

bool SysLog::write(const QString &event, const QString &action)
{
    return writeAs(currentUserId(), currentUserName(), event, action);
}

bool SysLog::writeAs(const QString &userId, const QString &userName, const QString &event, const QString &action)
{
    m_lastError.clear();
    Database *d = db();
    if (!d || !d->isOpen()) {
        m_lastError = u"数据库未打开"_s;
        return false;
    }
    // Only the operator's code and name are trimmed; event and action are stored as given.
    return insert(d->connection(), Row{now(), userName.trimmed(), userId.trimmed(), event, action}, &m_lastError);
}

QList<SysLog::Row> SysLog::rows()
{
    m_lastError.clear();
    QList<Row> out;
    Database *d = db();
    // A closed database yields an empty list and leaves lastError empty.
    if (!d || !d->isOpen())
        return out;
    QSqlQuery q(d->connection());
    q.setForwardOnly(true);
    if (!q.exec(u"select Log_Date, User_name, User_id, up_name, obj_name from tsyslog order by id1"_s)) {
        m_lastError = q.lastError().text();
        return out;
    }
    const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    while (q.next())
        out.append(Row{text(0), text(1), text(2), text(3), text(4)});
    return out;
}

bool SysLog::carryOver(const QList<Row> &earlier)
{
    const QList<Row> present = rows();
    if (!m_lastError.isEmpty())
        return false;
    // Counting per key makes this a multiset comparison. With A once in the log and A twice plus B
    // in earlier, the first A is matched, and the second A and then B are appended, in earlier's
    // order.
    QHash<QString, int> have;
    for (const Row &r : present)
        ++have[rowKey(r)];
    QList<Row> missing;
    for (const Row &r : earlier) {
        int &n = have[rowKey(r)];
        if (n > 0)
            --n;
        else
            missing.append(r);
    }
    if (missing.isEmpty())
        return true;
    Database &d = *db();
    // All or nothing: a half carried log would be carried again, twice, by the next try.
    Transaction tx(d);
    if (!tx.isValid()) {
        m_lastError = d.lastError().text();
        return false;
    }
    for (const Row &r : missing) {
        if (!insert(d.connection(), r, &m_lastError))
            return false;
    }
    if (!tx.commit()) {
        m_lastError = d.lastError().text();
        return false;
    }
    return true;
}

} // namespace shd
