#include "database.h"

#include "admin/passwordhash.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
Database *g_current = nullptr;
QAtomicInt g_counter;

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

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

bool Database::createDelivered(const QString &filePath, QString *error)
{
    if (QFileInfo::exists(filePath)) {
        if (error)
            *error = QObject::tr("%1 already exists").arg(filePath);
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
                ok = db.transaction()
                     && runSqlScript(db, readResource(u":/schema/schema-1.sql"_s), &err)
                     && runSqlScript(db, readResource(u":/schema/seed.sql"_s), &err);
                if (ok) {
                    QSqlQuery q(db);
                    ok = q.prepare(u"update tuser set fpwd=? where rtrim(fcode)='001'"_s);
                    q.addBindValue(PasswordHash::hash(QString()));
                    ok = ok && q.exec();
                    if (!ok)
                        err = q.lastError().text();
                }
                if (ok) {
                    QSqlQuery q(db);
                    ok = q.exec(u"create table schema_version (version INTEGER NOT NULL)"_s)
                         && q.exec(u"insert into schema_version (version) values (1)"_s);
                    if (!ok)
                        err = q.lastError().text();
                }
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
    if (ok && !QFile::rename(tmp, filePath)) {
        ok = false;
        if (error)
            *error = QObject::tr("cannot write %1").arg(filePath);
    }
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

bool Database::open(const QString &filePath, QString *error)
{
    close();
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
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    QString err;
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
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_inTransaction = false;
    m_filePath.clear();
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
    int v = 1;
    while (QFile::exists(u":/schema/schema-%1.sql"_s.arg(v + 1)))
        ++v;
    return v;
}

bool Database::migrate(QString *error)
{
    QSqlDatabase db = connection();
    if (!db.tables().contains(u"schema_version"_s, Qt::CaseInsensitive)) {
        *error = QObject::tr("%1 不是送货单数据库").arg(m_filePath);
        return false;
    }
    for (int v = schemaVersion() + 1;; ++v) {
        const QString script = readResource(u":/schema/schema-%1.sql"_s.arg(v));
        if (script.isEmpty())
            return true;
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        if (!runSqlScript(db, script, error)
            || !q.exec(u"insert into schema_version (version) values (%1)"_s.arg(v))) {
            if (error->isEmpty())
                *error = q.lastError().text();
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            return false;
        }
    }
}

bool Database::beginIfNone()
{
    if (m_inTransaction)
        return true;
    // Immediate: the write lock is taken (and waited for) at the start. A deferred transaction
    // that reads first and writes later fails at once when another connection wrote meanwhile.
    QSqlQuery q(connection());
    if (!q.exec(u"begin immediate"_s)) {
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
        return false;
    }
    m_inTransaction = false;
    return true;
}

bool Database::rollbackIfOpen()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    return connection().rollback();
}

} // namespace shd
