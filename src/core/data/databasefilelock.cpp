#include "databasefilelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

DatabaseFileLock::~DatabaseFileLock()
{
    release();
}

QString DatabaseFileLock::lockPathOf(const QString &databasePath)
{
    return databasePath + u".lock"_s;
}

bool DatabaseFileLock::acquire(const QString &databasePath, Mode mode, int waitMs, QString *error, bool *busy)
{
    if (busy)
        *busy = false;
    release();
    const QString path = lockPathOf(databasePath);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QObject::tr("无法打开锁文件 %1: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int op = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int waited = 0;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || waited >= waitMs) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) {
                if (busy)
                    *busy = true;
                if (error)
                    *error = mode == Mode::Exclusive ? QObject::tr("数据库正被其他程序使用，请先关闭其他程序")
                                                     : QObject::tr("数据库正在恢复或压缩，请稍后再试");
            } else if (error) {
                *error = QObject::tr("无法锁定 %1: %2")
                             .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(e)));
            }
            return false;
        }
        QThread::msleep(20);
        waited += 20;
    }
    m_fd = fd;
    m_mode = mode;
    return true;
}

bool DatabaseFileLock::share()
{
    if (m_fd < 0)
        return false;
    if (m_mode == Mode::Shared)
        return true;
    // Turning an exclusive lock into a shared one never has to wait.
    while (::flock(m_fd, LOCK_SH) != 0) {
        if (errno != EINTR)
            return false;
    }
    m_mode = Mode::Shared;
    return true;
}

void DatabaseFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LeftoverFiles::markInUse(int fd)
{
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

namespace {

/// Removes path when no program holds it marked as in use; the journals SQLite may have left
/// beside it go with it.
bool removeUnlessInUse(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Removed while still locked: a writer that starts now creates a file of its own.
    const bool removed = free && ::unlink(name.constData()) == 0;
    ::close(fd);
    if (removed) {
        for (const char *sidecar : {"-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(sidecar));
    }
    return removed;
}

/// A name "<prefix><anything><suffix>", letters in either case.
bool hasAround(const QString &name, const QString &prefix, const QString &suffix)
{
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive)
        && name.endsWith(suffix, Qt::CaseInsensitive);
}

/// Removes the files of dir whose names match (in the order of their names), unless in use.
/// The names are compared here rather than by the folder's name filters: those are wildcards
/// turned into regular expressions, a cost every start of the program would pay.
QStringList removeMatching(const QDir &dir, const std::function<bool(const QString &name)> &matches)
{
    QStringList removed;
    const QFileInfoList found = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : found) {
        if (matches(fi.fileName()) && removeUnlessInUse(fi.absoluteFilePath()))
            removed.append(fi.absoluteFilePath());
    }
    return removed;
}

} // namespace

QStringList LeftoverFiles::removeBesideDatabase(const QString &databasePath)
{
    const QFileInfo db(databasePath);
    // "<file>.*.restoring", "<file>.restoring" and "<file>.*.compacting".
    const QString base = db.fileName();
    return removeMatching(db.absoluteDir(), [&base](const QString &name) {
        return hasAround(name, base + u"."_s, u".restoring"_s)
            || name.compare(base + u".restoring"_s, Qt::CaseInsensitive) == 0
            || hasAround(name, base + u"."_s, u".compacting"_s);
    });
}

QString LeftoverFiles::reserveStaged(const QString &databasePath, const QString &suffix, QString *error)
{
    for (int n = 0; n < 1000; ++n) {
        const QString candidate
            = u"%1.%2.%3"_s.arg(databasePath).arg(QRandomGenerator::global()->bounded(1000000)).arg(suffix);
        QFile f(candidate);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return candidate;
        if (!QFileInfo::exists(candidate)) {
            *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(candidate), f.errorString());
            return {};
        }
    }
    *error = QObject::tr("无法写入 %1").arg(QDir::toNativeSeparators(QFileInfo(databasePath).absolutePath()));
    return {};
}

void LeftoverFiles::syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QStringList LeftoverFiles::removeInBackupFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return removeMatching(QDir(folder), [](const QString &name) { return hasAround(name, QString(), u".bak.part"_s); });
}

} // namespace shd
