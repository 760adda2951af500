#include "databasemaintenance.h"

#include "syslog.h"
#include "serverbackup.h"

#include "data/connectionpause.h"
#include "data/databasefilelock.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/schemacheck.h"
#include "data/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

DatabaseMaintenance::DatabaseMaintenance(Database *db)
    : m_db(db ? db : Database::current())
{
}

QStringList DatabaseMaintenance::check(QString *summary)
{
    if (!m_db || !m_db->isOpen())
        return {QObject::tr("数据库未打开")};
    QStringList problems = SchemaCheck::missing(m_db->connection());
    if (m_db->isServer())
        return problems + ServerBackup(m_db).check(summary);
    QSqlQuery q(m_db->connection());
    if (!q.exec(u"pragma integrity_check"_s))
        return problems
               << (q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    QStringList found;
    while (q.next())
        found.append(q.value(0).toString());
    if (found != QStringList{u"ok"_s})
        problems += found;
    return problems;
}

DatabaseMaintenance::Result DatabaseMaintenance::compact(const QString &backupFolder,
                                                         const DatabaseBackup::Progress &progress)
{
    Result r = run(backupFolder, progress);
    r.error = EngineError::explained(r.error);
    return r;
}

DatabaseMaintenance::Result DatabaseMaintenance::run(const QString &backupFolder, const DatabaseBackup::Progress &progress)
{
    Result r;
    if (!m_db || !m_db->isOpen()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    r.error = ConnectionPause::busyReason(*m_db);
    if (!r.error.isEmpty()) {
        r.busy = true;
        return r;
    }
    // The backup is the first part of the work as the bar shows it, the compaction the rest.
    constexpr qint64 kSpan = 1000;
    constexpr qint64 kBackupShare = 400;
    bool stopped = false;
    auto tell = [&](qint64 at) {
        if (progress && !stopped && !progress(qMin(at, kSpan), kSpan))
            stopped = true;
        return !stopped;
    };
    // The compaction's own backup is logged once the compaction has run its course: one stopped
    // before the swap leaves the live database exactly as it was.
    DatabaseBackup backuper(m_db);
    const DatabaseBackup::Result backup
        = backuper.backupTo(backupFolder, QDateTime::currentDateTime(), [&](qint64 done, qint64 total) {
              return tell(total > 0 ? done * kBackupShare / total : 0);
          }, QString());
    if (!backup.ok) {
        r.cancelled = backup.cancelled;
        r.busy = backup.busy;
        r.backupFile = backup.filePath;
        r.error = backup.cancelled ? backup.error : QObject::tr("备份失败: %1").arg(backup.error);
        return r;
    }
    r.backupFile = backup.filePath;
    const auto logBackupUnlessStopped = [&] {
        if (!r.cancelled)
            backuper.logBackup(backup.filePath);
    };
    if (!tell(kBackupShare)) {
        r.cancelled = true;
        r.error = QObject::tr("压缩已取消");
        return r;
    }
    const QStringList problems = check();
    if (!problems.isEmpty()) {
        logBackupUnlessStopped();
        r.error = QObject::tr("数据库检查发现问题: %1").arg(problems.mid(0, 10).join(u"; "_s));
        return r;
    }
    if (m_db->isServer()) {
        // The server keeps its own pages: the open lists stay as they are.
        QString error;
        logBackupUnlessStopped();
        if (!ServerBackup(m_db).vacuum(&error)) {
            r.error = QObject::tr("压缩失败: %1").arg(error);
            return r;
        }
        tell(kSpan);
        r.ok = true;
        SysLog(m_db).write(QObject::tr("压缩与修复数据库"), QObject::tr("压缩"));
        return r;
    }
    if (!compactFile([&](qint64 done, qint64 total) {
            return tell(kBackupShare + (total > 0 ? done * (kSpan - kBackupShare) / total : 0));
        }, &r)) {
        logBackupUnlessStopped();
        return r;
    }
    logBackupUnlessStopped();
    tell(kSpan);
    r.ok = true;
    SysLog(m_db).write(QObject::tr("压缩与修复数据库"), QObject::tr("压缩"));
    return r;
}

namespace {

struct VacuumProgress
{
    QByteArray stagedPath;
    qint64 expected = 0;
    const DatabaseBackup::Progress *progress = nullptr;
    bool stopped = false;
};

int vacuumProgress(void *arg)
{
    auto *p = static_cast<VacuumProgress *>(arg);
    struct stat st;
    const qint64 written = ::stat(p->stagedPath.constData(), &st) == 0 ? qint64(st.st_size) : 0;
    if (*p->progress && !(*p->progress)(qMin(written, p->expected), p->expected))
        p->stopped = true;
    return p->stopped ? 1 : 0;
}

} // namespace

bool DatabaseMaintenance::compactFile(const DatabaseBackup::Progress &progress, Result *r)
{
    const QString live = m_db->filePath();
    ConnectionPause pause(*m_db);
    if (!pause.pause(&r->error)) {
        r->busy = true;
        return false;
    }
    DatabaseFileLock swapLock;
    QString staged;
    auto fail = [&](const QString &why) {
        r->error = why;
        if (!staged.isEmpty()) {
            QFile::remove(staged);
            QFile::remove(staged + u"-journal"_s);
        }
        swapLock.release();
        QString reopenError;
        if (!pause.resume(&reopenError))
            r->error += u"\n"_s + reopenError;
        return false;
    };
    // While the compacted copy is written and put in place, no program of ours opens the file
    // (one that tries waits for the swap, or reports the database busy): a note saved meanwhile
    // would be in neither file.
    bool busy = false;
    QString lockError;
    if (!swapLock.acquire(live, DatabaseFileLock::Mode::Exclusive, 3000, &lockError, &busy)) {
        r->busy = busy;
        return fail(lockError);
    }
    if (QFileInfo::exists(live + u"-wal"_s) || QFileInfo::exists(live + u"-journal"_s)) {
        r->busy = true;
        return fail(QObject::tr("数据库正被其他程序使用，请先关闭其他程序"));
    }
    staged = LeftoverFiles::reserveStaged(live, u"compacting"_s, &r->error);
    if (staged.isEmpty())
        return fail(r->error);

    // SQLite alone reads the live file: a connection of its own, the only one while the lock
    // is held, writes the compacted database into the (empty) staged file.
    sqlite3 *h = nullptr;
    QString error;
    VacuumProgress told;
    told.stagedPath = QFile::encodeName(staged);
    told.progress = &progress;
    if (sqlite3_open_v2(QFile::encodeName(live).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, "
                                  "pragma_freelist_count, pragma_page_size",
                               -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            told.expected = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_progress_handler(h, 20000, vacuumProgress, &told);
        const QByteArray target = told.stagedPath;
        if (sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(h));
        } else {
            sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE && !told.stopped)
                error = QString::fromUtf8(sqlite3_errmsg(h));
        }
        sqlite3_finalize(st);
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
    }
    sqlite3_close(h);
    if (told.stopped) {
        r->cancelled = true;
        return fail(QObject::tr("压缩已取消"));
    }
    if (!error.isEmpty())
        return fail(QObject::tr("压缩失败: %1").arg(error));
    {
        // SQLite does not flush what VACUUM INTO writes.
        QFile written(staged);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            return fail(QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(staged), written.errorString()));
    }
    // The swap: from here on the compaction is no longer stopped.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(staged).toStdString()),
                            std::filesystem::path(QFile::encodeName(live).toStdString()), ec);
    if (ec)
        return fail(QObject::tr("无法替换数据库文件: %1").arg(QString::fromStdString(ec.message())));
    LeftoverFiles::syncFolderOf(live);
    QFile::remove(staged + u"-journal"_s);
    swapLock.release();
    // Resuming opens every dataset and list again on the rebuilt file (row ids of tables without
    // a key may have changed).
    if (!pause.resume(&r->error))
        return false;
    return true;
}

} // namespace shd
