#include "databaserestore.h"

#include "syslog.h"

#include "data/connectionpause.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "serverbackup.h"
#include "filebytecopy.h"
#include "filequickcheck.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

QAtomicInt g_checkCounter;

QString nativePath(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

std::filesystem::path fsPath(const QString &p)
{
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}

void removeSidecars(const QString &dbPath)
{
    QFile::remove(dbPath + u"-wal"_s);
    QFile::remove(dbPath + u"-shm"_s);
    QFile::remove(dbPath + u"-journal"_s);
}

/// Copies a file that no connection has open (the chosen backup) in the kernel, flushed to the
/// disk before it counts as written.
bool copyFile(const QString &from, const QString &to, const DatabaseRestore::Progress &progress, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("无法读取 %1: %2").arg(nativePath(from), in.errorString());
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QObject::tr("无法写入 %1: %2").arg(nativePath(to), out.errorString());
        return false;
    }
    int errorNumber = 0;
    const FileByteCopy::Outcome outcome
        = FileByteCopy::copy(in.handle(), out.handle(), in.size(), 16 << 20, progress, &errorNumber);
    if (outcome == FileByteCopy::Outcome::Stopped) {
        *error = QObject::tr("恢复已取消");
        return false;
    }
    if (outcome == FileByteCopy::Outcome::Failed || ::fsync(out.handle()) != 0) {
        if (errorNumber == 0)
            errorNumber = errno;
        *error = QObject::tr("无法写入 %1: %2").arg(nativePath(to), QString::fromLocal8Bit(std::strerror(errorNumber)));
        return false;
    }
    return true;
}

} // namespace

DatabaseRestore::DatabaseRestore(Database *db)
    : m_db(db ? db : Database::current())
{
}

QString DatabaseRestore::checkAndMigrate(const QString &path, bool checked)
{
    QString reason;
    const QString name = u"shd-restore-check-"_s + QString::number(g_checkCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (!db.open()) {
            reason = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (checked) {
                // The file must still be one SQLite reads.
                if (!q.exec(u"select count(*) from sqlite_master"_s))
                    reason = QObject::tr("不是有效的数据库文件 (%1)").arg(q.lastError().databaseText());
            } else if (!q.exec(u"pragma quick_check"_s)) {
                reason = QObject::tr("不是有效的数据库文件 (%1)").arg(q.lastError().databaseText());
            } else {
                QStringList problems;
                while (q.next())
                    problems.append(q.value(0).toString());
                if (problems != QStringList{u"ok"_s})
                    reason = FileQuickCheck::brokenText(problems);
            }
            if (reason.isEmpty()) {
                if (!db.tables().contains(u"schema_version"_s, Qt::CaseInsensitive)) {
                    reason = QObject::tr("不是送货单数据库");
                } else if (!q.exec(u"select max(version) from schema_version"_s) || !q.next()) {
                    reason = QObject::tr("不是送货单数据库");
                } else if (q.value(0).toInt() > Database::latestSchemaVersion()) {
                    reason = QObject::tr("备份来自更新版本的程序 (数据库版本 %1，本程序 %2)")
                                 .arg(q.value(0).toInt())
                                 .arg(Database::latestSchemaVersion());
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!reason.isEmpty())
        return reason;
    Database migrated;
    QString error;
    if (!migrated.open(path, &error))
        return error;
    migrated.close();
    return {};
}

DatabaseRestore::Result DatabaseRestore::restore(const QString &file, const QString &backupFolder,
                                                 const Progress &progress)
{
    // The log of the database being replaced: what the backup lacks of it is carried over, so a
    // restore never takes back the record of what happened since the backup.
    SysLog log(m_db);
    const QList<SysLog::Row> earlier = log.rows();
    Result r = replaceWith(file, backupFolder, progress);
    if (r.ok) {
        log.carryOver(earlier);
        log.write(QObject::tr("恢复数据库自 %1").arg(QDir::toNativeSeparators(file.trimmed())), QObject::tr("恢复"));
        // What the windows re-read at the swap lacks these rows.
        const QList<Dataset *> datasets = Dataset::workingOn(m_db);
        for (Dataset *ds : datasets) {
            if (ds->isActive() && !ds->isEditing())
                ds->refresh();
        }
        const QList<ResultSet *> results = ResultSet::workingOn(m_db);
        for (ResultSet *rs : results) {
            if (rs->isActive())
                rs->refresh();
        }
    }
    return r;
}

DatabaseRestore::Result DatabaseRestore::replaceWith(const QString &file, const QString &backupFolder,
                                                     const Progress &progress)
{
    if (m_db && m_db->isOpen() && m_db->isServer())
        return ServerBackup(m_db).restore(file, backupFolder, progress);
    Result r;
    if (!m_db || !m_db->isOpen()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    if (ServerBackup::kindOf(file.trimmed()) == ServerBackup::FileKind::ServerDump) {
        r.refused = true;
        r.error = QObject::tr("这是服务器数据库的备份，不能恢复到单机数据库");
        return r;
    }
    const QFileInfo source(file.trimmed());
    const QString live = m_db->filePath();
    if (!source.isFile()) {
        r.refused = true;
        r.error = QObject::tr("找不到文件 %1").arg(nativePath(file.trimmed()));
        return r;
    }
    if (source.canonicalFilePath() == QFileInfo(live).canonicalFilePath()) {
        r.refused = true;
        r.error = QObject::tr("不能用正在使用的数据库文件恢复");
        return r;
    }
    r.error = ConnectionPause::busyReason(*m_db);
    if (!r.error.isEmpty())
        return r;

    // 1. The backup copied beside the live file, checked and brought up to date there.
    //    The chosen file is checked while it is copied (the check reads from the page cache
    //    what the copy reads); when it changed meanwhile, the copy itself is checked after.
    const QString staged = live + u".restoring"_s;
    QFile::remove(staged);
    removeSidecars(staged);
    const QDateTime modifiedBefore = source.lastModified();
    const qint64 sizeBefore = source.size();
    std::atomic<bool> stopCheck{false};
    QString sourceProblem;
    std::thread checker([&] { sourceProblem = FileQuickCheck::run(source.absoluteFilePath(), stopCheck); });
    const bool copied = copyFile(source.absoluteFilePath(), staged, progress, &r.error);
    if (!copied)
        stopCheck = true;
    checker.join();
    if (!copied) {
        QFile::remove(staged);
        return r;
    }
    const QFileInfo after(source.absoluteFilePath());
    const bool unchanged = after.lastModified() == modifiedBefore && after.size() == sizeBefore;
    if (unchanged && !sourceProblem.isEmpty()) {
        r.refused = true;
        r.error = sourceProblem;
        QFile::remove(staged);
        return r;
    }
    r.error = checkAndMigrate(staged, unchanged);
    if (!r.error.isEmpty()) {
        r.refused = true;
        QFile::remove(staged);
        removeSidecars(staged);
        return r;
    }

    // 2. Close the connection; what the other windows show is closed with it and re-opened
    //    by resume() whatever happens below.
    ConnectionPause pause(*m_db);
    if (!pause.pause(&r.error)) {
        QFile::remove(staged);
        return r;
    }
    const QDateTime now = QDateTime::currentDateTime();
    auto fail = [&](const QString &why) {
        r.error = why;
        QFile::remove(staged);
        removeSidecars(staged);
        QString reopenError;
        if (!pause.resume(&reopenError))
            r.error += u"\n"_s + reopenError;
        return r;
    };
    // Closing the last connection folds the WAL into the file and removes it; a WAL still there
    // belongs to another program working on this database.
    if (QFileInfo::exists(live + u"-wal"_s))
        return fail(QObject::tr("数据库正被其他程序使用，请先关闭其他程序"));

    // 3. The live file kept as the pre-restore backup: a second name for the closed file (no
    //    copy), or, where the folder cannot hold one, an online backup.
    QDir dir(backupFolder);
    if (!dir.mkpath(u"."_s))
        return fail(QObject::tr("无法创建文件夹 %1").arg(nativePath(backupFolder)));
    bool kept = false;
    for (int n = 1; n < 10000 && !kept; ++n) {
        const QString target = dir.absoluteFilePath(DatabaseBackup::fileName(now, u"beforeRestore"_s, n));
        if (QFileInfo::exists(target) || QFileInfo::exists(target + u".part"_s))
            continue;
        std::error_code ec;
        std::filesystem::create_hard_link(fsPath(live), fsPath(target), ec);
        if (!ec) {
            r.previousBackup = target;
            kept = true;
        } else if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (!kept) {
        QString error;
        if (!pause.resume(&error))
            return fail(error);
        const DatabaseBackup::Result b = DatabaseBackup(m_db).backupTo(backupFolder, now, {}, u"beforeRestore"_s);
        if (!b.ok)
            return fail(QObject::tr("无法备份当前数据库: %1").arg(b.error));
        r.previousBackup = b.filePath;
        if (!pause.pause(&error))
            return fail(error);
    }

    // 4. The swap: one rename, which replaces the live file whole or not at all.
    std::error_code ec;
    std::filesystem::rename(fsPath(staged), fsPath(live), ec);
    if (ec) {
        // The second name must not stay a name of the live file; a backup of its own is kept
        // and named.
        if (kept) {
            QFile::remove(r.previousBackup);
            r.previousBackup.clear();
        }
        return fail(QObject::tr("无法替换数据库文件: %1").arg(QString::fromStdString(ec.message())));
    }
    removeSidecars(live);
    removeSidecars(staged);
    QString error;
    if (!pause.resume(&error)) {
        r.error = error;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace shd
