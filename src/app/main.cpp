// shd: the desktop program.
#include "app/applicationsetup.h"
#include "app/databaseopening.h"
#include "admin/tenter_f.h"
#include "app/windowsmodule.h"
#include "forms/prompter.h"
#include "data/argumentscrub.h"
#include "data/database.h"
#include "data/databaseurl.h"
#include "data/home.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "shd: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // A password in a server URL is taken out of the visible command line before Qt copies it;
    // the program itself goes on with the arguments as given.
    bool hadPassword = false;
    const QStringList arguments = shd::ArgumentScrub::run(argc, argv, &hadPassword);
    QApplication app(argc, argv);
    shd::setUpApplication();
    if (hadPassword)
        fail(shd::ArgumentScrub::warning());

    QCommandLineParser parser;
    parser.setApplicationDescription(u"睿帆送货单管理软件"_s);
    parser.addHelpOption();
    const QCommandLineOption homeOption(u"home"_s,
                                        u"the home folder (default: SHD_HOME, else the program's folder when it "
                                        "holds Delivery.pmc, else the user's data folder)"_s,
                                        u"DIR"_s);
    parser.addOption(homeOption);
    const QCommandLineOption databaseOption(u"database"_s,
                                            u"a PostgreSQL server: postgresql://user@host[:port]/dbname[?schema=NAME] "
                                            "(default: SHD_DATABASE, else [Database] Url= in the home's shd.ini, "
                                            "else the home's own Delivery.pmc); the password comes from ~/.pgpass "
                                            "or PGPASSWORD, or is asked for"_s,
                                            u"URL"_s);
    parser.addOption(databaseOption);
    parser.process(arguments);

    const QString home = shd::Home::resolve(parser.value(homeOption));
    const QString target = shd::DatabaseUrl::resolve(parser.value(databaseOption), home);
    const bool server = shd::DatabaseUrl::isServer(target);
    QString error;
    // A server that cannot be reached ends the start here, with its own words: never a program
    // that opens without its database.
    if (server ? !QDir().mkpath(home) : !shd::Home::ensure(home, &error)) {
        fail(error.isEmpty() ? u"cannot create %1"_s.arg(home) : error);
        shd::Prompter::error(error.isEmpty() ? u"cannot create %1"_s.arg(home) : error);
        return 1;
    }
    shd::Database db;
    if (!shd::openProgramDatabase(db, target, &error)) {
        if (error.isEmpty()) // the password was not given
            return 1;
        fail(error);
        shd::Prompter::error(error);
        return 1;
    }
    // What the upgrade found that the user should hear about once (duplicate note numbers).
    for (const QString &notice : db.notices())
        shd::Prompter::inform(notice);
    shd::Database::setCurrent(&db);

    // The sign-in comes first and needs nothing but the operators: the windows' module (the main
    // window, its menus and icons, the shared datasets, reports and the rest) loads while the
    // dialog waits for the operator, so the dialog is there the moment the program starts.
    // Cancelling it ends the program.
    shd::WindowsModule windows;
    {
        shd::TEnter_F signIn;
        windows.startLoadingWhenPainted(&signIn);
        if (signIn.exec() != QDialog::Accepted || !signIn.isSignedIn()) {
            shd::Database::setCurrent(nullptr);
            return 0;
        }
    }
    const shd::WindowsEntry runWindows = windows.entry(&error);
    if (!runWindows) {
        fail(error);
        shd::Prompter::error(error);
        shd::Database::setCurrent(nullptr);
        return 1;
    }
    const int result = runWindows(db, home);
    shd::Database::setCurrent(nullptr);
    return result;
}
