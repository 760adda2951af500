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
            static int serial = 0;
            m_schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
            const QString url = base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=") + m_schema;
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

private:
    void dropServerSchema()
    {
        if (m_schema.isEmpty())
            return;
        const QString name = QStringLiteral("shd-test-drop");
        {
            QString ignored;
            if (openServerConnection(name, qEnvironmentVariable("SHD_TEST_PG_URL"), &ignored))
                QSqlQuery(QSqlDatabase::database(name, false)).exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
        m_schema.clear();
    }

    QString m_schema;
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    Current m_current;
};

} // namespace shd
