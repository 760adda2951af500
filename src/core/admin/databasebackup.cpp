#include "databasebackup.h"

#include "syslog.h"

#include "data/database.h"
#include "serverbackup.h"
#include "filebytecopy.h"
#include "filequickcheck.h"
#include "filestructurecheck.h"
#include "data/databasefilelock.h"
#include "data/engineerror.h"
#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

sqlite3 *handleOf(const Database &db)
{
    const QVariant v = db.connection().driver() ? db.connection().driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

QString sqliteText(sqlite3 *h)
{
    return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QObject::tr("内存不足");
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + u"-journal"_s);
}

// The backup's own file is written through a thin layer over the default VFS that gathers the
// page-sized writes of the online backup, which come in ascending order, into large sequential
// writes: one system call per 64 KB instead of one per page. Anything else the pager does
// (read, size, truncate, sync, unlock, close) first writes out what is gathered, so SQLite
// always sees the file as it wrote it.
struct GatheredFile
{
    sqlite3_file base;
    sqlite3_file *real;
    QByteArray *gathered;
    sqlite3_int64 gatheredAt;
};

constexpr qsizetype kGatherBytes = 8 << 20;
// The unix VFS writes at most 128 KB less one byte per call.
constexpr qsizetype kWriteChunk = 64 << 10;

sqlite3_vfs *g_defaultVfs = nullptr;

int writeOutGathered(GatheredFile *f)
{
    int rc = SQLITE_OK;
    for (qsizetype off = 0; off < f->gathered->size() && rc == SQLITE_OK; off += kWriteChunk) {
        const int n = int(qMin(kWriteChunk, f->gathered->size() - off));
        rc = f->real->pMethods->xWrite(f->real, f->gathered->constData() + off, n, f->gatheredAt + off);
    }
    f->gathered->clear();
    return rc;
}

GatheredFile *gatheredOf(sqlite3_file *p)
{
    return reinterpret_cast<GatheredFile *>(p);
}

int gatheredClose(sqlite3_file *p)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    const int closed = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->gathered;
    sqlite3_free(f->real);
    return rc != SQLITE_OK ? rc : closed;
}

int gatheredRead(sqlite3_file *p, void *buf, int n, sqlite3_int64 at)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xRead(f->real, buf, n, at);
}

int gatheredWrite(sqlite3_file *p, const void *buf, int n, sqlite3_int64 at)
{
    GatheredFile *f = gatheredOf(p);
    if (!f->gathered->isEmpty() && at == f->gatheredAt + f->gathered->size()
        && f->gathered->size() + n <= kGatherBytes) {
        f->gathered->append(static_cast<const char *>(buf), n);
        return SQLITE_OK;
    }
    const int rc = writeOutGathered(f);
    if (rc != SQLITE_OK)
        return rc;
    if (n >= kWriteChunk)
        return f->real->pMethods->xWrite(f->real, buf, n, at);
    f->gatheredAt = at;
    f->gathered->append(static_cast<const char *>(buf), n);
    return SQLITE_OK;
}

int gatheredTruncate(sqlite3_file *p, sqlite3_int64 size)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, size);
}

int gatheredSync(sqlite3_file *p, int flags)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xSync(f->real, flags);
}

int gatheredFileSize(sqlite3_file *p, sqlite3_int64 *size)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileSize(f->real, size);
}

int gatheredLock(sqlite3_file *p, int level)
{
    return gatheredOf(p)->real->pMethods->xLock(gatheredOf(p)->real, level);
}

int gatheredUnlock(sqlite3_file *p, int level)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xUnlock(f->real, level);
}

int gatheredCheckReservedLock(sqlite3_file *p, int *out)
{
    return gatheredOf(p)->real->pMethods->xCheckReservedLock(gatheredOf(p)->real, out);
}

int gatheredFileControl(sqlite3_file *p, int op, void *arg)
{
    GatheredFile *f = gatheredOf(p);
    const int rc = writeOutGathered(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileControl(f->real, op, arg);
}

int gatheredSectorSize(sqlite3_file *p)
{
    return gatheredOf(p)->real->pMethods->xSectorSize(gatheredOf(p)->real);
}

int gatheredDeviceCharacteristics(sqlite3_file *p)
{
    return gatheredOf(p)->real->pMethods->xDeviceCharacteristics(gatheredOf(p)->real);
}

const sqlite3_io_methods &gatheredMethods()
{
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m{};
        m.iVersion = 1; // no shared memory: the backup's file is written without a log
        m.xClose = gatheredClose;
        m.xRead = gatheredRead;
        m.xWrite = gatheredWrite;
        m.xTruncate = gatheredTruncate;
        m.xSync = gatheredSync;
        m.xFileSize = gatheredFileSize;
        m.xLock = gatheredLock;
        m.xUnlock = gatheredUnlock;
        m.xCheckReservedLock = gatheredCheckReservedLock;
        m.xFileControl = gatheredFileControl;
        m.xSectorSize = gatheredSectorSize;
        m.xDeviceCharacteristics = gatheredDeviceCharacteristics;
        return m;
    }();
    return methods;
}

int gatheredOpen(sqlite3_vfs *, const char *name, sqlite3_file *p, int flags, int *outFlags)
{
    GatheredFile *f = gatheredOf(p);
    f->base.pMethods = nullptr;
    f->real = static_cast<sqlite3_file *>(sqlite3_malloc(g_defaultVfs->szOsFile));
    if (!f->real)
        return SQLITE_NOMEM;
    std::memset(f->real, 0, size_t(g_defaultVfs->szOsFile));
    const int rc = g_defaultVfs->xOpen(g_defaultVfs, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(f->real);
        return rc;
    }
    f->gathered = new QByteArray;
    f->gathered->reserve(kGatherBytes);
    f->gatheredAt = 0;
    f->base.pMethods = &gatheredMethods();
    return SQLITE_OK;
}

/// The VFS the backup's file is opened with (registered once, never the default).
const char *gatheringVfs()
{
    static const char *name = [] {
        static sqlite3_vfs vfs;
        g_defaultVfs = sqlite3_vfs_find(nullptr);
        vfs = *g_defaultVfs;
        vfs.zName = "shd-gathered-writes";
        vfs.szOsFile = int(sizeof(GatheredFile));
        vfs.xOpen = gatheredOpen;
        vfs.pNext = nullptr;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

qint64 pragmaNumber(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

QByteArray pragmaText(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    QByteArray v;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return v;
}

QString errnoText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

/// The one descriptor this process holds on the file at path (SQLite's: nothing else of ours
/// opens the live file), or -1 when there is none or more than one. Only looked at, never
/// opened or closed: closing any descriptor of a file would drop SQLite's locks on it.
int soleDescriptorOf(const QString &path)
{
    struct stat want;
    if (::stat(QFile::encodeName(path).constData(), &want) != 0)
        return -1;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    int count = 0;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || n == ::dirfd(dir))
            continue;
        struct stat st;
        if (::fstat(int(n), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == want.st_dev && st.st_ino == want.st_ino) {
            found = int(n);
            ++count;
        }
    }
    ::closedir(dir);
    if (count != 1 || (::fcntl(found, F_GETFL) & O_ACCMODE) == O_WRONLY)
        return -1;
    return found;
}

} // namespace

DatabaseBackup::DatabaseBackup(Database *db)
    : m_db(db ? db : Database::current())
{
}

QString DatabaseBackup::fileName(const QDateTime &when, const QString &tag, int n)
{
    QString name = u"DataBak_"_s + when.toString(u"yyyyMMdd_HHmm"_s);
    if (!tag.isEmpty())
        name += u"_"_s + tag;
    if (n > 1)
        name += u"_"_s + QString::number(n);
    return name + u".bak"_s;
}

DatabaseBackup::Result DatabaseBackup::backupTo(const QString &folder, const Progress &progress, const QString &tag)
{
    const Result r = backupTo(folder, QDateTime::currentDateTime(), progress, tag);
    if (r.ok)
        logBackup(r.filePath);
    return r;
}

void DatabaseBackup::logBackup(const QString &filePath)
{
    SysLog(m_db).write(QObject::tr("备份数据库到 %1").arg(QDir::toNativeSeparators(filePath)), QObject::tr("备份"));
}

DatabaseBackup::Result DatabaseBackup::backupTo(const QString &folder, const QDateTime &when,
                                                const Progress &progress, const QString &tag)
{
    Result r = run(folder, when, progress, tag);
    r.error = EngineError::explained(r.error);
    return r;
}

DatabaseBackup::Result DatabaseBackup::run(const QString &folder, const QDateTime &when, const Progress &progress,
                                           const QString &tag)
{
    if (m_db && m_db->isOpen() && m_db->isServer())
        return ServerBackup(m_db).backupTo(folder, when, progress, tag);
    Result r;
    if (!m_db || !m_db->isOpen()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    const QString dirPath = folderIn(folder, m_db);
    QDir dir(dirPath);
    if (dirPath.isEmpty() || !dir.mkpath(u"."_s)) {
        r.error = QObject::tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dirPath));
        return r;
    }
    r.leftoversRemoved = LeftoverFiles::removeInBackupFolder(dir.absolutePath());
    QFile held;
    const QString partPath = reservePart(dir, when, tag, &held, &r.error);
    if (partPath.isEmpty())
        return r;
    auto dropPart = [&] {
        removeWithJournal(partPath);
        held.close();
    };
    // The copy's structure is checked before it counts: a damaged database is not refused a
    // copy (it may be all there is), but the copy says what it is.
    QString problem;
    if (!copyInto(partPath, progress, &r.error, &problem)) {
        r.cancelled = r.error == QObject::tr("备份已取消");
        r.busy = r.error == QObject::tr("有未完成的事务，请稍后再备份");
        dropPart();
        return r;
    }
    if (!problem.isEmpty()) {
        const QString damagedTag = tag.isEmpty() ? u"damaged"_s : tag + u"_damaged"_s;
        if (publishPart(dir, partPath, when, damagedTag, &r)) {
            LeftoverFiles::syncFolderOf(r.filePath);
            r.ok = false;
            r.damaged = true;
            r.error = QObject::tr("数据库文件已损坏，备份不能用来恢复。损坏的副本保存为 %1。\n%2")
                          .arg(QDir::toNativeSeparators(r.filePath), problem);
            held.close();
            return r;
        }
        r.error = problem;
        dropPart();
        return r;
    }
    if (publishPart(dir, partPath, when, tag, &r)) {
        // The rename is on the disk before the backup is reported.
        LeftoverFiles::syncFolderOf(r.filePath);
        held.close();
        return r;
    }
    dropPart();
    if (r.error.isEmpty())
        r.error = QObject::tr("备份文件名已用完");
    return r;
}

QString DatabaseBackup::folderIn(const QString &folder, const Database *db)
{
    const QString typed = QDir::fromNativeSeparators(folder.trimmed());
    if (typed.isEmpty() || !QDir::isRelativePath(typed))
        return typed;
    QString home;
    if (db && !db->isServer() && !db->filePath().isEmpty())
        home = QFileInfo(db->filePath()).absolutePath();
    else
        home = Session::instance().programFolder;
    if (home.isEmpty())
        return typed;
    return QDir::cleanPath(QDir(home).absoluteFilePath(typed));
}

QString DatabaseBackup::reservePart(const QDir &dir, const QDateTime &when, const QString &tag, QFile *part,
                                    QString *error)
{
    // The first n whose backup and whose .part are both free; the .part is created exclusively,
    // so two backups never write the same file.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = dir.absoluteFilePath(fileName(when, tag, n));
        if (QFileInfo::exists(candidate) || QFileInfo::exists(candidate + u".part"_s))
            continue;
        part->setFileName(candidate + u".part"_s);
        if (part->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            LeftoverFiles::markInUse(part->handle());
            return part->fileName();
        }
        if (!QFileInfo::exists(part->fileName())) {
            *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(part->fileName()), part->errorString());
            return {};
        }
    }
    *error = QObject::tr("备份文件名已用完");
    return {};
}

bool DatabaseBackup::publishPart(const QDir &dir, const QString &partPath, const QDateTime &when, const QString &tag,
                                 Result *r)
{
    for (int n = 1; n < 10000; ++n) {
        const QString target = dir.absoluteFilePath(fileName(when, tag, n));
        if (QFileInfo::exists(target))
            continue;
        QFile part(partPath);
        if (part.rename(target)) {
            r->ok = true;
            r->filePath = target;
            return true;
        }
        if (!QFileInfo::exists(target)) {
            r->error = part.errorString();
            return false;
        }
    }
    return false;
}

bool DatabaseBackup::copyInto(const QString &destPath, const Progress &progress, QString *error, QString *damage)
{
    sqlite3 *src = handleOf(*m_db);
    if (!src) {
        *error = QObject::tr("数据库驱动不是SQLite");
        return false;
    }
    if (!sqlite3_get_autocommit(src)) {
        *error = QObject::tr("有未完成的事务，请稍后再备份");
        return false;
    }
    // Pages that the online backup reads come from a mapping of the file for the time of the
    // copy (no system call per page); the connection's own setting comes back afterwards.
    const qint64 mappedBefore = pragmaNumber(src, "PRAGMA mmap_size");
    sqlite3_exec(src, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    const QByteArray restoreMapping = "PRAGMA mmap_size=" + QByteArray::number(mappedBefore);
    const bool logFolded = foldLogIntoFile(src);
    // A read transaction held for the whole copy: the copy is the database as it was when the
    // backup began, and writes of other programs (to the WAL) neither wait nor restart it.
    bool ok = false;
    if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqliteText(src);
    } else {
        const int fd = logFolded ? fileAloneDescriptor(src) : -1;
        ok = fd >= 0 ? copyFileBytes(src, fd, destPath, progress, error, damage)
                     : copyOnline(src, destPath, progress, error, damage);
    }
    if (!sqlite3_get_autocommit(src))
        sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(src, restoreMapping.constData(), nullptr, nullptr, nullptr);
    return ok;
}

bool DatabaseBackup::foldLogIntoFile(sqlite3 *src) const
{
    if (pragmaText(src, "PRAGMA journal_mode") != "wal")
        return true; // a rollback journal: a reader's shared lock keeps the file as it is
    // Another program in a long write or a long read would hold the checkpoint up; the online
    // backup copes with both, so it is not waited for long.
    const qint64 timeoutBefore = pragmaNumber(src, "PRAGMA busy_timeout");
    sqlite3_busy_timeout(src, 250);
    const int rc = sqlite3_wal_checkpoint_v2(src, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(src, int(timeoutBefore));
    return rc == SQLITE_OK;
}

int DatabaseBackup::fileAloneDescriptor(sqlite3 *src) const
{
    // A reader that began on an empty log reads the file alone (read mark 0), and no checkpoint
    // may write into the file until it ends. The log cannot shrink under a reader that uses it,
    // so an empty log seen after the transaction began means this one reads the file alone.
    const QString live = m_db->filePath();
    const QFileInfo log(live + u"-wal"_s);
    if (pragmaText(src, "PRAGMA journal_mode") == "wal" && log.exists() && log.size() != 0)
        return -1;
    return soleDescriptorOf(live);
}

bool DatabaseBackup::copyFileBytes(sqlite3 *src, int fd, const QString &destPath, const Progress &progress,
                                   QString *error, QString *damage) const
{
    const qint64 pageSize = pragmaNumber(src, "PRAGMA page_size");
    const qint64 bytes = pragmaNumber(src, "PRAGMA page_count") * pageSize;
    struct stat st;
    if (pageSize <= 0 || bytes <= 0 || ::fstat(fd, &st) != 0 || st.st_size < bytes) {
        *error = QObject::tr("无法读取数据库文件");
        return false;
    }
    const int out = ::open(QFile::encodeName(destPath).constData(), O_RDWR | O_CLOEXEC);
    if (out < 0) {
        *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(destPath), errnoText(errno));
        return false;
    }
    // Each piece is looked at once written, while it is still in the processors' caches: the
    // structure's check costs no second reading of the file.
    FileStructureCheck check;
    int errorNumber = 0;
    const FileByteCopy::Outcome outcome
        = FileByteCopy::copy(fd, out, bytes, kPagesPerStep * pageSize, progress, &errorNumber,
                             [&check](const uchar *piece, qint64 size) { check.look(piece, size); });
    if (outcome == FileByteCopy::Outcome::Copied) {
        QString unreadable;
        const QList<quint32> roots = FileStructureCheck::rootsOf(destPath, &unreadable);
        if (!unreadable.isEmpty()) {
            *damage = unreadable;
        } else if (const QStringList problems = check.finish(roots, FileStructureCheck::readerOf(out, check.pageSize()));
                   !problems.isEmpty()) {
            *damage = FileQuickCheck::brokenText(problems);
        }
        // On the disk whatever it holds: a damaged database's copy is kept too.
        if (::fsync(out) != 0)
            errorNumber = errno;
    }
    if (::close(out) != 0 && outcome == FileByteCopy::Outcome::Copied && errorNumber == 0)
        errorNumber = errno;
    if (outcome == FileByteCopy::Outcome::Stopped) {
        *error = QObject::tr("备份已取消");
        return false;
    }
    if (outcome == FileByteCopy::Outcome::Failed || errorNumber != 0) {
        *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(destPath), errnoText(errorNumber));
        return false;
    }
    return true;
}

bool DatabaseBackup::copyOnline(sqlite3 *src, const QString &destPath, const Progress &progress,
                                QString *error, QString *damage) const
{
    sqlite3 *dest = nullptr;
    bool ok = false;
    const QByteArray destName = QFile::encodeName(destPath);
    // The copy goes into a .part that counts for nothing until renamed: no journal, no sync per
    // step, writes gathered into large ones; the file is flushed to the disk once, when complete.
    // A step's pages fit in the cache, so each step is written out once, in order.
    if (sqlite3_open_v2(destName.constData(), &dest, SQLITE_OPEN_READWRITE, gatheringVfs()) != SQLITE_OK
        || sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-32768;", nullptr,
                        nullptr, nullptr)
               != SQLITE_OK) {
        *error = sqliteText(dest);
    } else if (sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main")) {
        int rc = SQLITE_OK;
        int busyWaits = 0;
        bool stopped = false;
        while (true) {
            rc = sqlite3_backup_step(b, kPagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (++busyWaits > 200)
                    break;
                QThread::msleep(25);
                continue;
            }
            if (rc != SQLITE_OK && rc != SQLITE_DONE)
                break;
            const int total = sqlite3_backup_pagecount(b);
            if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
                stopped = true;
                break;
            }
            if (rc == SQLITE_DONE)
                break;
        }
        sqlite3_backup_finish(b);
        if (stopped)
            *error = QObject::tr("备份已取消");
        else if (rc != SQLITE_DONE)
            *error = sqlite3_errcode(dest) != SQLITE_OK ? sqliteText(dest) : QString::fromUtf8(sqlite3_errstr(rc));
        else
            ok = true;
    } else {
        *error = sqliteText(dest);
    }
    if (dest && sqlite3_close(dest) != SQLITE_OK && ok) {
        *error = sqliteText(dest);
        ok = false;
    }
    if (ok) {
        // The copy is read back once for its structure, then goes to the disk whatever it holds.
        const int written = ::open(destName.constData(), O_RDONLY | O_CLOEXEC);
        int errorNumber = written < 0 ? errno : 0;
        if (written >= 0) {
            *damage = FileStructureCheck::run(destPath, written);
            if (::fsync(written) != 0)
                errorNumber = errno;
            ::close(written);
        }
        if (errorNumber != 0) {
            *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(destPath), errnoText(errorNumber));
            ok = false;
        }
    }
    return ok;
}

} // namespace shd
