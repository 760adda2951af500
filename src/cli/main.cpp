// shdctl: the command-line companion of the desktop program.
#include "admin/databasebackup.h"
#include "admin/databasemaintenance.h"
#include "admin/databaserestore.h"
#include "data/database.h"
#include "data/home.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

const char *kUsage =
    "Usage: shdctl [--home DIR] <command>\n"
    "\n"
    "Commands:\n"
    "  init      create the delivered database and the folders DataBackup/, report/, web/\n"
    "            in the home folder; refuses when the folder already holds a database\n"
    "  backup [--to DIR]\n"
    "            a consistent copy of the database (taken while programs keep working) into\n"
    "            DIR, by default the home's DataBackup/, as DataBak_yyyyMMdd_HHmm.bak (_2, _3 ...\n"
    "            when that name is taken); prints the file written\n"
    "  restore FILE\n"
    "            puts the backup FILE in place of the database: FILE is checked first (exit 2\n"
    "            when refused, nothing changed), the database as it was is kept in DataBackup/\n"
    "            as DataBak_..._beforeRestore.bak\n"
    "  compact   backs up, checks, then compacts the database (VACUUM)\n"
    "  check     runs SQLite's integrity check; prints ok or the problems (exit 1)\n"
    "  help      show this text\n"
    "\n"
    "Options:\n"
    "  --home DIR   the home folder (default: SHD_HOME, else the program's folder when it\n"
    "               holds Delivery.pmc, else the user's data folder)\n";

int init(const QString &homeArg)
{
    const QString home = shd::Home::resolve(homeArg);
    const QString db = shd::Home::databasePath(home);
    if (QFileInfo::exists(db)) {
        err() << u"shdctl: %1 already holds a database (%2); nothing was changed.\n"_s.arg(
            QDir::toNativeSeparators(home), QDir::toNativeSeparators(db));
        return 2;
    }
    QString error;
    bool created = false;
    if (!shd::Home::ensure(home, &error, &created)) {
        err() << u"shdctl: cannot create the database in %1: %2\n"_s.arg(QDir::toNativeSeparators(home), error);
        return 1;
    }
    out() << u"Created %1\n"_s.arg(QDir::toNativeSeparators(db));
    out() << u"Folders: %1, %2, %3\n"_s.arg(QDir::toNativeSeparators(QDir(home).filePath(u"DataBackup"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"report"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"web"_s)));
    return 0;
}

// Opens the home's existing database; null (after printing why) when it cannot.
std::unique_ptr<shd::Database> openHome(const QString &homeArg, QString *home)
{
    *home = shd::Home::resolve(homeArg);
    const QString path = shd::Home::databasePath(*home);
    if (!QFileInfo::exists(path)) {
        err() << u"shdctl: %1 holds no database (shdctl init creates one)\n"_s.arg(QDir::toNativeSeparators(*home));
        return nullptr;
    }
    auto db = std::make_unique<shd::Database>();
    QString error;
    if (!db->open(path, &error)) {
        err() << u"shdctl: cannot open %1: %2\n"_s.arg(QDir::toNativeSeparators(path), error);
        return nullptr;
    }
    return db;
}

QString backupFolderOf(const QString &home)
{
    return QDir(home).filePath(u"DataBackup"_s);
}

int backup(const QString &homeArg, const QStringList &args)
{
    QString to;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == u"--to"_s && i + 1 < args.size()) {
            to = args.at(++i);
        } else if (args.at(i).startsWith(u"--to="_s)) {
            to = args.at(i).mid(5);
        } else {
            err() << u"shdctl backup: unknown argument %1\nUsage: shdctl backup [--to DIR]\n"_s.arg(args.at(i));
            return 2;
        }
    }
    QString home;
    const auto db = openHome(homeArg, &home);
    if (!db)
        return 1;
    const auto r = shd::DatabaseBackup(db.get()).backupTo(to.isEmpty() ? backupFolderOf(home) : to);
    if (!r.ok) {
        err() << u"shdctl: backup failed: %1\n"_s.arg(r.error);
        return 1;
    }
    out() << QDir::toNativeSeparators(r.filePath) << u"\n"_s;
    return 0;
}

int restore(const QString &homeArg, const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        err() << u"Usage: shdctl restore FILE\n"_s;
        return 2;
    }
    QString home;
    const auto db = openHome(homeArg, &home);
    if (!db)
        return 1;
    const auto r = shd::DatabaseRestore(db.get()).restore(args.first(), backupFolderOf(home));
    if (!r.ok) {
        err() << u"shdctl: restore failed: %1\n"_s.arg(r.error);
        return r.refused ? 2 : 1;
    }
    out() << u"restored %1\n"_s.arg(QDir::toNativeSeparators(args.first()));
    out() << u"the database before the restore: %1\n"_s.arg(QDir::toNativeSeparators(r.previousBackup));
    return 0;
}

int compact(const QString &homeArg, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << u"Usage: shdctl compact\n"_s;
        return 2;
    }
    QString home;
    const auto db = openHome(homeArg, &home);
    if (!db)
        return 1;
    const qint64 before = QFileInfo(db->filePath()).size();
    const auto r = shd::DatabaseMaintenance(db.get()).compact(backupFolderOf(home));
    if (!r.ok) {
        err() << u"shdctl: compact failed: %1\n"_s.arg(r.error);
        if (!r.backupFile.isEmpty())
            err() << u"backup taken before: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
        return 1;
    }
    out() << u"backup: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
    out() << u"compacted: %1 -> %2 bytes\n"_s.arg(before).arg(QFileInfo(db->filePath()).size());
    return 0;
}

int check(const QString &homeArg, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << u"Usage: shdctl check\n"_s;
        return 2;
    }
    QString home;
    const auto db = openHome(homeArg, &home);
    if (!db)
        return 1;
    const QStringList problems = shd::DatabaseMaintenance(db.get()).check();
    if (!problems.isEmpty()) {
        for (const QString &p : problems)
            err() << p << u"\n"_s;
        return 1;
    }
    out() << u"ok\n"_s;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);

    QStringList args = app.arguments().mid(1);
    QString home;
    QString command;
    QStringList commandArgs;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == u"--home"_s && i + 1 < args.size()) {
            home = args.at(++i);
        } else if (a.startsWith(u"--home="_s)) {
            home = a.mid(7);
        } else if (a == u"--help"_s || a == u"-h"_s || (command.isEmpty() && a == u"help"_s)) {
            out() << QString::fromLatin1(kUsage);
            return 0;
        } else if (command.isEmpty() && !a.startsWith(u'-')) {
            command = a;
        } else if (!command.isEmpty()) {
            commandArgs.append(a);
        } else {
            err() << u"shdctl: unknown argument %1\n"_s.arg(a) << QString::fromLatin1(kUsage);
            return 2;
        }
    }
    if (command == u"init"_s)
        return commandArgs.isEmpty() ? init(home) : 2;
    if (command == u"backup"_s)
        return backup(home, commandArgs);
    if (command == u"restore"_s)
        return restore(home, commandArgs);
    if (command == u"compact"_s)
        return compact(home, commandArgs);
    if (command == u"check"_s)
        return check(home, commandArgs);
    err() << QString::fromLatin1(kUsage);
    return 2;
}
