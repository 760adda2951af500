#pragma once

#include "data/database.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace shd {

/// The delivered database in a temporary folder, as the tests use it. The folder lives as long
/// as this object (a class member: one folder for the test class); each create() starts from a
/// freshly delivered file.
class TestDatabase
{
public:
    /// Whether the open database is also Database::current(), which windows and services use.
    enum class Current { Leave, Set };

    explicit TestDatabase(Current current = Current::Leave)
        : m_current(current)
    {
    }
    ~TestDatabase() { close(); }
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
        const QString file = path();
        QFile::remove(file);
        return Database::createDelivered(file, error) && open(file, error);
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
                                 "values (1, '001', ?, ?, '个')"));
        q.addBindValue(code);
        q.addBindValue(code);
        q.exec();
        return q.lastInsertId().toLongLong();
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
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    Current m_current;
};

} // namespace shd
