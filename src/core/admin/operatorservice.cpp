/*
 * Checks operator sign-ins against tuser and writes the matching rows of the system log.
 * selectByCode() runs the shared lookup of tuser rows by code, oldest fid first. findByCode()
 * takes the first row, while authenticate() tries each row until a stored password matches.
 * signIn() and changePassword() build on authenticate() and tell a database failure from a wrong
 * password by whether m_lastError was set. writeLog() reads the operator from Session, so signIn()
 * fills the session before logging.
 */
#include "operatorservice.h"

#include "admin/passwordhash.h"
#include "admin/syslog.h"
#include "data/session.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// A stored value that is not a hash can only be the empty password of an operator created
// without one; anything else never matches.
bool passwordMatches(const QString &stored, const QString &typed)
{
    // Only an empty stored value accepts the empty password: stored "" matches typed "" but not
    // typed "x".
    if (stored.trimmed().isEmpty())
        return typed.isEmpty();
    return PasswordHash::verify(stored, typed);
}

// A row of selectByCode().
OperatorInfo operatorAt(const QSqlQuery &q)
{
    // Columns follow selectByCode(): 0 is fid, 1 fcode, 2 fname; fpwd (3) is never copied into
    // OperatorInfo.
    return OperatorInfo{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace

OperatorService::OperatorService(Database *db)
    : m_db(db)
{
}

Database *OperatorService::db() const
{
    return m_db ? m_db : Database::current();
}

bool OperatorService::selectByCode(QSqlQuery &q, const QString &code)
{
    m_lastError = {};
    q.prepare(u"select fid, fcode, fname, fpwd from tuser where "_s + SqlDialect::codeEquals(u"fcode"_s)
              + u" order by fid"_s);
    // The code is matched through TextRules::codeKey and SqlDialect::codeEquals, so look-alike
    // spellings find the same rows.
    q.addBindValue(TextRules::codeKey(code));
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

std::optional<OperatorInfo> OperatorService::findByCode(const QString &code)
{
    QSqlQuery q(db()->connection());
    if (!selectByCode(q, code) || !q.next())
        return std::nullopt;
    return operatorAt(q);
}

std::optional<OperatorInfo> OperatorService::authenticate(const QString &code, const QString &password)
{
    QSqlQuery q(db()->connection());
    if (!selectByCode(q, code))
        return std::nullopt;
    const QString typed = password.trimmed();
    // Several rows can share a code. The first in fid order whose password matches signs in, so
    // two rows under one code can each keep their own password.
    while (q.next()) {
        if (passwordMatches(q.value(3).toString(), typed))
            return operatorAt(q);
    }
    return std::nullopt;
}

OperatorService::SignInResult OperatorService::signIn(const QString &code, const QString &password)
{
    const std::optional<OperatorInfo> op = authenticate(code, password);
    if (!op) {
        // authenticate() returns nullopt both for a bad password and for a failed query; only a
        // failed query leaves m_lastError set.
        if (m_lastError.isValid())
            return SignInResult::DatabaseError;
        logFailedSignIn(code);
        return SignInResult::WrongPassword;
    }
    Session &s = Session::instance();
    s.operatorName = op->name;
    s.operatorCode = op->code;
    writeLog(LogEvent::SignIn); // a failed log row never stops a sign-in
    // Clears any error from the log write, so the caller sees a plain sign-in.
    m_lastError = {};
    return SignInResult::SignedIn;
}

bool OperatorService::writeLog(LogEvent event)
{
    m_lastError = {};
    const Session &s = Session::instance();
    SysLog log(db());
    if (!log.writeAs(s.operatorCode, s.operatorName, event == LogEvent::SignIn ? u"登录系统"_s : u"退出系统"_s,
                     event == LogEvent::SignIn ? u"登录"_s : u"退出"_s)) {
        m_lastError.description = log.lastError();
        return false;
    }
    return true;
}

void OperatorService::logFailedSignIn(const QString &typedCode)
{
    // The code as typed (never the password), cut to what a code can be: a pasted page of text
    // must not fill the log.
    const QString code = typedCode.trimmed().left(kLoggedCodeLength);
    QString name;
    {
        QSqlQuery q(db()->connection());
        // The name is looked up with the cut code and only chooses between the unknown-account
        // text and the wrong-password text.
        if (selectByCode(q, code) && q.next())
            name = q.value(2).toString().trimmed();
    }
    // The lookup's error is dropped and the log write's result ignored, so logging a failed
    // sign-in never reports a failure.
    m_lastError = {};
    SysLog(db()).writeAs(code, name, name.isEmpty() ? u"登录失败: 没有这个帐户"_s : u"登录失败: 密码错误"_s,
                         u"登录失败"_s);
}

OperatorService::PasswordChange OperatorService::changePassword(const QString &oldPassword,
                                                                const QString &newPassword,
                                                                const QString &confirmation)
{
    m_lastError = {};
    const QString fresh = newPassword.trimmed();
    // Checked before any query, so a mismatch touches neither the database nor the log.
    if (fresh != confirmation.trimmed())
        return PasswordChange::Mismatch;
    // The old password is checked against the session's operator code, not against a typed code.
    const std::optional<OperatorInfo> op = authenticate(Session::instance().operatorCode, oldPassword);
    if (!op) {
        if (m_lastError.isValid())
            return PasswordChange::DatabaseError;
        SysLog(db()).write(u"修改密码失败: 原密码不对"_s, u"修改密码"_s);
        return PasswordChange::WrongOldPassword;
    }
    // An empty field would sign in with an empty password: a hash that failed changes nothing.
    const QString hashed = PasswordHash::hash(fresh);
    if (hashed.isEmpty()) {
        m_lastError.description = QObject::tr("无法计算密码的散列值，密码没有修改");
        return PasswordChange::DatabaseError;
    }
    QSqlQuery q(db()->connection());
    q.prepare(u"update tuser set fpwd=? where fid=?"_s);
    q.addBindValue(hashed);
    q.addBindValue(op->id);
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return PasswordChange::DatabaseError;
    }
    // No row updated means the operator row went away after authenticate() found it.
    if (q.numRowsAffected() != 1) {
        m_lastError.description = QObject::tr("该操作员已被删除，密码没有修改");
        return PasswordChange::DatabaseError;
    }
    SysLog(db()).write(u"修改密码"_s, u"修改密码"_s);
    return PasswordChange::Changed;
}

bool OperatorService::hasRight(const QString &operatorCode, const QString &functionName)
{
    m_lastError = {};
    QSqlQuery q(db()->connection());
    q.prepare(u"select fid from tuseraction where %1=? and %2=?"_s.arg(SqlDialect::trimmed(u"fuserid"_s),
                                                                  SqlDialect::trimmed(u"ffunctionname"_s)));
    q.addBindValue(operatorCode.trimmed());
    q.addBindValue(functionName.trimmed());
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    // Any matching row grants the right, so duplicate rows change nothing.
    return q.next();
}

} // namespace shd
