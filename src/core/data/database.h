#pragma once

#include <QSqlDatabase>
#include <QString>

namespace shd {

/// A database error as the windows report it: the engine's description and its native number.
struct DbError
{
    QString description;
    QString nativeCode;
    bool isValid() const { return !description.isEmpty() || !nativeCode.isEmpty(); }
    /// Line feed, carriage return, description, " (错误码:", number, ")"; just the description
    /// when the engine gave no number.
    QString text() const;
    static DbError fromSql(const class QSqlError &e);
};

/// One connection to a home's Delivery.pmc (SQLite). Also tracks the one transaction the
/// windows bracket their saves with, so that the bracket never nests.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Creates the delivered database (schema + seed) at filePath; false and *error when it cannot.
    /// Never overwrites an existing file.
    static bool createDelivered(const QString &filePath, QString *error = nullptr);

    /// Opens an existing database file and brings its schema up to date.
    bool open(const QString &filePath, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QString filePath() const { return m_filePath; }
    QSqlDatabase connection() const;
    QString connectionName() const { return m_name; }

    // Transaction bracket: begin only when none is open, end only when one is open.
    bool inTransaction() const { return m_inTransaction; }
    bool beginIfNone();
    bool commitIfOpen();
    bool rollbackIfOpen();
    DbError lastError() const { return m_lastError; }

    int schemaVersion() const;
    /// The newest schema this program knows (its highest migration).
    static int latestSchemaVersion();

    /// The database the program works on (set by the program or a test after opening).
    static Database *current();
    static void setCurrent(Database *db);

private:
    bool migrate(QString *error);
    QString m_name;
    QString m_filePath;
    bool m_inTransaction = false;
    DbError m_lastError;
};

/// Runs a script of statements, each ending with ';' at the end of a line.
bool runSqlScript(QSqlDatabase db, const QString &script, QString *error);

} // namespace shd
