/*
 * Applies the operator window's rules to three tables: tuser (operators), tuseraction (rights
 * keyed by operator code and function caption) and TMENUOBJECT (the function catalogue). Each
 * change (saveRights, deleteOperator, saveOperator) runs its checks first, then opens one
 * Transaction, writes its rows, adds a log row through writeLog() and only then commits. So a
 * failed log row also returns without committing the change. Before any change that could drop a
 * right, managers() and the lock-out check make sure some operator code still holds
 * managerFunction(). Most public calls clear m_lastError first and record database failures there.
 */
#include "operatoradmin.h"

#include "admin/passwordhash.h"
#include "admin/syslog.h"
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
    // A null m_db follows Database::current() at each call, not the database that was current at
    // construction.
    return m_db ? m_db : Database::current();
}

// Works in two passes. The first collects the top-level groups and keeps their ids in a list
// parallel to groups, since MenuFunction holds no id. The second reuses one prepared statement
// once per group. Any failed query empties the whole result rather than returning a partial tree.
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
        // PARENT_ID is compared as trimmed text, so the group's id is bound as its decimal string,
        // e.g. 12 as "12".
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
    // The column goes through SqlDialect::trimmed and the bound code is trimmed, so blanks around
    // either side do not stop a match.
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

// Returns the codes of tuser rows that have at least one tuseraction row naming managerFunction();
// rights rows whose code has no tuser row do not count. On a query failure the set is empty and
// m_lastError is set, so callers must tell that apart from a lock-out.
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
    // Computes the managers as they would be after the save. E.g. with managers {A}, saving A
    // without the manager function leaves {} and is refused, while saving B with it gives {A, B}.
    // All of this runs before the transaction, so a refusal writes nothing.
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
    // The rights before the save are read inside the transaction, only for the log text built by
    // rightsChange().
    const QSet<QString> before = rightsOf(who);
    if (m_lastError.isValid()) {
        *error = m_lastError.text();
        return false;
    }
    QSqlQuery q(d.connection());
    // Rights are replaced wholesale: every row of the code is deleted, then one row is inserted
    // per given function.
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
        // objectName comes from the catalogue node with that caption; a caption with no node is
        // still granted, with an empty objectName. finish() releases the lookup's result so the
        // statement can run again with the next caption.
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
        // Each insert must add exactly one row. The loop stops at the first failure, and failure
        // carries the error that is reported.
        ok = ins.exec() && ins.numRowsAffected() == 1;
        if (!ok)
            failure = DbError::fromSql(ins.lastError());
    }
    if (!ok) {
        m_lastError = failure;
        *error = m_lastError.text();
        return false;
    }
    // The log row is written before commit, so a failed log write returns without committing the
    // rights.
    if (!writeLog(rightsChange(who, before, functions), u"权限"_s, error))
        return false;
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
    q.prepare(u"select fcode, fname from tuser where fid=?"_s);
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
    const QString name = q.value(1).toString().trimmed();
    q.finish();
    // Another row under the same code (an old duplicate) keeps the rights.
    q.prepare(u"select count(*) from tuser where %1=? and fid<>?"_s.arg(SqlDialect::trimmed(u"fcode"_s)));
    q.addBindValue(code);
    q.addBindValue(fid);
    // A failed count query counts as not shared, which takes the stricter path: the lock-out check
    // runs and the rights are deleted together with the row.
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
    // Exactly one row must be deleted; zero rows with no SQL error means the row vanished since
    // the select and is reported as already deleted.
    bool ok = q.exec() && q.numRowsAffected() == 1;
    // Rights are keyed by code, so they are deleted only when no other tuser row shares that code.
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
    if (!writeLog(u"删除操作员 %1 %2"_s.arg(code, name).trimmed(), u"操作员"_s, error))
        return false;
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
    // The row being edited is left out of the count, so keeping one's own code is allowed.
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
    // A row that cannot be read here is not refused; saveOperator() reports a missing row itself.
    if (!q.exec() || !q.next())
        return {};
    const QString old = q.value(0).toString().trimmed();
    if (old == typed)
        return {};
    // Rights stay under the old code, so the new code counts as a manager only if tuseraction
    // already holds the manager function under it. E.g. if A is the only manager and is renamed to
    // B with no rows under B, no manager is left and the rename is refused.
    QSet<QString> after = managers();
    after.remove(old);
    if (rightsOf(typed).contains(managerFunction()))
        after.insert(typed);
    return after.isEmpty() ? lockOutMessage() : QString();
}

QString OperatorAdmin::checkLimits(const QString &code, const QString &name)
{
    // Lengths count the trimmed text in QString units (UTF-16 code units).
    if (code.trimmed().size() > kCodeLength)
        return QObject::tr("用户编号 最多 %1 个字符").arg(kCodeLength);
    if (name.trimmed().size() > kNameLength)
        return QObject::tr("用户姓名 最多 %1 个字符").arg(kNameLength);
    return {};
}

qint64 OperatorAdmin::saveOperator(qint64 fid, const QString &code, const QString &name, const QString &password,
                                   QString *error)
{
    m_lastError = {};
    const QString newCode = code.trimmed();
    const QString newName = name.trimmed();
    // The column limits are checked before checkCode(), which queries the database.
    QString refusal = checkLimits(newCode, newName);
    if (refusal.isEmpty())
        refusal = checkCode(fid, newCode);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return 0;
    }
    const QString typed = password.trimmed();
    QString hash;
    // An existing operator keeps the password when the box is left empty; a new one gets the
    // empty password (signs in with an empty field).
    if (fid == 0 || !typed.isEmpty()) {
        // A new operator with an empty box gets the hash of the empty string, not an empty stored
        // value.
        hash = passwordHash(typed);
        if (hash.isEmpty()) {
            *error = QObject::tr("无法保存密码");
            return 0;
        }
    }
    Database &d = *db();
    Transaction tx(d);
    if (!tx.isValid()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return 0;
    }
    QSqlQuery q(d.connection());
    QString event;
    qint64 id = fid;
    if (fid == 0) {
        q.prepare(u"insert into tuser (fcode, fname, fpwd) values (?, ?, ?)"_s);
        q.addBindValue(newCode);
        q.addBindValue(newName);
        q.addBindValue(hash);
        if (!q.exec() || q.numRowsAffected() != 1) {
            m_lastError = DbError::fromSql(q.lastError());
            *error = m_lastError.text();
            return 0;
        }
        q.finish();
        // The new row's fid is read back as the largest fid under the trimmed code, inside the
        // same transaction.
        q.prepare(u"select max(fid) from tuser where %1=?"_s.arg(SqlDialect::trimmed(u"fcode"_s)));
        q.addBindValue(newCode);
        if (!q.exec() || !q.next()) {
            m_lastError = DbError::fromSql(q.lastError());
            *error = m_lastError.text();
            return 0;
        }
        id = q.value(0).toLongLong();
        event = u"新增操作员 %1 %2"_s.arg(newCode, newName).trimmed();
    } else {
        q.prepare(u"select fcode, fname from tuser where fid=?"_s);
        q.addBindValue(fid);
        if (!q.exec()) {
            m_lastError = DbError::fromSql(q.lastError());
            *error = m_lastError.text();
            return 0;
        }
        if (!q.next()) {
            *error = QObject::tr("该操作员已被删除");
            return 0;
        }
        const QString oldCode = q.value(0).toString().trimmed();
        const QString oldName = q.value(1).toString().trimmed();
        q.finish();
        // With no new hash, fpwd is left out of the update, which keeps the stored password; the
        // bind order follows the chosen statement.
        q.prepare(hash.isEmpty() ? u"update tuser set fcode=?, fname=? where fid=?"_s
                                 : u"update tuser set fcode=?, fname=?, fpwd=? where fid=?"_s);
        q.addBindValue(newCode);
        q.addBindValue(newName);
        if (!hash.isEmpty())
            q.addBindValue(hash);
        q.addBindValue(fid);
        if (!q.exec() || q.numRowsAffected() != 1) {
            m_lastError = DbError::fromSql(q.lastError());
            *error = m_lastError.isValid() ? m_lastError.text() : QObject::tr("该操作员已被删除");
            return 0;
        }
        // The log lists only what differs. E.g. code A changed to B, with the same name and no new
        // password, gives one part, for the code.
        QStringList changes;
        if (oldCode != newCode)
            changes.append(u"编号 %1 改为 %2"_s.arg(oldCode, newCode));
        if (oldName != newName)
            changes.append(u"姓名 %1 改为 %2"_s.arg(oldName, newName));
        if (!hash.isEmpty())
            changes.append(u"密码已修改"_s);
        if (changes.isEmpty())
            return fid; // nothing changed, nothing to log
        event = u"修改操作员 %1: %2"_s.arg(oldCode, changes.join(u"; "_s));
    }
    if (!writeLog(event, u"操作员"_s, error))
        return 0;
    if (!tx.commit()) {
        m_lastError = d.lastError();
        *error = m_lastError.text();
        return 0;
    }
    return id;
}

// added keeps the order of after, trimmed and without repeats; removed is sorted, since a QSet has
// no order. E.g. before {A, B} and after [B, C, C] give added [C] and removed [A], so the text
// reads "增加 C; 取消 A". With neither, the text says there was no change.
QString OperatorAdmin::rightsChange(const QString &code, const QSet<QString> &before, const QStringList &after)
{
    QStringList added;
    QStringList removed;
    QSet<QString> now;
    for (const QString &f : after) {
        const QString t = f.trimmed();
        now.insert(t);
        if (!before.contains(t) && !added.contains(t))
            added.append(t);
    }
    QStringList old(before.cbegin(), before.cend());
    old.sort();
    for (const QString &f : std::as_const(old)) {
        if (!now.contains(f))
            removed.append(f);
    }
    QStringList parts;
    if (!added.isEmpty())
        parts.append(u"增加 "_s + added.join(u"、"_s));
    if (!removed.isEmpty())
        parts.append(u"取消 "_s + removed.join(u"、"_s));
    if (parts.isEmpty())
        parts.append(u"没有变化"_s);
    return u"保存权限 %1: %2"_s.arg(code, parts.join(u"; "_s));
}

bool OperatorAdmin::writeLog(const QString &event, const QString &action, QString *error)
{
    SysLog log(db());
    if (log.write(event, action))
        return true;
    // SysLog reports its error as text only, so just the description is filled in.
    m_lastError.description = log.lastError();
    *error = m_lastError.text();
    return false;
}

QString OperatorAdmin::passwordHash(const QString &typed)
{
    return PasswordHash::hash(typed.trimmed());
}

} // namespace shd
