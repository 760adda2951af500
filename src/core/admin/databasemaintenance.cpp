#include "databasemaintenance.h"

#include "syslog.h"
#include "serverbackup.h"

#include "data/connectionpause.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"

#include <QObject>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

DatabaseMaintenance::DatabaseMaintenance(Database *db)
    : m_db(db ? db : Database::current())
{
}

QStringList DatabaseMaintenance::check()
{
    if (!m_db || !m_db->isOpen())
        return {QObject::tr("数据库未打开")};
    if (m_db->isServer())
        return ServerBackup(m_db).check();
    QSqlQuery q(m_db->connection());
    if (!q.exec(u"pragma integrity_check"_s))
        return {q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText()};
    QStringList problems;
    while (q.next())
        problems.append(q.value(0).toString());
    if (problems == QStringList{u"ok"_s})
        return {};
    return problems;
}

DatabaseMaintenance::Result DatabaseMaintenance::compact(const QString &backupFolder,
                                                         const DatabaseBackup::Progress &progress)
{
    Result r;
    if (!m_db || !m_db->isOpen()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    r.error = ConnectionPause::busyReason(*m_db);
    if (!r.error.isEmpty())
        return r;
    const DatabaseBackup::Result backup = DatabaseBackup(m_db).backupTo(backupFolder, progress);
    if (!backup.ok) {
        r.error = QObject::tr("备份失败: %1").arg(backup.error);
        return r;
    }
    r.backupFile = backup.filePath;
    const QStringList problems = check();
    if (!problems.isEmpty()) {
        r.error = QObject::tr("数据库检查发现问题: %1").arg(problems.mid(0, 10).join(u"; "_s));
        return r;
    }
    if (m_db->isServer()) {
        // The server keeps its own pages: the open lists stay as they are.
        QString error;
        if (!ServerBackup(m_db).vacuum(&error)) {
            r.error = QObject::tr("压缩失败: %1").arg(error);
            return r;
        }
        r.ok = true;
        SysLog(m_db).write(QObject::tr("压缩与修复数据库"), QObject::tr("压缩"));
        return r;
    }
    QSqlQuery q(m_db->connection());
    if (!q.exec(u"vacuum"_s)) {
        r.error = QObject::tr("压缩失败: %1").arg(q.lastError().databaseText());
        return r;
    }
    // In WAL mode the rebuilt pages sit in the log until a checkpoint; truncate it so the file
    // is small on disk now.
    q.exec(u"pragma wal_checkpoint(TRUNCATE)"_s);
    const QList<Dataset *> datasets = Dataset::workingOn(m_db);
    for (Dataset *ds : datasets) {
        if (ds->isActive())
            ds->refresh();
    }
    // Pages already read may hold row ids from before the rebuild.
    const QList<ResultSet *> results = ResultSet::workingOn(m_db);
    for (ResultSet *rs : results) {
        if (rs->isActive())
            rs->refresh();
    }
    r.ok = true;
    SysLog(m_db).write(QObject::tr("压缩与修复数据库"), QObject::tr("压缩"));
    return r;
}

} // namespace shd
