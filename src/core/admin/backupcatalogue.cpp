/*
 * Lists, prunes and inspects the DataBak_*.bak files in one folder. list reads the time, optional
 * tag and optional number from each name and sorts newest first. prune walks that order, keeps the
 * first keep untagged files and deletes the rest, so it never removes a tagged backup. noteCount
 * opens an embedded backup read-only through its own named SQLite connection to count tsellout
 * rows, and sameDisk compares the device numbers of a folder and a database file's folder.
 */
#include "backupcatalogue.h"

#include "serverbackup.h"
#include "syslog.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <numeric>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Gives each noteCount connection a distinct name, so calls running at the same time do not share
// or remove each other's connection.
QAtomicInt g_catalogueConnections;

// DataBak_yyyyMMdd_HHmm[_tag][_n].bak
const QRegularExpression &backupNamePattern()
{
    // Group 1 is the 8+4 digit time, group 2 an optional tag that starts with a letter, group 3 an
    // optional number. A file that fails the pattern is still listed, with its modification time.
    static const QRegularExpression re(u"^DataBak_(\\d{8}_\\d{4})(?:_([A-Za-z]\\w*))?(?:_(\\d+))?\\.bak$"_s);
    return re;
}

// The nearest existing folder of path (a folder that is still to be made lies on its parent's disk).
QString existingAncestor(const QString &path)
{
    QFileInfo fi(QDir::cleanPath(QDir(path).absolutePath()));
    // Walks up until a folder exists or the root is reached; the check that the parent equals
    // itself stops the loop when the path cannot get shorter.
    while (!fi.exists() && !fi.isRoot()) {
        const QString parent = fi.absolutePath();
        if (parent == fi.absoluteFilePath())
            break;
        fi = QFileInfo(parent);
    }
    return fi.absoluteFilePath();
}

} // namespace

QList<BackupCatalogue::Entry> BackupCatalogue::list(const QString &folder, bool withNotes)
{
    QList<Entry> out;
    QList<int> numbers;
    QList<QDateTime> written;
    const QDir dir(folder);
    // The wildcard is wider than backupNamePattern, so names it lets through still need the
    // fallbacks below.
    const QFileInfoList files = dir.entryInfoList({u"DataBak_*.bak"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        Entry e;
        e.filePath = fi.absoluteFilePath();
        e.size = fi.size();
        const QRegularExpressionMatch m = backupNamePattern().match(fi.fileName());
        if (m.hasMatch()) {
            e.when = QDateTime::fromString(m.captured(1), u"yyyyMMdd_HHmm"_s);
            e.tag = m.captured(2);
        }
        if (!e.when.isValid())
            e.when = fi.lastModified();
        if (withNotes)
            e.notes = noteCount(e.filePath);
        out.append(e);
        // A name with no number counts as 1, which sorts before the one with suffix _2 written in
        // the same minute.
        numbers.append(m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 1);
        written.append(fi.lastModified());
    }
    // Newest first; within one minute the one written last (a name freed by the retention is
    // taken again, so the number alone does not tell), then the higher number.
    QList<int> order(out.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (out.at(a).when != out.at(b).when)
            return out.at(a).when > out.at(b).when;
        if (written.at(a) != written.at(b))
            return written.at(a) > written.at(b);
        return numbers.at(a) > numbers.at(b);
    });
    QList<Entry> sorted;
    for (int i : std::as_const(order))
        sorted.append(out.at(i));
    return sorted;
}

QStringList BackupCatalogue::prune(const QString &folder, int keep, QString *error, Database *log)
{
    QStringList removed;
    if (keep < 1)
        return removed; // keeping none would remove the backup just taken
    int kept = 0;
    const QList<Entry> all = list(folder, false);
    // Because list is newest first, the untagged files kept are the newest keep of them.
    for (const Entry &e : all) {
        if (!e.tag.isEmpty())
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        // A removal that fails does not stop the loop; error holds only the last such failure.
        if (QFile::remove(e.filePath)) {
            removed.append(e.filePath);
            if (log)
                SysLog(log).write(QObject::tr("删除旧备份 %1").arg(QDir::toNativeSeparators(e.filePath)),
                                  QObject::tr("备份"));
        }
        else if (error)
            *error = QObject::tr("无法删除旧备份 %1").arg(QDir::toNativeSeparators(e.filePath));
    }
    return removed;
}

qint64 BackupCatalogue::noteCount(const QString &file)
{
    // -1 means a file that is not an embedded backup, or one that could not be opened or queried.
    if (ServerBackup::kindOf(file) != ServerBackup::FileKind::Embedded)
        return -1;
    qint64 count = -1;
    const QString name = u"shd-catalogue-"_s + QString::number(g_catalogueConnections.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // Read-only and immutable: the backup is neither changed nor given a journal beside it.
        db.setDatabaseName(u"file:"_s + QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/"))
                           + u"?mode=ro&immutable=1"_s);
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"select count(*) from tsellout"_s) && q.next())
                count = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

bool BackupCatalogue::sameDisk(const QString &folder, const QString &databaseFile)
{
    struct stat a{};
    struct stat b{};
    // If either stat fails the answer is false, so the same-disk warning is not shown.
    if (::stat(QFile::encodeName(existingAncestor(folder)).constData(), &a) != 0
        || ::stat(QFile::encodeName(QFileInfo(databaseFile).absolutePath()).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev;
}

} // namespace shd
