// shdctl: the command-line companion of the desktop program. This file only picks the command;
// each family of commands lives in its own file and parses its own arguments.
#include "cli.h"

#include "data/argumentscrub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#ifdef SHD_CLI_PAGES
#include <QGuiApplication>
#endif

#include <memory>

using namespace Qt::StringLiterals;
using namespace shd::cli;

namespace {

QString usage()
{
    return u"Usage: shdctl [--home DIR] [--database URL] COMMAND [ARGUMENTS]\n"
           "\n"
           "Commands:\n"
           "  init            create the delivered database and the folders DataBackup/,\n"
           "                  report/ and web/ in the home folder\n"
           "  import customers|products|notes FILE.csv [--dry-run]\n"
           "                  customers, products or delivery notes from a CSV file; one bad row\n"
           "                  stores nothing\n"
           "  note add        one delivery note: --customer CODE --line CODE:QTY[:PRICE] ...\n"
           "  note show NO    header and lines of a note (--json, --history)\n"
           "  note audit NO   audit a note (审核)\n"
           "  note void NO    void an audited note (作废)\n"
           "  note sign NO    sign a note back (签回, --date D)\n"
           "  note sign --scan FILE|FOLDER\n"
           "                  scanned receipt pages: each page's barcode signs its note back\n"
           "  note print NO --pdf FILE\n"
           "                  the note as the editor prints it, as PDF\n"
           "  template list | export NAME FILE | import NAME FILE | validate FILE\n"
           "                  the delivery-note print templates\n"
           "  report detail|statement|monthly-statement [FILTERS] --out FILE\n"
           "  report goods|customers|salesmen|vehicles [FILTERS] --out FILE\n"
           "  report annual-goods|annual-customers|annual-salesmen [FILTERS] --out FILE\n"
           "                  a report window's rows as PDF, XLSX or CSV (summaries: --chart PNG)\n"
           "  demo [--notes N] [--years Y] [--seed S]\n"
           "                  fill an empty database with a demo business\n"
           "  backup          a consistent copy of the database into DataBackup/ (--to DIR)\n"
           "  restore FILE    put a backup in place of the database\n"
           "  compact         back up, check, then compact the database\n"
           "  check           the database's integrity check\n"
           "  migrate --to URL | --from URL\n"
           "                  move the home's database onto a server database, or back\n"
           "  help [COMMAND [SUBCOMMAND]]\n"
           "                  this text, or what a command does and its options\n"
           "\n"
           "Options (before or after the command):\n"
           "  --home DIR      the home folder (default: SHD_HOME, else the program's folder\n"
           "                  when it holds Delivery.pmc, else the user's data folder)\n"
           "  --database URL  work on a PostgreSQL server:\n"
           "                  postgresql://user@host[:port]/dbname[?schema=NAME] (default:\n"
           "                  SHD_DATABASE, else [Database] Url= in the home's shd.ini, else the\n"
           "                  home's Delivery.pmc). The password comes from ~/.pgpass (a line\n"
           "                  host:port:dbname:user:password, mode 0600) or PGPASSWORD, never\n"
           "                  from the URL: ps shows a command line to every user\n"
           "\n"_s
           + exitStatusText();
}

struct Command
{
    const char16_t *name;
    int (*run)(Context &, const QStringList &);
    /// The help of the command, or of one of its sub-commands (empty when there is no such).
    QString (*help)(const QString &sub);
};

const Command kCommands[] = {
    {u"init", runInit, [](const QString &sub) { return sub.isEmpty() ? initHelp() : QString(); }},
    {u"import", runImport, [](const QString &) { return importHelp(); }},
    {u"note", runNote, noteHelp},
    {u"template", runTemplate, templateHelp},
    {u"backup", runBackup, [](const QString &sub) { return sub.isEmpty() ? backupHelp() : QString(); }},
    {u"restore", runRestore, [](const QString &sub) { return sub.isEmpty() ? restoreHelp() : QString(); }},
    {u"compact", runCompact, [](const QString &sub) { return sub.isEmpty() ? compactHelp() : QString(); }},
    {u"check", runCheck, [](const QString &sub) { return sub.isEmpty() ? checkHelp() : QString(); }},
    {u"migrate", runMigrate, [](const QString &sub) { return sub.isEmpty() ? migrateHelp() : QString(); }},
    {u"report", runReport, reportHelp},
    {u"demo", runDemo, [](const QString &sub) { return sub.isEmpty() ? demoHelp() : QString(); }},
};

const Command *findCommand(const QString &name)
{
    for (const Command &c : kCommands) {
        if (name == QStringView(c.name))
            return &c;
    }
    return nullptr;
}

int refuse(const QString &message)
{
    err() << u"shdctl: "_s << message << u"\n\n"_s << usage();
    return Refused;
}

/// shdctl help [COMMAND [SUBCOMMAND]]
int help(const QStringList &topic)
{
    if (topic.isEmpty()) {
        out() << usage();
        return Ok;
    }
    const Command *c = findCommand(topic.first());
    if (!c)
        return refuse(u"no command %1"_s.arg(topic.first()));
    const QString text = c->help(topic.value(1));
    if (text.isEmpty())
        return refuse(u"no command %1 %2"_s.arg(topic.first(), topic.value(1)));
    out() << text;
    return Ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // A command is over in moments: compiling each text pattern to machine code on its first use
    // costs more than it saves.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    // A password in a server URL is taken out of the visible command line before Qt copies it;
    // the commands go on with the arguments as given.
    keepArguments(argc, argv);
    bool hadPassword = false;
    QStringList args = shd::ArgumentScrub::run(argc, argv, &hadPassword).mid(1);
#ifdef SHD_CLI_PAGES
    // Started by shdctl: the arguments as given come from it (shdctl said the warning already).
    if (const QStringList handed = takeHandedOverArguments(); !handed.isEmpty())
        args = handed.mid(1);
#endif

    // The options before the command; the command's own parser reads the rest (--home and
    // --database may also follow the command).
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption homeOption(u"home"_s, QString(), u"DIR"_s);
    const QCommandLineOption databaseOption(u"database"_s, QString(), u"URL"_s);
    const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s});
    parser.addOptions({homeOption, databaseOption, helpOption});
    const bool parsed = parser.parse(QStringList{u"shdctl"_s} + args);
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);

    // Commands that lay out pages need fonts, hence a GUI application (offscreen without a display);
    // so do the scanned pages' images.
    // shdctl itself has no GUI library: it hands those commands over to shdctl-pages.
    std::unique_ptr<QCoreApplication> application;
#ifdef SHD_CLI_PAGES
    if ((command == u"note"_s && (positional.value(1) == u"print"_s || positional.value(1) == u"sign"_s))
        || command == u"report"_s) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);
    if (hadPassword) {
        err() << shd::ArgumentScrub::warning() << u'\n';
        err().flush();
    }

    if (!parsed)
        return refuse(parser.errorText());
    if (parser.isSet(helpOption) || command == u"help"_s)
        return help(command == u"help"_s ? positional.mid(1) : QStringList());
    if (command.isEmpty())
        return refuse(u"which command?"_s);
    Context ctx;
    ctx.homeArg = parser.value(homeOption);
    ctx.databaseArg = parser.value(databaseOption);
    const Command *c = findCommand(command);
    if (!c)
        return refuse(u"unknown command %1"_s.arg(command));
    const int rc = c->run(ctx, positional.mid(1));
    out().flush();
    err().flush();
    return rc;
}
