/*
 * Runs the automatic database backups for one home. The settings and the day of the last daily
 * backup are read from the home's shd.ini on every call and are never cached. run resolves the
 * folder, writes a backup through DatabaseBackup, logs the result to the system log and then
 * prunes older untagged backups down to the keep count. runDaily and runOnExit only decide whether
 * run is due. Each call uses the database given, or Database::current() when that is null.
 */
#include "autobackup.h"

#include "backupcatalogue.h"
#include "databasebackup.h"
#include "syslog.h"

#include "data/database.h"

#include <QDir>
#include <QObject>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
QSettings homeSettings(const QString &home)
{
    // A fresh QSettings on each call, so values written by another call or instance are always
    // seen.
    return QSettings(QDir(home).filePath(u"shd.ini"_s), QSettings::IniFormat);
}
} // namespace

AutoBackup::AutoBackup(const QString &home, Database *db)
    : m_home(home)
    , m_db(db)
{
}

Database *AutoBackup::db() const
{
    return m_db ? m_db : Database::current();
}

AutoBackup::Settings AutoBackup::settings() const
{
    QSettings s = homeSettings(m_home);
    Settings out;
    out.daily = s.value(u"autobackup/Daily"_s, true).toBool();
    out.onExit = s.value(u"autobackup/OnExit"_s, false).toBool();
    out.folder = s.value(u"autobackup/Folder"_s).toString();
    bool ok = false;
    const int keep = s.value(u"autobackup/Keep"_s, 30).toInt(&ok);
    // A value that is not a number or lies outside 1 to kMaxKeep falls back to 30; a stored "0",
    // for example, reads as 30.
    out.keep = ok && keep >= 1 && keep <= kMaxKeep ? keep : 30;
    return out;
}

bool AutoBackup::setSettings(const Settings &in, QString *error)
{
    // The range is checked before anything is written, so invalid settings leave the file
    // untouched.
    if (in.keep < 1 || in.keep > kMaxKeep) {
        *error = QObject::tr("保留的备份数应在 1 到 %1 之间").arg(kMaxKeep);
        return false;
    }
    QSettings s = homeSettings(m_home);
    s.setValue(u"autobackup/Daily"_s, in.daily);
    s.setValue(u"autobackup/OnExit"_s, in.onExit);
    s.setValue(u"autobackup/Folder"_s, in.folder.trimmed());
    s.setValue(u"autobackup/Keep"_s, in.keep);
    // sync followed by status is what reveals a write that failed.
    s.sync();
    if (s.status() != QSettings::NoError) {
        *error = QObject::tr("无法保存设置到 %1").arg(QDir::toNativeSeparators(s.fileName()));
        return false;
    }
    return true;
}

QString AutoBackup::resolveFolder(const QString &home, const QString &typed)
{
    const QString t = QDir::fromNativeSeparators(typed.trimmed());
    // An empty entry means DataBackup; relative entries are resolved from home and cleaned. With
    // home "/h", "" becomes "/h/DataBackup" and "../bk" becomes "/bk"; an absolute entry stays as
    // it is.
    return QDir::cleanPath(QDir(home).absoluteFilePath(t.isEmpty() ? u"DataBackup"_s : t));
}

QString AutoBackup::folder() const
{
    return resolveFolder(m_home, settings().folder);
}

QDate AutoBackup::lastDaily() const
{
    return QDate::fromString(homeSettings(m_home).value(u"autobackup/LastDaily"_s).toString(), Qt::ISODate);
}

AutoBackup::Outcome AutoBackup::run(const QDateTime &when)
{
    Outcome o;
    o.ran = true;
    const Settings s = settings();
    const QString target = resolveFolder(m_home, s.folder);
    const DatabaseBackup::Result r = DatabaseBackup(db()).backupTo(target, when, {}, {});
    // A failed backup is logged and returned without pruning, so no old backup is removed after a
    // failure.
    if (!r.ok) {
        o.error = r.error;
        SysLog(db()).write(QObject::tr("自动备份失败: %1").arg(r.error), QObject::tr("备份"));
        return o;
    }
    o.ok = true;
    o.filePath = r.filePath;
    SysLog log(db());
    log.write(QObject::tr("自动备份数据库到 %1").arg(QDir::toNativeSeparators(r.filePath)), QObject::tr("备份"));
    // Retention runs only after a successful backup. A deletion it could not do sets o.error while
    // o.ok stays true.
    o.removed = BackupCatalogue::prune(target, s.keep, &o.error, db());
    return o;
}

AutoBackup::Outcome AutoBackup::runDaily(const QDate &today)
{
    // LastDaily is written only after a success, so a failed daily backup is tried again on the
    // next call on the same day.
    if (!settings().daily || lastDaily() == today)
        return {};
    const Outcome o = run(QDateTime(today, QTime::currentTime()));
    if (o.ok) {
        QSettings s = homeSettings(m_home);
        s.setValue(u"autobackup/LastDaily"_s, today.toString(Qt::ISODate));
    }
    return o;
}

AutoBackup::Outcome AutoBackup::runOnExit()
{
    if (!settings().onExit)
        return {};
    return run();
}

bool AutoBackup::folderOnDatabaseDisk() const
{
    const Database *d = db();
    if (!d || !d->isOpen() || d->isServer())
        return false;
    return BackupCatalogue::sameDisk(folder(), d->filePath());
}

QString AutoBackup::sameDiskWarning()
{
    return QObject::tr("备份文件夹与数据库在同一个磁盘上: 这个磁盘损坏时备份会一起丢失。建议选择U盘或另一个磁盘。");
}

} // namespace shd
