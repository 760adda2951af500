#pragma once

#include "data/database.h"
#include "data/sqldialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace shd {

/// The delivered database in a temporary folder, as the tests use it. The folder lives as long
/// as this object (a class member: one folder for the test class); each create() starts from a
/// freshly delivered file.
///
/// With SHD_TEST_ENGINE=postgresql the database is made on the server SHD_TEST_PG_URL names
/// instead, in a schema of its own that create() drops and makes anew; the folder still serves
/// for the other files a test writes.
class TestDatabase
{
public:
    /// Whether this run works on the server.
    static bool onServer() { return qEnvironmentVariable("SHD_TEST_ENGINE") == QStringLiteral("postgresql"); }
    /// For a test that is about the embedded file itself (its backup, its pages): skipped on the server.
#define SHD_SKIP_ON_SERVER(why)                                                                                  \
    do {                                                                                                       \
        if (shd::TestDatabase::onServer())                                                                     \
            QSKIP(why);                                                                                        \
    } while (false)

    /// Whether the open database is also Database::current(), which windows and services use.
    enum class Current { Leave, Set };

    explicit TestDatabase(Current current = Current::Leave)
        : m_current(current)
    {
    }
    ~TestDatabase()
    {
        close();
        dropServerSchema();
    }
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    /// Replaces the folder's Delivery.pmc with the delivered database and opens it.
    bool create(QString *error)
    {
        close();
        if (!m_dir.isValid()) {
            if (error)
                *error = m_dir.errorString();
            return false;
        }
        if (onServer()) {
            const QString base = qEnvironmentVariable("SHD_TEST_PG_URL");
            if (base.isEmpty()) {
                if (error)
                    *error = QStringLiteral("no PostgreSQL test server (SHD_TEST_PG_URL; scripts/test starts one)");
                return false;
            }
            dropServerSchema();
            const QString url = newServerTarget(&m_schema);
            return Database::createDelivered(url, error) && open(url, error);
        }
        const QString file = path();
        QFile::remove(file);
        return Database::createDelivered(file, error) && open(file, error);
    }

    /// What create() opens: the file, or the server URL with this fixture's schema.
    QString target() const
    {
        if (!onServer())
            return path();
        const QString base = qEnvironmentVariable("SHD_TEST_PG_URL");
        return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=") + m_schema;
    }

    /// Opens an existing file (a home's database, say) in place of the one open now.
    bool open(const QString &filePath, QString *error)
    {
        close();
        auto db = std::make_unique<Database>();
        if (!db->open(filePath, error))
            return false;
        m_db = std::move(db);
        if (m_current == Current::Set)
            Database::setCurrent(m_db.get());
        return true;
    }

    /// Closes the database; the Database's destructor also clears Database::current().
    void close() { m_db.reset(); }

    /// The open database; as with a pointer, a const fixture still hands out a usable one.
    Database &db() const
    {
        Q_ASSERT(m_db);
        return *m_db;
    }
    /// The database file create() writes.
    QString path() const { return filePath(QStringLiteral("Delivery.pmc")); }
    /// Another file in the same temporary folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// A product under the root type whose code and name are `code`; answers its fID.
    qint64 addProduct(const QString &code) const
    {
        QSqlQuery q(db().connection());
        q.prepare(QStringLiteral("insert into tproduct (fTypeID, fTypeCode, fCode, fName, fUnitsName) "
                                 "values (1, '001', ?, ?, '个') returning fID"));
        q.addBindValue(code);
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    /// A table a test makes for itself, written as for the embedded engine, as the engine in
    /// use takes it.
    static QString ddl(const QString &embeddedDdl)
    {
        return onServer() ? SqlDialect::serverScript(embeddedDdl) : embeddedDdl;
    }

    /// Makes every insert into table fail with message (when `when` holds for the new row, a
    /// condition on new.column); named so that allowInserts(name, table) lifts it again.
    bool refuseInserts(const QString &name, const QString &table, const QString &message, const QString &when = {}) const
    {
        QSqlQuery q(db().connection());
        QString quoted = message;
        quoted.replace(u'\'', QStringLiteral("''"));
        if (!onServer()) {
            return q.exec(QStringLiteral("create trigger %1 before insert on %2 %3 begin select raise(abort, '%4'); end")
                              .arg(name, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when, quoted));
        }
        return q.exec(QStringLiteral("create or replace function %1() returns trigger language plpgsql as $$ begin "
                                     "raise exception '%2'; end $$")
                          .arg(name, quoted))
               && q.exec(QStringLiteral("create trigger %1 before insert on %2 for each row %3 execute function %1()")
                             .arg(name, table, when.isEmpty() ? QString() : QStringLiteral("when (") + when + u')'));
    }
    bool allowInserts(const QString &name, const QString &table) const
    {
        QSqlQuery q(db().connection());
        return q.exec(onServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table)
                                 : QStringLiteral("drop trigger %1").arg(name));
    }

    /// Foreign keys as declared are enforced (the embedded engine needs telling; a server always does).
    bool enforceForeignKeys() const
    {
        return onServer() || QSqlQuery(db().connection()).exec(QStringLiteral("pragma foreign_keys=on"));
    }

    /// Whether the engine answers sql (its '?' marks standing for text values) through the index
    /// named; *plan gets the plan as the engine tells it.
    bool usesIndex(const QString &sql, const QString &index, QString *plan) const
    {
        QSqlQuery q(db().connection());
        plan->clear();
        if (!onServer()) {
            if (!q.prepare(QStringLiteral("explain query plan ") + sql))
                return false;
            for (qsizetype i = sql.count(u'?'); i > 0; --i)
                q.addBindValue(QStringLiteral("x"));
            if (!q.exec())
                return false;
            while (q.next())
                *plan += q.value(3).toString() + u'\n';
            return plan->contains(QStringLiteral("USING INDEX ") + index)
                   || plan->contains(QStringLiteral("USING COVERING INDEX ") + index);
        }
        // A server plans a few rows as a scan whatever its indexes, and explains no prepared
        // statement: ask whether the index can answer, with the test's own text as the values.
        QString literal = sql;
        literal.replace(u'?', QStringLiteral("'1'"));
        q.exec(QStringLiteral("set enable_seqscan = off"));
        const bool ok = q.exec(QStringLiteral("explain ") + literal);
        while (ok && q.next())
            *plan += q.value(0).toString() + u'\n';
        QSqlQuery(db().connection()).exec(QStringLiteral("set enable_seqscan = on"));
        return ok && !plan->contains(QStringLiteral("Seq Scan")) && plan->contains(index, Qt::CaseInsensitive);
    }

    /// How many log rows carry this event ("登录系统", "退出系统"); -1 when the log cannot be read.
    int logRows(const QString &upName) const
    {
        QSqlQuery q(db().connection());
        q.prepare(QStringLiteral("select count(*) from tsyslog where up_name=?"));
        q.addBindValue(upName);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    /// A URL on the test server naming a schema of its own that nothing uses yet (*schema).
    static QString newServerTarget(QString *schema)
    {
        static int serial = 0;
        *schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        const QString base = qEnvironmentVariable("SHD_TEST_PG_URL");
        return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=") + *schema;
    }
    /// Drops a schema newServerTarget() named, with everything in it.
    static void dropSchema(const QString &schema)
    {
        if (schema.isEmpty())
            return;
        const QString name = QStringLiteral("shd-test-drop");
        {
            QString ignored;
            if (openServerConnection(name, qEnvironmentVariable("SHD_TEST_PG_URL"), &ignored))
                QSqlQuery(QSqlDatabase::database(name, false)).exec(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    void dropServerSchema()
    {
        dropSchema(m_schema);
        m_schema.clear();
    }

    QString m_schema;
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    Current m_current;
};

} // namespace shd
