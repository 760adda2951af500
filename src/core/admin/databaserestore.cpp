#include "databaserestore.h"

#include "syslog.h"

#include "data/connectionpause.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "serverbackup.h"
#include "filebytecopy.h"
#include "filequickcheck.h"
#include "data/databasefilelock.h"
#include "data/engineerror.h"
#include "data/schemacheck.h"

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

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

QAtomicInt g_checkCounter;

QString restoreNativePath(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

std::filesystem::path restoreFsPath(const QString &p)
{
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}

/// The journals SQLite keeps beside a file of ours (never the live file's: a log beside the
/// live file may hold commits of a program still working on it).
void removeStagedSidecars(const QString &path)
{
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    QFile::remove(path + u"-journal"_s);
}

/// Copies a file that no connection has open (the chosen backup, or a log beside it) in the
/// kernel, flushed to the disk before it counts as written. The copy is the owner's alone.
bool copyFile(const QString &from, const QString &to, const DatabaseRestore::Progress &progress, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("无法读取 %1: %2").arg(restoreNativePath(from), in.errorString());
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QObject::tr("无法写入 %1: %2").arg(restoreNativePath(to), out.errorString());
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
        *error = QObject::tr("无法写入 %1: %2").arg(restoreNativePath(to), QString::fromLocal8Bit(std::strerror(errorNumber)));
        return false;
    }
    return true;
}

/// A log that belongs with a chosen file: SQLite's write-ahead log or rollback journal
/// beside it, when it holds anything.
QStringList logsBeside(const QString &file)
{
    QStringList logs;
    for (const QString &suffix : {u"-wal"_s, u"-journal"_s}) {
        const QFileInfo log(file + suffix);
        if (log.isFile() && log.size() > 0)
            logs.append(suffix);
    }
    return logs;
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
    migrated.setFileLocking(false); // the staged file is this restore's alone
    QString error;
    if (!migrated.open(path, &error))
        return error;
    // Brought up to date, the file must hold every table, column, view and index the program
    // works with: a backup that lacks one would be "restored" into a database no note opens.
    const QStringList lacking = SchemaCheck::missing(migrated.connection());
    migrated.close();
    if (!lacking.isEmpty())
        return QObject::tr("备份不是完整的送货单数据库: %1").arg(lacking.mid(0, 5).join(u"; "_s));
    return {};
}

DatabaseRestore::Result DatabaseRestore::restore(const QString &file, const QString &backupFolder,
                                                 const Progress &progress)
{
    // The log of the database being replaced: what the backup lacks of it is carried over, so a
    // restore never takes back the record of what happened since the backup.
    SysLog log(m_db);
    const QList<SysLog::Row> earlier = log.rows();
    Result r = run(file, backupFolder, progress);
    r.error = EngineError::explained(r.error);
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

DatabaseRestore::Result DatabaseRestore::run(const QString &file, const QString &backupFolder, const Progress &progress)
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
        r.error = QObject::tr("找不到文件 %1").arg(restoreNativePath(file.trimmed()));
        return r;
    }
    if (source.canonicalFilePath() == QFileInfo(live).canonicalFilePath()) {
        r.refused = true;
        r.error = QObject::tr("不能用正在使用的数据库文件恢复");
        return r;
    }
    r.error = ConnectionPause::busyReason(*m_db);
    if (!r.error.isEmpty()) {
        r.busy = true;
        return r;
    }

    // 1. The backup copied beside the live file, checked and brought up to date there.
    //    The chosen file is checked while it is copied (the check reads from the page cache
    //    what the copy reads); when it changed meanwhile, the copy itself is checked after.
    //    A log beside the chosen file holds transactions the file alone lacks: it is copied
    //    with it, and the copy, opened with its log, is what is checked.
    const QString staged = LeftoverFiles::reserveStaged(live, u"restoring"_s, &r.error);
    if (staged.isEmpty())
        return r;
    QFile::remove(staged); // reserved; the copy creates it anew
    auto dropStaged = [&] {
        QFile::remove(staged);
        removeStagedSidecars(staged);
    };
    const QStringList logs = logsBeside(source.absoluteFilePath());
    const QDateTime modifiedBefore = source.lastModified();
    const qint64 sizeBefore = source.size();
    std::atomic<bool> stopCheck{false};
    QString sourceProblem;
    std::thread checker;
    if (logs.isEmpty())
        checker = std::thread([&] { sourceProblem = FileQuickCheck::run(source.absoluteFilePath(), stopCheck); });
    bool copied = copyFile(source.absoluteFilePath(), staged, progress, &r.error);
    for (const QString &log : logs) {
        if (copied)
            copied = copyFile(source.absoluteFilePath() + log, staged + log, {}, &r.error);
    }
    if (!copied)
        stopCheck = true;
    if (checker.joinable())
        checker.join();
    if (!copied) {
        dropStaged();
        return r;
    }
    const QFileInfo after(source.absoluteFilePath());
    const bool unchanged = logs.isEmpty() && after.lastModified() == modifiedBefore && after.size() == sizeBefore;
    if (unchanged && !sourceProblem.isEmpty()) {
        r.refused = true;
        r.error = sourceProblem;
        dropStaged();
        return r;
    }
    r.error = checkAndMigrate(staged, unchanged);
    if (!r.error.isEmpty()) {
        r.refused = true;
        dropStaged();
        return r;
    }
    // Closing the check's connections folded any log into the staged file.
    removeStagedSidecars(staged);
    // Between closing this program's connection and taking the lock below, another program may
    // open the database first and clear what earlier restores left behind: the staged file is
    // marked in use until the lock is held. (No connection of SQLite's has this file open, so the
    // descriptor takes no lock of SQLite's with it when it is closed.)
    QFile stagedMark(staged);
    if (!stagedMark.open(QIODevice::ReadOnly) || !LeftoverFiles::markInUse(stagedMark.handle())) {
        r.error = QObject::tr("无法读取 %1: %2").arg(restoreNativePath(staged), stagedMark.errorString());
        dropStaged();
        return r;
    }

    // 2. Close the connection; what the other windows show is closed with it and re-opened
    //    by resume() whatever happens below.
    ConnectionPause pause(*m_db);
    if (!pause.pause(&r.error)) {
        r.busy = true;
        dropStaged();
        return r;
    }
    // From here to the swap no program of ours opens the live file: one that tries waits, and
    // then opens the restored file. Programs that have it open keep the restore out.
    DatabaseFileLock swapLock;
    const QDateTime now = QDateTime::currentDateTime();
    auto fail = [&](const QString &why) {
        r.error = why;
        stagedMark.close();
        dropStaged();
        swapLock.release();
        QString reopenError;
        if (!pause.resume(&reopenError))
            r.error += u"\n"_s + reopenError;
        return r;
    };
    bool busy = false;
    QString lockError;
    if (!swapLock.acquire(live, DatabaseFileLock::Mode::Exclusive, 3000, &lockError, &busy)) {
        r.busy = busy;
        return fail(lockError);
    }
    stagedMark.close(); // the lock now keeps every other program out
    // Closing the last connection folds the WAL into the file and removes it; a WAL still there
    // belongs to another program working on this database (one that does not take our lock).
    // It may hold that program's commits: it stays, and so does the live file.
    if (QFileInfo::exists(live + u"-wal"_s) || QFileInfo::exists(live + u"-journal"_s)) {
        r.busy = true;
        return fail(QObject::tr("数据库正被其他程序使用，请先关闭其他程序"));
    }

    // 3. The live file kept as the pre-restore backup: a second name for the closed file (no
    //    copy), or, where the folder cannot hold one, SQLite's backup of it.
    QDir dir(backupFolder);
    if (!dir.mkpath(u"."_s))
        return fail(QObject::tr("无法创建文件夹 %1").arg(restoreNativePath(backupFolder)));
    bool linked = false;
    for (int n = 1; n < 10000 && !linked; ++n) {
        const QString target = dir.absoluteFilePath(DatabaseBackup::fileName(now, u"beforeRestore"_s, n));
        if (QFileInfo::exists(target) || QFileInfo::exists(target + u".part"_s))
            continue;
        std::error_code ec;
        std::filesystem::create_hard_link(restoreFsPath(live), restoreFsPath(target), ec);
        if (!ec) {
            r.previousBackup = target;
            linked = true;
        } else if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (!linked) {
        // Only SQLite reads the live file: a connection of its own (no lock file: this restore
        // holds it), the only one on the file while the lock is held.
        Database old;
        old.setFileLocking(false);
        QString error;
        if (!old.open(live, &error))
            return fail(QObject::tr("无法备份当前数据库: %1").arg(error));
        const DatabaseBackup::Result b = DatabaseBackup(&old).backupTo(backupFolder, now, {}, u"beforeRestore"_s);
        old.close();
        if (!b.ok)
            return fail(QObject::tr("无法备份当前数据库: %1").arg(b.error));
        r.previousBackup = b.filePath;
    }

    // 4. The swap: one rename, which replaces the live file whole or not at all.
    std::error_code ec;
    std::filesystem::rename(restoreFsPath(staged), restoreFsPath(live), ec);
    if (ec) {
        // The second name must not stay a name of the live file; a backup of its own is kept
        // and named.
        if (linked) {
            QFile::remove(r.previousBackup);
            r.previousBackup.clear();
        }
        return fail(QObject::tr("无法替换数据库文件: %1").arg(QString::fromStdString(ec.message())));
    }
    LeftoverFiles::syncFolderOf(live);
    removeStagedSidecars(staged);
    swapLock.release();
    QString error;
    if (!pause.resume(&error)) {
        r.error = error;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace shd
