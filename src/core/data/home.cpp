/*
 * Finds and prepares the program's home folder. resolve() picks the folder by precedence. ensure()
 * creates it and, when Delivery.pmc is absent, builds the delivered database and then copies in
 * the delivered resource files. installDeliveredFiles() copies only files that do not exist yet,
 * so files a user has changed are kept.
 */
#include "home.h"

#include "database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace shd {

QString Home::resolve(const QString &commandLineHome)
{
    if (!commandLineHome.isEmpty())
        return QDir(commandLineHome).absolutePath();
    const QString env = qEnvironmentVariable("SHD_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    const QString appDir = QCoreApplication::applicationDirPath();
    // The program's folder is used only when a database already lies there.
    if (QFileInfo::exists(databasePath(appDir)))
        return appDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString Home::databasePath(const QString &home)
{
    return QDir(home).filePath(u"Delivery.pmc"_s);
}

bool Home::installDeliveredFiles(const QString &home, QString *error)
{
    QDir dir(home);
    // DataBackup only gets its folder; report and web also receive files in the next loop.
    for (const QString &sub : {u"DataBackup"_s, u"report"_s, u"web"_s}) {
        if (!dir.mkpath(sub)) {
            if (error)
                *error = QObject::tr("无法创建文件夹 %1").arg(dir.filePath(sub));
            return false;
        }
    }
    // help/ lands in the home itself: the help file sits beside the database.
    for (const QString &sub : {u"report"_s, u"web"_s, u"help"_s}) {
        const QString root = u":/delivered/"_s + sub;
        const QString targetRoot = sub == u"help"_s ? QString() : sub;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            // For report, ":/delivered/report/a.rmf" maps to "<home>/report/a.rmf", keeping the
            // slash from the source path. For help, ":/delivered/help/x" maps to "<home>/x",
            // skipping that slash.
            const QString target = dir.filePath(targetRoot + src.mid(root.size() + (targetRoot.isEmpty() ? 1 : 0)));
            if (QFileInfo::exists(target))
                continue;
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(src, target)) {
                if (error)
                    *error = QObject::tr("无法写入 %1").arg(target);
                return false;
            }
            // Owner read and write are set on each copy, with read access for group and others.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    return true;
}

bool Home::ensure(const QString &home, QString *error, bool *created)
{
    if (created)
        *created = false;
    if (!QDir().mkpath(home)) {
        if (error)
            *error = QObject::tr("无法创建文件夹 %1").arg(home);
        return false;
    }
    const QString db = databasePath(home);
    if (!QFileInfo::exists(db)) {
        // Files are installed only together with a newly created database. A home that already
        // holds Delivery.pmc is returned unchanged.
        if (!Database::createDelivered(db, error))
            return false;
        if (created)
            *created = true;
        return installDeliveredFiles(home, error);
    }
    return true;
}

} // namespace shd
