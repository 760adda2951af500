#pragma once

#include "data/database.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace shd {

/// One node of the function catalogue (TMENUOBJECT): a group with its functions.
struct MenuFunction
{
    QString caption;    ///< trimmed OBJECTCAPTION, the caption of the menu entry it grants
    QString objectName; ///< trimmed objectname
    QList<MenuFunction> children;
};

/// The rules of the operator window: the catalogue, the rights of an operator, saving them and
/// deleting an operator, each in one transaction, and the checks that keep at least one operator
/// able to manage operators (the owner can never lock themselves out).
class OperatorAdmin
{
public:
    /// The function whose holders manage operators and rights.
    static QString managerFunction();

    /// Works on db, or on Database::current() when db is null.
    explicit OperatorAdmin(Database *db = nullptr);

    /// Groups (PARENT_ID '0') in TAG order, each with its functions in TAG order.
    QList<MenuFunction> catalogue();

    /// The trimmed function names granted to the operator with this code.
    QSet<QString> rightsOf(const QString &code);

    /// Replaces the rights of the operator with the given ones (captions of catalogue nodes;
    /// fully ticked groups included) in one transaction. False with *error when refused or
    /// when the database fails (nothing changed then).
    bool saveRights(const QString &code, const QStringList &functions, QString *error);

    /// Deletes the operator row and its rights in one transaction.
    bool deleteOperator(qint64 fid, QString *error);

    /// The refusal for storing code on the operator row fid (0 for a new row): an empty code, a
    /// code another operator has, or a change of code that leaves nobody able to manage
    /// operators. Empty when the code may be stored.
    QString checkCode(qint64 fid, const QString &code);

    /// What the operator columns hold (characters): the code is typed at every sign-in and
    /// written beside every log row, the name stamped on every note.
    static constexpr int kCodeLength = 20;
    static constexpr int kNameLength = 30;
    /// The refusal for a code or name longer than its column holds; empty when both fit.
    static QString checkLimits(const QString &code, const QString &name);

    /// Stores an operator (fid 0: a new one) with the trimmed code and name after checkLimits()
    /// and checkCode(); a typed password is stored as its hash, an empty one keeps the stored
    /// password (a new operator gets the empty password). One transaction with its log row.
    /// The operator's fid, or 0 with *error (nothing changed then).
    qint64 saveOperator(qint64 fid, const QString &code, const QString &name, const QString &password,
                        QString *error);

    /// The hash stored for a typed password (argon2id); empty when hashing failed.
    static QString passwordHash(const QString &typed);

    DbError lastError() const { return m_lastError; }

private:
    /// Trimmed codes of existing operators that hold the managing function.
    QSet<QString> managers();
    QString lockOutMessage() const;
    /// The log text of a rights save: what was granted and taken away.
    static QString rightsChange(const QString &code, const QSet<QString> &before, const QStringList &after);
    /// Writes a log row inside the caller's transaction; false with *error when it failed.
    bool writeLog(const QString &event, const QString &action, QString *error);
    Database *db() const;
    Database *m_db;
    DbError m_lastError;
};

} // namespace shd
