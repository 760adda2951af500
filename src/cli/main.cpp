// shdctl: the command-line companion of the desktop program.
#include "data/database.h"
#include "data/home.h"
#include "report/templatestore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    "  template list                 the delivery-note print templates\n"
    "  template export NAME FILE     write a template's layout to FILE (.rmf added without extension)\n"
    "  template import NAME FILE     check FILE and store it as the layout of template NAME\n"
    "  template validate FILE        check that FILE is a template; exit 2 with the reason if not\n"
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

const char *kTemplateHelp =
    "Usage: shdctl [--home DIR] template list\n"
    "       shdctl [--home DIR] template export NAME FILE\n"
    "       shdctl [--home DIR] template import NAME FILE\n"
    "       shdctl template validate FILE\n"
    "\n"
    "The delivery-note print templates of the database (table treportfile), as the window\n"
    "\"自定义打印模板\" keeps them. NAME is the template's name (打印模板名称).\n"
    "  list       one line per template in creation order: id, name, default mark (√),\n"
    "             bill kind, last change, and \"(empty)\" for a template never designed\n"
    "  export     writes the stored layout unchanged\n"
    "  import     the file is checked first; a file that is no template changes nothing\n"
    "  validate   reads FILE as the report engine does\n"
    "Exit status: 0 done, 1 the work failed (database, file), 2 bad usage or bad input.\n";

int templateCommand(const QString &homeArg, const QStringList &args)
{
    if (args.isEmpty()) {
        err() << QString::fromUtf8(kTemplateHelp);
        return 2;
    }
    const QString sub = args.first();
    auto usage = [] {
        err() << QString::fromUtf8(kTemplateHelp);
        return 2;
    };
    if (sub == u"validate"_s) {
        if (args.size() != 2)
            return usage();
        QFile f(args.at(1));
        if (!f.open(QIODevice::ReadOnly)) {
            err() << u"shdctl: cannot read %1: %2\n"_s.arg(args.at(1), f.errorString());
            return 2;
        }
        QString why;
        if (!shd::report::TemplateStore::validate(f.readAll(), &why)) {
            err() << u"shdctl: %1 is not a valid template: %2\n"_s.arg(args.at(1), why);
            return 2;
        }
        out() << u"%1: valid template\n"_s.arg(args.at(1));
        return 0;
    }
    const bool isList = sub == u"list"_s;
    if (!isList && sub != u"export"_s && sub != u"import"_s)
        return usage();
    if ((isList && args.size() != 1) || (!isList && args.size() != 3))
        return usage();

    const QString home = shd::Home::resolve(homeArg);
    const QString dbPath = shd::Home::databasePath(home);
    shd::Database db;
    QString error;
    if (!db.open(dbPath, &error)) {
        err() << u"shdctl: cannot open %1: %2\n"_s.arg(QDir::toNativeSeparators(dbPath), error);
        return 1;
    }
    shd::report::TemplateStore store(db);
    if (isList) {
        bool ok = false;
        const auto rows = store.list(shd::report::TemplateStore::Order::ById, &ok);
        if (!ok) {
            err() << u"shdctl: cannot read the templates\n"_s;
            return 1;
        }
        for (const auto &r : rows)
            out() << u"%1\t%2\t%3\t%4\t%5%6\n"_s.arg(QString::number(r.id), r.name.trimmed(),
                                                     r.isDefault ? u"√"_s : u"-"_s,
                                                     r.sign.trimmed().isEmpty() ? u"-"_s : r.sign.trimmed(),
                                                     r.lastDate, r.hasLayout ? QString() : u"\t(empty)"_s);
        return 0;
    }
    const auto row = store.findByName(args.at(1));
    if (!row) {
        err() << u"shdctl: no template named %1\n"_s.arg(args.at(1));
        return 2;
    }
    if (sub == u"export"_s) {
        QString written;
        if (!store.exportFile(row->id, args.at(2), &written, &error)) {
            err() << u"shdctl: %1\n"_s.arg(error);
            return 1;
        }
        out() << u"exported %1 to %2\n"_s.arg(row->name.trimmed(), QDir::toNativeSeparators(written));
        return 0;
    }
    // import: a file that cannot be read or is no template is bad input; nothing is changed.
    QFile f(args.at(2));
    if (!f.open(QIODevice::ReadOnly)) {
        err() << u"shdctl: cannot read %1: %2\n"_s.arg(args.at(2), f.errorString());
        return 2;
    }
    QString why;
    if (!shd::report::TemplateStore::validate(f.readAll(), &why)) {
        err() << u"shdctl: %1 is not a valid template: %2\n"_s.arg(args.at(2), why);
        return 2;
    }
    if (!store.importFile(row->id, args.at(2), &error)) {
        err() << u"shdctl: %1\n"_s.arg(error);
        return 1;
    }
    out() << u"imported %1 into %2\n"_s.arg(QDir::toNativeSeparators(args.at(2)), row->name.trimmed());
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
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == u"--home"_s && i + 1 < args.size()) {
            home = args.at(++i);
        } else if (a.startsWith(u"--home="_s)) {
            home = a.mid(7);
        } else if (command == u"template"_s) {
            rest.append(a); // the sub-command and its arguments
        } else if (a == u"--help"_s || a == u"-h"_s || a == u"help"_s) {
            if (a == u"help"_s && i + 1 < args.size() && args.at(i + 1) == u"template"_s) {
                out() << QString::fromUtf8(kTemplateHelp);
                return 0;
            }
            out() << QString::fromUtf8(kUsage);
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
    if (command == u"template"_s)
        return templateCommand(home, rest);
    err() << QString::fromLatin1(kUsage);
    return 2;
}
