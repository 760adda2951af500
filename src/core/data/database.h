#pragma once

#include "transactionlistener.h"

#include <memory>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace shd {

class Database;
class DatabaseFileLock;

/// A statement the connection keeps prepared, lent to one user at a time (Database::statement()).
/// Preparing is most of the cost of a short statement on the embedded engine, and on a server
/// costs round trips of its own; a statement run once per note or per line is prepared once per
/// connection instead. Bind by position (addBindValue) and read forward only; on going out of
/// scope the statement is finished (its read released) and given back.
class CachedStatement
{
public:
    CachedStatement(CachedStatement &&other) noexcept;
    CachedStatement &operator=(CachedStatement &&) = delete;
    CachedStatement(const CachedStatement &) = delete;
    ~CachedStatement();
    /// False when the statement could not be prepared: query().lastError() says why.
    bool isPrepared() const { return m_prepared; }
    explicit operator bool() const { return m_prepared; }
    QSqlQuery &query() const { return *m_query; }
    QSqlQuery &operator*() const { return *m_query; }
    QSqlQuery *operator->() const { return m_query; }

private:
    friend class Database;
    struct Entry;
    CachedStatement(std::shared_ptr<Entry> entry, bool prepared);
    std::shared_ptr<Entry> m_entry;
    QSqlQuery *m_query = nullptr;
    bool m_prepared = false;
};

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

/// One connection to a home's Delivery.pmc (SQLite) or to a database server (PostgreSQL). Also
/// tracks the one transaction the windows bracket their saves with, so that the bracket never nests.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Creates the delivered database (schema + seed) at target: a file path, or a server URL
    /// (DatabaseUrl) whose database holds none of our tables yet. False and *error when it
    /// cannot; *alreadyThere tells a target that already holds a database from other failures.
    /// Never overwrites an existing file or tables.
    static bool createDelivered(const QString &target, QString *error = nullptr, bool *alreadyThere = nullptr);

    /// Opens an existing database (a file path or a server URL) and brings its schema up to date.
    /// A file is opened under its DatabaseFileLock (shared; waiting while a restore or a
    /// compaction swaps the file); the first program to open it removes the leftovers of work
    /// that was cut short (leftoversRemoved()).
    bool open(const QString &target, QString *error = nullptr);
    /// Whether the last open() failed only because the database was busy (try again later).
    bool openWasBusy() const { return m_openBusy; }
    /// The leftover files the last open() removed (full paths).
    QStringList leftoversRemoved() const { return m_leftoversRemoved; }
    /// For a file the program works on by itself (a restore's staged copy): opened without the
    /// lock file. Set before open().
    void setFileLocking(bool on) { m_fileLocking = on; }
    void close();
    bool isOpen() const;
    /// The embedded database's file; empty for a server.
    QString filePath() const { return m_filePath; }
    bool isServer() const { return !m_serverUrl.isEmpty(); }
    /// The server URL this connection was opened with (password included: never show it).
    QString serverUrl() const { return m_serverUrl; }
    /// What is open, as it may be shown: the file path or the URL without its password.
    QString displayName() const;
    QSqlDatabase connection() const;
    QString connectionName() const { return m_name; }
    /// Which opening of a connection this is: a number no other opening in this process has
    /// had, by this object or another (0 before the first).
    quint64 openSerial() const { return m_openSerial; }

    /// The statement sql prepared on this connection, from the connection's cache when it was
    /// prepared before and no one else holds it now (a nested user of the same text gets a
    /// statement of its own). The cache is emptied when the connection closes.
    CachedStatement statement(const QString &sql) const;
    /// Lets the kept statement sql go (unless it is lent out): the next statement() prepares it anew.
    void forgetStatement(const QString &sql) const;

    // Transaction bracket: begin only when none is open, end only when one is open.
    bool inTransaction() const { return m_inTransaction; }
    bool beginIfNone();
    bool commitIfOpen();
    bool rollbackIfOpen();
    DbError lastError() const { return m_lastError; }
    /// Tells l how the open transaction ends (once; then l is forgotten). Without an open
    /// transaction nothing is pending, and l is not kept.
    void enlist(TransactionListener *l);
    /// Forgets l (a listener that goes away before the transaction ends).
    void withdraw(TransactionListener *l);

    /// What opening the database found that its user should hear about once (duplicate note
    /// numbers an upgrade met, say); empty as a rule.
    QStringList notices() const { return m_notices; }

    int schemaVersion() const;
    /// The newest schema this program knows (its highest migration).
    static int latestSchemaVersion();

    /// The database the program works on (set by the program or a test after opening).
    static Database *current();
    static void setCurrent(Database *db);

private:
    bool openTarget(const QString &target, QString *error);
    bool openServer(const QString &url, QString *error);
    bool migrate(QString *error);
    /// The unique note indexes, made once the note numbers and ids have no duplicates.
    bool ensureUniqueNoteKeys(bool migrated, QString *error);
    void notifyEnded(bool committed);
    QString m_name;
    QString m_filePath;
    QString m_serverUrl;
    std::unique_ptr<DatabaseFileLock> m_lock;
    bool m_fileLocking = true;
    bool m_openBusy = false;
    QStringList m_leftoversRemoved;
    bool m_inTransaction = false;
    quint64 m_openSerial = 0;
    DbError m_lastError;
    QList<TransactionListener *> m_listeners;
    QStringList m_notices;
    struct StatementCache;
    mutable std::unique_ptr<StatementCache> m_statements;
};

/// Runs a script of statements, each ending with ';' at the end of a line. On a server, an
/// insert that names a table's key column moves the table's numbering above it.
bool runSqlScript(QSqlDatabase db, const QString &script, QString *error);
/// A connection to the server a URL names, under connectionName, with the search path set to
/// the URL's schema; false and *error (the server's message) when it cannot be opened.
bool openServerConnection(const QString &connectionName, const QString &url, QString *error);

} // namespace shd
