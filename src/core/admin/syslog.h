#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace shd {

class Database;

/// The system log (tsyslog): who did what and when. Every service that signs in, changes
/// operators or rights, or works on the database file writes its row here, so the windows and
/// shdctl log alike. Nothing secret is ever written (no password, no password in a URL).
class SysLog
{
public:
    /// One row as stored, without its key.
    struct Row
    {
        QString date;
        QString userName;
        QString userId;
        QString event;  ///< up_name: what happened, with what it happened to
        QString action; ///< obj_name: the short action word
        bool operator==(const Row &o) const = default;
    };

    /// Works on db, or on Database::current() when db is null.
    explicit SysLog(Database *db = nullptr);

    /// Appends a row for whoever works now (the signed-in operator; on the command line, the
    /// system user who ran it). False (and lastError()) when it could not be written.
    bool write(const QString &event, const QString &action);
    /// Appends a row with the given operator code and name (a failed sign-in names the code
    /// that was typed).
    bool writeAs(const QString &userId, const QString &userName, const QString &event, const QString &action);

    /// Every row, oldest first; empty on a database error (see lastError()).
    QList<Row> rows();
    /// Adds the rows of earlier that the log lacks now (each as often as it is missing), in
    /// their order: after a restore, the replaced database's log is not lost.
    bool carryOver(const QList<Row> &earlier);

    /// The operator code and name a row written now carries.
    static QString currentUserId();
    static QString currentUserName();
    /// Appends a row on a bare connection (a migration's target, inside its transaction).
    static bool insert(QSqlDatabase connection, const Row &row, QString *error = nullptr);
    /// Now, as the log stores moments.
    static QString now();

    QString lastError() const { return m_lastError; }

private:
    Database *db() const;
    Database *m_db;
    QString m_lastError;
};

} // namespace shd
