#include "database.h"

#include "admin/passwordhash.h"
#include "databasefilelock.h"
#include "engineerror.h"
#include "databaseurl.h"
#include "deliveredtemplates.h"
#include "schemascripts.h"
#include "uniquenotekeys.h"
#include "sqldialect.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
Database *g_current = nullptr;
QAtomicInt g_counter;

// Statements kept per connection; past this many, those not lent out are let go.
constexpr int kMaxCachedStatements = 256;
} // namespace

struct CachedStatement::Entry
{
    explicit Entry(const QSqlDatabase &db)
        : query(db)
    {
    }
    QSqlQuery query;
    bool lent = false;
};

struct Database::StatementCache
{
    QHash<QString, std::shared_ptr<CachedStatement::Entry>> bySql;
};

CachedStatement::CachedStatement(std::shared_ptr<Entry> entry, bool prepared)
    : m_entry(std::move(entry))
    , m_query(&m_entry->query)
    , m_prepared(prepared)
{
    m_entry->lent = true;
}

CachedStatement::CachedStatement(CachedStatement &&other) noexcept
    : m_entry(std::move(other.m_entry))
    , m_query(std::exchange(other.m_query, nullptr))
    , m_prepared(other.m_prepared)
{
}

CachedStatement::~CachedStatement()
{
    if (!m_entry)
        return;
    // Reset: an embedded statement left stepping would keep its read (and the file's snapshot).
    m_entry->query.finish();
    m_entry->lent = false;
}

void Database::forgetStatement(const QString &sql) const
{
    if (!m_statements)
        return;
    const auto it = m_statements->bySql.constFind(sql);
    if (it != m_statements->bySql.cend() && !it.value()->lent)
        m_statements->bySql.erase(it);
}

CachedStatement Database::statement(const QString &sql) const
{
    if (!m_statements)
        m_statements = std::make_unique<StatementCache>();
    auto &cache = m_statements->bySql;
    if (const auto it = cache.constFind(sql); it != cache.cend() && !it.value()->lent)
        return CachedStatement(it.value(), true);
    auto entry = std::make_shared<CachedStatement::Entry>(connection());
    entry->query.setForwardOnly(true);
    const bool prepared = entry->query.prepare(sql);
    if (prepared && !cache.contains(sql)) {
        if (cache.size() >= kMaxCachedStatements) {
            for (auto it = cache.begin(); it != cache.end();)
                it = it.value()->lent ? std::next(it) : cache.erase(it);
        }
        cache.insert(sql, entry);
    }
    return CachedStatement(std::move(entry), prepared);
}

QString DbError::text() const
{
    if (nativeCode.isEmpty())
        return description;
    return u"\n\r"_s + description + u" (错误码:"_s + nativeCode + u")"_s;
}

DbError DbError::fromSql(const QSqlError &e)
{
    DbError d;
    d.description = !e.databaseText().isEmpty() ? e.databaseText() : (e.driverText().isEmpty() ? e.text() : e.driverText());
    d.nativeCode = e.nativeErrorCode();
    return d;
}

bool runSqlScript(QSqlDatabase db, const QString &script, QString *error)
{
    const bool server = SqlDialect::engineOf(db) == SqlDialect::PostgreSQL;
    static const QRegularExpression insertRe(u"^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> keyOf; // table (lower case) -> its server-numbered key column
    bool keysRead = false;
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (statement.isEmpty() && (t.isEmpty() || t.startsWith(u"--"_s)))
            continue;
        statement += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                if (error)
                    *error = q.lastError().text() + u"\n"_s + statement;
                return false;
            }
            if (server) {
                if (const auto m = insertRe.match(statement); m.hasMatch()) {
                    if (!keysRead) {
                        QSqlQuery k(db);
                        k.exec(u"select table_name, column_name from information_schema.columns "
                               "where table_schema=current_schema() and is_identity='YES'"_s);
                        while (k.next())
                            keyOf.insert(k.value(0).toString().toLower(), k.value(1).toString().toLower());
                        keysRead = true;
                    }
                    const QString table = m.captured(1).toLower();
                    const QString key = keyOf.value(table);
                    bool named = false;
                    for (const QString &c : m.captured(2).split(u','))
                        named = named || (!key.isEmpty() && c.trimmed().toLower() == key);
                    if (named && !SqlDialect::syncKeys(db, table, error))
                        return false;
                }
            }
            statement.clear();
        }
    }
    return true;
}

Database::Database()
    : m_name(u"shd-"_s + QString::number(g_counter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
    if (g_current == this)
        g_current = nullptr;
}

Database *Database::current() { return g_current; }
void Database::setCurrent(Database *db) { g_current = db; }

bool openServerConnection(const QString &connectionName, const QString &url, QString *error)
{
    DatabaseUrl u;
    if (!DatabaseUrl::parse(url, &u, error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    if (!db.isValid()) {
        if (error)
            *error = QObject::tr("缺少数据库服务器的驱动 (QPSQL)");
        return false;
    }
    db.setHostName(u.host);
    db.setPort(u.port);
    db.setUserName(u.user);
    if (!u.password.isEmpty())
        db.setPassword(u.password);
    db.setDatabaseName(u.databaseName);
    db.setConnectOptions(u"connect_timeout=10;application_name=shd"_s);
    if (!db.open()) {
        if (error) {
            const QSqlError e = db.lastError();
            *error = QObject::tr("无法连接数据库服务器 %1: %2")
                         .arg(u.display(), (e.databaseText().isEmpty() ? e.driverText() : e.databaseText()).trimmed());
        }
        return false;
    }
    QSqlQuery q(db);
    bool ok = q.exec(u"set client_min_messages to warning"_s);
    if (ok && !u.schema.isEmpty())
        ok = q.exec(u"set search_path to \"%1\""_s.arg(u.schema)); // the URL's schema is a plain name
    if (!ok) {
        if (error)
            *error = q.lastError().text();
        db.close();
        return false;
    }
    return true;
}

namespace {
// Tables of ours in the connection's schema: a server database that holds any is not empty.
bool holdsOurTables(const QSqlDatabase &db)
{
    return !SqlDialect::tableName(db, u"schema_version"_s).isEmpty() || !SqlDialect::tableName(db, u"tsellout"_s).isEmpty();
}

bool seedDelivered(QSqlDatabase db, QString *err)
{
    const bool server = SqlDialect::engineOf(db) == SqlDialect::PostgreSQL;
    const QString schema = SchemaScripts::script(1, server);
    bool ok = runSqlScript(db, schema, err) && runSqlScript(db, SchemaScripts::seed(), err)
              && DeliveredTemplates::seed(db, err);
    if (ok) {
        const QString hashed = PasswordHash::hash(QString());
        QSqlQuery q(db);
        ok = !hashed.isEmpty() && q.prepare(u"update tuser set fpwd=? where rtrim(fcode)='001'"_s);
        q.addBindValue(hashed);
        ok = ok && q.exec();
        if (!ok)
            *err = hashed.isEmpty() ? QObject::tr("无法计算密码的散列值") : q.lastError().text();
    }
    if (ok) {
        QSqlQuery q(db);
        ok = q.exec(u"create table schema_version (version INTEGER NOT NULL)"_s)
             && q.exec(u"insert into schema_version (version) values (1)"_s);
        if (!ok)
            *err = q.lastError().text();
    }
    return ok && SqlDialect::syncKeys(db, QString(), err);
}

bool createOnServer(const QString &url, QString *error, bool *alreadyThere)
{
    const QString name = u"shd-create-"_s + QString::number(g_counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        if (openServerConnection(name, url, error)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            DatabaseUrl u;
            DatabaseUrl::parse(url, &u, nullptr);
            QString err;
            QSqlQuery q(db);
            // The whole creation is one transaction: a failure leaves the server as it was.
            ok = q.exec(u"begin"_s);
            if (ok && !u.schema.isEmpty())
                ok = q.exec(u"create schema if not exists \"%1\""_s.arg(u.schema));
            if (!ok)
                err = q.lastError().text();
            if (ok && holdsOurTables(db)) {
                ok = false;
                err = QObject::tr("%1 已有送货单数据库的表").arg(u.display());
                if (alreadyThere)
                    *alreadyThere = true;
            }
            ok = ok && seedDelivered(db, &err);
            if (ok && !q.exec(u"commit"_s)) {
                ok = false;
                err = q.lastError().text();
            }
            if (!ok) {
                QSqlQuery(db).exec(u"rollback"_s);
                if (error)
                    *error = err;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

bool Database::createDelivered(const QString &target, QString *error, bool *alreadyThere)
{
    if (alreadyThere)
        *alreadyThere = false;
    if (DatabaseUrl::isServer(target))
        return createOnServer(target, error, alreadyThere);
    const QString &filePath = target;
    if (QFileInfo::exists(filePath)) {
        if (error)
            *error = QObject::tr("%1 already exists").arg(filePath);
        if (alreadyThere)
            *alreadyThere = true;
        return false;
    }
    // Build into a temporary file and move it into place only when complete, so a failure
    // never leaves a half-made database behind.
    const QString tmp = filePath + u".creating"_s;
    QFile::remove(tmp);
    bool ok = false;
    {
        const QString name = u"shd-create-"_s + QString::number(g_counter.fetchAndAddRelaxed(1));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(tmp);
            if (!db.open()) {
                if (error)
                    *error = db.lastError().text();
            } else {
                QString err;
                ok = db.transaction() && seedDelivered(db, &err);
                if (ok)
                    ok = db.commit();
                else
                    db.rollback();
                if (!ok && error)
                    *error = err.isEmpty() ? db.lastError().text() : err;
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The database is the owner's alone: neither the group nor others read it. (SQLite gives
    // its -wal and -shm files the database file's permissions.)
    if (ok && !QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner)) {
        ok = false;
        if (error)
            *error = QObject::tr("cannot write %1").arg(filePath);
    }
    if (ok && !QFile::rename(tmp, filePath)) {
        ok = false;
        if (error)
            *error = QObject::tr("cannot write %1").arg(filePath);
    }
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

bool Database::openServer(const QString &url, QString *error)
{
    QString err;
    if (openServerConnection(m_name, url, &err)) {
        SqlDialect::setEngine(SqlDialect::PostgreSQL);
        m_serverUrl = url;
        if (migrate(&err))
            return true;
    }
    if (error)
        *error = err;
    close();
    return false;
}

QString Database::displayName() const
{
    return isServer() ? DatabaseUrl::displayTarget(m_serverUrl) : QDir::toNativeSeparators(m_filePath);
}

bool Database::open(const QString &target, QString *error)
{
    const bool opened = openTarget(target, error);
    if (!opened && error)
        *error = EngineError::explained(*error);
    return opened;
}

bool Database::openTarget(const QString &target, QString *error)
{
    close();
    m_openSerial = quint64(g_counter.fetchAndAddRelaxed(1)) + 1;
    m_openBusy = false;
    m_leftoversRemoved.clear();
    if (DatabaseUrl::isServer(target))
        return openServer(target, error);
    const QString &filePath = target;
    const QFileInfo fi(filePath);
    if (!fi.exists()) {
        if (error)
            *error = QObject::tr("找不到数据库文件 %1").arg(filePath);
        return false;
    }
    if (!fi.isReadable()) {
        if (error)
            *error = QObject::tr("无法读取数据库文件 %1").arg(filePath);
        return false;
    }
    QString err;
    if (m_fileLocking) {
        // The first program to open the file finds no other one working on it: what a restore
        // or a compaction left behind when it was cut short is removed then.
        auto lock = std::make_unique<DatabaseFileLock>();
        if (lock->acquire(fi.absoluteFilePath(), DatabaseFileLock::Mode::Exclusive, 0, nullptr)) {
            m_leftoversRemoved = LeftoverFiles::removeBesideDatabase(fi.absoluteFilePath());
            lock->share();
        } else if (!lock->acquire(fi.absoluteFilePath(), DatabaseFileLock::Mode::Shared,
                                  DatabaseFileLock::kOpenWaitMs, &err, &m_openBusy)) {
            if (error)
                *error = err;
            return false;
        }
        m_lock = std::move(lock);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open()) {
        err = db.lastError().text();
    } else {
        // Reading the catalogue is what tells a real database from any other file.
        QSqlQuery q(db);
        if (!q.exec(u"select count(*) from sqlite_master"_s))
            err = q.lastError().text();
        else if (!q.exec(u"pragma journal_mode=WAL"_s))
            err = q.lastError().text();
    }
    if (err.isEmpty()) {
        SqlDialect::setEngine(SqlDialect::SQLite);
        m_filePath = fi.absoluteFilePath();
        if (migrate(&err))
            return true;
    }
    if (error)
        *error = err;
    close();
    return false;
}

void Database::close()
{
    // The kept statements go before their connection does.
    m_statements.reset();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Only once SQLite has closed the file (folding its log in) may a restore replace it.
    m_lock.reset();
    const bool wasOpen = m_inTransaction;
    m_inTransaction = false;
    m_filePath.clear();
    m_serverUrl.clear();
    if (wasOpen)
        notifyEnded(false);
    m_listeners.clear();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

int Database::schemaVersion() const
{
    QSqlQuery q(connection());
    if (q.exec(u"select max(version) from schema_version"_s) && q.next())
        return q.value(0).toInt();
    return 0;
}

int Database::latestSchemaVersion()
{
    return SchemaScripts::latestVersion();
}

bool Database::migrate(QString *error)
{
    QSqlDatabase db = connection();
    const bool server = isServer();
    if (SqlDialect::tableName(db, u"schema_version"_s).isEmpty()) {
        *error = server ? QObject::tr("%1 不是送货单数据库 (先运行 shdctl init --database)").arg(displayName())
                        : QObject::tr("%1 不是送货单数据库").arg(m_filePath);
        return false;
    }
    m_notices.clear();
    bool migrated = false;
    for (int v = schemaVersion() + 1;; ++v) {
        const QString script = SchemaScripts::script(v, server);
        if (script.isEmpty())
            return ensureUniqueNoteKeys(migrated, error);
        // The write lock first, then the version again: another program opening the same
        // database may have migrated it meanwhile.
        QSqlQuery q(db);
        const bool locked = server ? q.exec(u"begin"_s) && q.exec(u"lock table schema_version in exclusive mode"_s)
                                   : q.exec(u"begin immediate"_s);
        if (!locked) {
            *error = q.lastError().text();
            // SQLITE_BUSY / SQLITE_LOCKED: another program holds the write lock; a server's
            // lock_not_available and deadlock_detected likewise.
            const QString code = q.lastError().nativeErrorCode();
            m_openBusy = code == u"5"_s || code == u"6"_s || code == u"55P03"_s || code == u"40P01"_s;
            if (server)
                q.exec(u"rollback"_s);
            return false;
        }
        if (schemaVersion() >= v) {
            q.exec(u"commit"_s);
            continue;
        }
        if (!runSqlScript(db, script, error)
            || !q.exec(u"insert into schema_version (version) values (%1)"_s.arg(v))) {
            if (error->isEmpty())
                *error = q.lastError().text();
            q.exec(u"rollback"_s);
            return false;
        }
        if (!q.exec(u"commit"_s)) {
            *error = q.lastError().text();
            q.exec(u"rollback"_s);
            return false;
        }
        migrated = true;
    }
}

bool Database::ensureUniqueNoteKeys(bool migrated, QString *error)
{
    QSqlDatabase db = connection();
    if (UniqueNoteKeys::present(db))
        return true;
    // Under the migration's lock, so that two programs opening the database do not both make them.
    const bool server = isServer();
    QSqlQuery q(db);
    const bool locked = server ? q.exec(u"begin"_s) && q.exec(u"lock table schema_version in exclusive mode"_s)
                               : q.exec(u"begin immediate"_s);
    if (!locked) {
        *error = q.lastError().text();
        if (server)
            q.exec(u"rollback"_s);
        return false;
    }
    QStringList duplicates;
    if (!UniqueNoteKeys::ensure(db, &duplicates, error) || !q.exec(u"commit"_s)) {
        if (error->isEmpty())
            *error = q.lastError().text();
        q.exec(u"rollback"_s);
        return false;
    }
    // Said once, when the upgrade finds them; `shdctl check` lists them until they are resolved.
    if (migrated && !duplicates.isEmpty())
        m_notices << QObject::tr("数据库中有重复的送货单单号或内码，单号的唯一性检查要等重复的单据处理后才生效：")
                         + u"\n"_s + duplicates.join(u'\n');
    return true;
}

bool Database::beginIfNone()
{
    if (m_inTransaction)
        return true;
    // Immediate: the write lock is taken (and waited for) at the start. A deferred transaction
    // that reads first and writes later fails at once when another connection wrote meanwhile.
    QSqlQuery q(connection());
    if (!q.exec(isServer() ? u"begin"_s : u"begin immediate"_s)) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool Database::commitIfOpen()
{
    if (!m_inTransaction)
        return true;
    QSqlDatabase db = connection();
    if (!db.commit()) {
        m_lastError = DbError::fromSql(db.lastError());
        db.rollback();
        m_inTransaction = false;
        notifyEnded(false);
        return false;
    }
    m_inTransaction = false;
    notifyEnded(true);
    return true;
}

bool Database::rollbackIfOpen()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    const bool ok = connection().rollback();
    notifyEnded(false);
    return ok;
}

void Database::enlist(TransactionListener *l)
{
    if (m_inTransaction && !m_listeners.contains(l))
        m_listeners.append(l);
}

void Database::withdraw(TransactionListener *l)
{
    m_listeners.removeAll(l);
}

void Database::notifyEnded(bool committed)
{
    // A listener may begin the next transaction while it is told; it starts with an empty list.
    const QList<TransactionListener *> told = std::exchange(m_listeners, {});
    for (TransactionListener *l : told)
        l->transactionEnded(committed);
}

} // namespace shd
