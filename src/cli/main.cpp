// shdctl: the command-line companion of the desktop program.
#include "data/database.h"
#include "data/home.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);

    QStringList args = app.arguments().mid(1);
    QString home;
    QString command;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == u"--home"_s && i + 1 < args.size()) {
            home = args.at(++i);
        } else if (a.startsWith(u"--home="_s)) {
            home = a.mid(7);
        } else if (a == u"--help"_s || a == u"-h"_s || a == u"help"_s) {
            out() << QString::fromLatin1(kUsage);
            return 0;
        } else if (command.isEmpty() && !a.startsWith(u'-')) {
            command = a;
        } else {
            err() << u"shdctl: unknown argument %1\n"_s.arg(a) << QString::fromLatin1(kUsage);
            return 2;
        }
    }
    if (command == u"init"_s)
        return init(home);
    err() << QString::fromLatin1(kUsage);
    return 2;
}
