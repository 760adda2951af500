#include "operatoradmin.h"

#include "admin/passwordhash.h"
#include "data/sqldialect.h"
#include "data/textrules.h"
#include "data/transaction.h"

#include <QObject>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

QString OperatorAdmin::managerFunction()
{
    return u"操作员管理及授权"_s;
}

OperatorAdmin::OperatorAdmin(Database *db)
    : m_db(db)
{
}

Database *OperatorAdmin::db() const
{
    return m_db ? m_db : Database::current();
}

QList<MenuFunction> OperatorAdmin::catalogue()
{
    m_lastError = {};
    QList<MenuFunction> groups;
    QSqlQuery q(db()->connection());
    if (!q.exec(u"select ID, OBJECTCAPTION, objectname from TMENUOBJECT where %1='0' order by TAG"_s.arg(
            SqlDialect::trimmed(u"PARENT_ID"_s)))) {
        m_lastError = DbError::fromSql(q.lastError());
        return {};
    }
    QList<qint64> ids;
    while (q.next()) {
        ids.append(q.value(0).toLongLong());
        groups.append({q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), {}});
    }
    QSqlQuery c(db()->connection());
    c.prepare(u"select OBJECTCAPTION, objectname from TMENUOBJECT where %1=? order by TAG"_s.arg(
        SqlDialect::trimmed(u"PARENT_ID"_s)));
    for (int i = 0; i < groups.size(); ++i) {
        c.addBindValue(QString::number(ids.at(i)));
        if (!c.exec()) {
            m_lastError = DbError::fromSql(c.lastError());
            return {};
        }
        while (c.next())
            groups[i].children.append({c.value(0).toString().trimmed(), c.value(1).toString().trimmed(), {}});
    }
    return groups;
}

QSet<QString> OperatorAdmin::rightsOf(const QString &code)
{
    m_lastError = {};
    QSet<QString> rights;
    QSqlQuery q(db()->connection());
    q.prepare(u"select ffunctionname from tuseraction where %1=?"_s.arg(SqlDialect::trimmed(u"fuserid"_s)));
    q.addBindValue(code.trimmed());
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return {};
    }
    while (q.next())
        rights.insert(q.value(0).toString().trimmed());
    return rights;
}

QSet<QString> OperatorAdmin::managers()
{
    QSet<QString> codes;
    QSqlQuery q(db()->connection());
    q.prepare(u"select distinct %1 from tuser u where exists (select 1 from tuseraction a where %2=%1 and %3=?)"_s.arg(
        SqlDialect::trimmed(u"u.fcode"_s), SqlDialect::trimmed(u"a.fuserid"_s), SqlDialect::trimmed(u"a.ffunctionname"_s)));
    q.addBindValue(managerFunction());
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return {};
    }
    while (q.next())
        codes.insert(q.value(0).toString());
    return codes;
}

QString OperatorAdmin::lockOutMessage() const
{
    return QObject::tr("至少要保留一个有“%1”权限的操作员!").arg(managerFunction());
}

bool OperatorAdmin::saveRights(const QString &code, const QStringList &functions, QString *error)
{
    m_lastError = {};
    const QString who = code.trimmed();
    if (who.isEmpty()) {
        *error = QObject::tr("请先选择操作员!");
        return false;
    }
    QSet<QString> after = managers();
    if (m_lastError.isValid()) {
        *error = m_lastError.text();
        return false;
    }
    after.remove(who);
    bool keepsManager = false;
    for (const QString &f : functions)
        keepsManager = keepsManager || f.trimmed() == managerFunction();
    if (keepsManager)
        after.insert(who);
    if (after.isEmpty()) {
        *error = lockOutMessage();
        return false;
    }

    Database &d = *db();
    Transaction tx(d);
    if (!tx.isValid()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return false;
    }
    QSqlQuery q(d.connection());
    q.prepare(u"delete from tuseraction where %1=?"_s.arg(SqlDialect::trimmed(u"fuserid"_s)));
    q.addBindValue(who);
    bool ok = q.exec();
    DbError failure = ok ? DbError() : DbError::fromSql(q.lastError());
    QSqlQuery name(d.connection());
    name.prepare(u"select objectname from TMenuobject where %1=?"_s.arg(SqlDialect::trimmed(u"objectcaption"_s)));
    QSqlQuery ins(d.connection());
    ins.prepare(u"insert into tuseraction (fuserid, ffunctionname, fobjectname) values (?, ?, ?)"_s);
    for (int i = 0; ok && i < functions.size(); ++i) {
        const QString caption = functions.at(i).trimmed();
        name.addBindValue(caption);
        ok = name.exec();
        QString objectName;
        if (ok && name.next())
            objectName = name.value(0).toString().trimmed();
        name.finish();
        if (!ok) {
            failure = DbError::fromSql(name.lastError());
            break;
        }
        ins.addBindValue(who);
        ins.addBindValue(caption);
        ins.addBindValue(objectName);
        ok = ins.exec() && ins.numRowsAffected() == 1;
        if (!ok)
            failure = DbError::fromSql(ins.lastError());
    }
    if (!ok) {
        m_lastError = failure;
        *error = m_lastError.text();
        return false;
    }
    if (!tx.commit()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return false;
    }
    return true;
}

bool OperatorAdmin::deleteOperator(qint64 fid, QString *error)
{
    m_lastError = {};
    Database &d = *db();
    QSqlQuery q(d.connection());
    q.prepare(u"select fcode from tuser where fid=?"_s);
    q.addBindValue(fid);
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        *error = m_lastError.text();
        return false;
    }
    if (!q.next()) {
        *error = QObject::tr("该操作员已被删除");
        return false;
    }
    const QString code = q.value(0).toString().trimmed();
    q.finish();
    // Another row under the same code (an old duplicate) keeps the rights.
    q.prepare(u"select count(*) from tuser where %1=? and fid<>?"_s.arg(SqlDialect::trimmed(u"fcode"_s)));
    q.addBindValue(code);
    q.addBindValue(fid);
    const bool shared = q.exec() && q.next() && q.value(0).toInt() > 0;
    q.finish();
    if (!shared) {
        QSet<QString> after = managers();
        after.remove(code);
        if (after.isEmpty()) {
            *error = m_lastError.isValid() ? m_lastError.text() : lockOutMessage();
            return false;
        }
    }

    Transaction tx(d);
    if (!tx.isValid()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return false;
    }
    q.prepare(u"delete from tuser where fid=?"_s);
    q.addBindValue(fid);
    bool ok = q.exec() && q.numRowsAffected() == 1;
    if (ok && !shared) {
        q.prepare(u"delete from tuseraction where %1=?"_s.arg(SqlDialect::trimmed(u"fuserid"_s)));
        q.addBindValue(code);
        ok = q.exec();
    }
    if (!ok) {
        m_lastError = DbError::fromSql(q.lastError());
        *error = m_lastError.isValid() ? m_lastError.text() : QObject::tr("该操作员已被删除");
        return false;
    }
    if (!tx.commit()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return false;
    }
    return true;
}

QString OperatorAdmin::checkCode(qint64 fid, const QString &code)
{
    m_lastError = {};
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return QObject::tr("操作员编号不能为空!");
    QSqlQuery q(db()->connection());
    // A look-alike (other blanks, other letter case) is the same operator code.
    q.prepare(u"select count(*) from tuser where "_s + SqlDialect::codeEquals(u"fcode"_s) + u" and fid<>?"_s);
    q.addBindValue(TextRules::codeKey(typed));
    q.addBindValue(fid);
    if (!q.exec() || !q.next()) {
        m_lastError = DbError::fromSql(q.lastError());
        return m_lastError.text();
    }
    if (q.value(0).toInt() > 0)
        return QObject::tr("操作员编号[%1]已存在!").arg(typed);
    if (fid == 0)
        return {};
    // A new code leaves the rights under the old one: it must not take the last manager away.
    q.prepare(u"select fcode from tuser where fid=?"_s);
    q.addBindValue(fid);
    if (!q.exec() || !q.next())
        return {};
    const QString old = q.value(0).toString().trimmed();
    if (old == typed)
        return {};
    QSet<QString> after = managers();
    after.remove(old);
    if (rightsOf(typed).contains(managerFunction()))
        after.insert(typed);
    return after.isEmpty() ? lockOutMessage() : QString();
}

QString OperatorAdmin::passwordHash(const QString &typed)
{
    return PasswordHash::hash(typed.trimmed());
}

} // namespace shd
