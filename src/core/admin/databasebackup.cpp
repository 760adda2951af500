#include "databasebackup.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>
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
    return backupTo(folder, QDateTime::currentDateTime(), progress, tag);
}

DatabaseBackup::Result DatabaseBackup::backupTo(const QString &folder, const QDateTime &when,
                                                const Progress &progress, const QString &tag)
{
    Result r;
    if (!m_db || !m_db->isOpen()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    const QString dirPath = folder.trimmed();
    QDir dir(dirPath);
    if (dirPath.isEmpty() || !dir.mkpath(u"."_s)) {
        r.error = QObject::tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dirPath));
        return r;
    }
    // Reserve a name: the first n whose backup and whose .part are both free; the empty .part is
    // created exclusively, so two backups never write the same file.
    QString finalPath;
    QString partPath;
    for (int n = 1; n < 10000 && finalPath.isEmpty(); ++n) {
        const QString candidate = dir.absoluteFilePath(fileName(when, tag, n));
        if (QFileInfo::exists(candidate) || QFileInfo::exists(candidate + u".part"_s))
            continue;
        QFile part(candidate + u".part"_s);
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            finalPath = candidate;
            partPath = part.fileName();
        } else if (!QFileInfo::exists(part.fileName())) {
            r.error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(part.fileName()), part.errorString());
            return r;
        }
    }
    if (finalPath.isEmpty()) {
        r.error = QObject::tr("备份文件名已用完");
        return r;
    }
    if (!copyInto(partPath, progress, &r.error)) {
        removeWithJournal(partPath);
        return r;
    }
    // QFile::rename never replaces an existing file: a backup that appeared meanwhile under
    // the name pushes this one to the next free number.
    for (int n = 1; n < 10000; ++n) {
        const QString target = dir.absoluteFilePath(fileName(when, tag, n));
        if (QFileInfo::exists(target))
            continue;
        QFile part(partPath);
        if (part.rename(target)) {
            r.ok = true;
            r.filePath = target;
            return r;
        }
        if (!QFileInfo::exists(target)) {
            r.error = part.errorString();
            break;
        }
    }
    removeWithJournal(partPath);
    if (r.error.isEmpty())
        r.error = QObject::tr("备份文件名已用完");
    return r;
}

bool DatabaseBackup::copyInto(const QString &destPath, const Progress &progress, QString *error)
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
    // A read transaction held for the whole copy: the copy is the database as it was when the
    // backup began, and writes of other programs (to the WAL) neither wait nor restart it.
    if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqliteText(src);
        sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    sqlite3 *dest = nullptr;
    bool ok = false;
    const QByteArray destName = QFile::encodeName(destPath);
    // The copy goes into a .part that counts for nothing until renamed: no journal, no sync per
    // step; the file is flushed to the disk once, when complete.
    if (sqlite3_open_v2(destName.constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr) != SQLITE_OK) {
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
    sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
    if (ok) {
        QFile written(destPath);
        if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0) {
            *error = QObject::tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(destPath), written.errorString());
            ok = false;
        }
    }
    return ok;
}

} // namespace shd
