#pragma once

#include "data/database.h"

#include <QString>

#include <optional>

class QSqlQuery;

namespace shd {

/// One row of tuser as sign-in needs it (never the password).
struct OperatorInfo
{
    qint64 id = 0;
    QString code;   ///< as stored (may hold trailing blanks)
    QString name;
};

/// Operator sign-in, the sign-in/exit rows of the system log, password change and the rights
/// query of the main menu. Typed values are trimmed and bound; stored text is compared
/// right-trimmed. Passwords are argon2id hashes, never compared in the clear.
class OperatorService
{
public:
    enum class SignInResult { SignedIn, WrongPassword, DatabaseError };
    enum class PasswordChange { Changed, Mismatch, WrongOldPassword, DatabaseError };
    enum class LogEvent { SignIn, Exit };

    /// Works on db, or on Database::current() when db is null.
    explicit OperatorService(Database *db = nullptr);

    /// The operator with this code (the trimmed input against rtrim(fcode)); nullopt when there is
    /// none or on a database error (see lastError()).
    std::optional<OperatorInfo> findByCode(const QString &code);

    /// The operator whose code and password match; nullopt otherwise.
    std::optional<OperatorInfo> authenticate(const QString &code, const QString &password);

    /// Checks code and password; on success sets the session's operator and writes the sign-in
    /// row (an error writing that row is ignored).
    SignInResult signIn(const QString &code, const QString &password);

    /// Appends a row to tsyslog for the session's current operator. False and lastError() on failure.
    bool writeLog(LogEvent event);
    /// How much of a typed operator code a failed sign-in's log row keeps.
    static constexpr int kLoggedCodeLength = 50;

    /// Changes the password of the session's current operator: new and confirmation (trimmed)
    /// must agree and the old password must match; the new one is stored as a hash.
    PasswordChange changePassword(const QString &oldPassword, const QString &newPassword,
                                  const QString &confirmation);

    /// Whether the operator holds the function (a row in tuseraction). False also on a database
    /// error, which lastError() then tells.
    bool hasRight(const QString &operatorCode, const QString &functionName);

    DbError lastError() const { return m_lastError; }

private:
    Database *db() const;
    /// The row of a refused sign-in: the typed code, and the name when the code exists.
    void logFailedSignIn(const QString &typedCode);
    /// Runs the select of the operators whose trimmed code is the trimmed code (fid, fcode,
    /// fname, fpwd; oldest first); false with lastError() when it fails.
    bool selectByCode(QSqlQuery &q, const QString &code);
    Database *m_db;
    DbError m_lastError;
};

} // namespace shd
