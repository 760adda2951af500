/*
 * Shared plumbing of the shdctl commands: UTF-8 output and error streams, the Context that turns
 * --home and --database into a home folder and a database target, and CommandParser, which adds
 * the options common to every command and formats help and usage errors. A command builds a
 * CommandParser from its Help, lets parse() fill the Context and decide whether to stop, then
 * calls openDatabase(), which resolves the target, opens it and makes it the current database. The
 * rest maps failures to exit codes and keeps or receives the program's arguments.
 */
#include "cli.h"

#include "admin/operatorservice.h"
#include "data/databaseurl.h"
#include "data/home.h"
#include "data/sqldialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace shd::cli {

// One stream per process, made on first use and shared by every command.
QTextStream &out()
{
    // QTextStream writes UTF-8 by default, whatever the locale says.
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Resolved again on each call from what --home gave; target() is resolved against it, so both
// follow the same home.
QString Context::home() const
{
    return Home::resolve(homeArg);
}

QString Context::target() const
{
    return DatabaseUrl::resolve(databaseArg, home());
}

namespace {

// These three options are added to every command's parser and listed at the end of every help
// text.
const QCommandLineOption kHome(u"home"_s, u"the home folder (default: SHD_HOME, else the program's folder when it "
                                          "holds Delivery.pmc, else the user's data folder)"_s,
                               u"DIR"_s);
const QCommandLineOption kDatabase(u"database"_s,
                                   u"a PostgreSQL database, postgresql://user@host[:port]/dbname "
                                   "(default: SHD_DATABASE, else [Database] Url= in the home's shd.ini, else "
                                   "the home's Delivery.pmc); the password from ~/.pgpass or PGPASSWORD"_s,
                                   u"URL"_s);
// A one-letter name is printed as "-h", longer ones with two dashes.
const QCommandLineOption kHelp(QStringList{u"h"_s, u"help"_s}, u"show this help"_s);

/// Words of text wrapped into lines of at most width columns (a wide character counts two).
QStringList wrap(const QString &text, int width)
{
    // Characters from U+1100 up count as two columns: "帐户" takes 4 columns, "DIR" 3.
    const auto columns = [](const QString &s) {
        int n = 0;
        for (const QChar c : s)
            n += c.unicode() >= 0x1100 ? 2 : 1;
        return n;
    };
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A word is never split: one longer than width still gets a line of its own. With width
        // 56, a 50-column line and a 6-column word give 50+1+6 = 57, so the line is closed first.
        if (!line.isEmpty() && columns(line) + 1 + columns(word) > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : u" "_s) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

QString usageLines(const QString &command, const QString &usage)
{
    // One "Usage:" line per form; a line that starts with blanks goes on the form above it.
    QString text;
    // Empty lines are skipped, so an empty usage falls through to the bare "Usage: command" line.
    const QStringList lines = usage.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(u' ')) {
            text += QString(7, u' ') + line + u'\n';
            continue;
        }
        // Seven blanks line later forms up under the first one, the width of "Usage: ".
        text += (text.isEmpty() ? u"Usage: "_s : u"       "_s) + command + u' ' + line + u'\n';
    }
    if (text.isEmpty())
        text = u"Usage: "_s + command + u'\n';
    return text;
}

CommandParser::CommandParser(Help help)
    : m_help(std::move(help))
{
    // Single-dash words are read as long options, so "-home DIR" works like "--home DIR".
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// Returns Ok after printing help, Refused after a usage error, and -1 when the command should go
// on with ctx filled in.
int CommandParser::parse(Context &ctx, const QStringList &args)
{
    m_parser.addOption(kHome);
    m_parser.addOption(kDatabase);
    m_parser.addOption(kHelp);
    // QCommandLineParser takes the first element as the program name, hence the leading "shdctl".
    if (!m_parser.parse(QStringList{u"shdctl"_s} + args))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(kHelp)) {
        out() << helpText();
        return Ok;
    }
    // Only options actually given overwrite the Context, so values set there before this call
    // survive.
    if (m_parser.isSet(kHome))
        ctx.homeArg = m_parser.value(kHome);
    if (m_parser.isSet(kDatabase))
        ctx.databaseArg = m_parser.value(kDatabase);
    return -1;
}

// For commands that take no positional argument: the first stray one is a usage error.
int CommandParser::parseWithoutArguments(Context &ctx, const QStringList &args)
{
    if (const int rc = parse(ctx, args); rc >= 0)
        return rc;
    if (!positional().isEmpty())
        return usageError(u"unexpected argument %1"_s.arg(positional().first()));
    return -1;
}

// A help flag shows the family's help even for a known sub-command; -1 means the sub-command is
// known and should run, and an empty or unknown name prints the family help on standard error with
// exit 2.
int checkSubCommand(const QString &family, const QString &subName, bool known, const QString &familyHelp)
{
    if (subName == u"--help"_s || subName == u"-h"_s) {
        out() << familyHelp;
        return Ok;
    }
    if (known)
        return -1;
    err() << (subName.isEmpty() ? u"shdctl %1: which sub-command?\n"_s.arg(family)
                                : u"shdctl %1: unknown sub-command %2\n"_s.arg(family, subName))
          << familyHelp;
    return Refused;
}

// Always answers Refused, after writing the message, the usage forms and a pointer to the longer
// help on standard error.
int CommandParser::usageError(const QString &message) const
{
    err() << u"shdctl %1: %2\n"_s.arg(m_help.command, message);
    err() << usageLines(u"shdctl "_s + m_help.command, m_help.usage);
    err() << u"(shdctl help %1 tells more)\n"_s.arg(m_help.command);
    return Refused;
}

// Options sit in a 22-column left column with descriptions wrapped to 56 columns, 78 in all. "
// --keep N" (10 characters) leaves room, so its description starts on the same line; a left part
// needing more than 20 characters goes on its own line, its description starting under column 22.
QString CommandParser::helpText() const
{
    QString text = usageLines(u"shdctl [--home DIR] "_s + m_help.command, m_help.usage);
    text += u'\n' + m_help.description;
    if (!m_help.description.endsWith(u'\n'))
        text += u'\n';
    text += u"\nOptions:\n"_s;
    // The command's own options come first, then the three shared ones.
    QList<QCommandLineOption> options = m_options;
    options << kHome << kDatabase << kHelp;
    constexpr int kLeft = 22;
    for (const QCommandLineOption &o : std::as_const(options)) {
        QStringList names;
        for (const QString &n : o.names())
            names << (n.size() == 1 ? u"-"_s : u"--"_s) + n;
        QString left = u"  "_s + names.join(u", "_s);
        if (!o.valueName().isEmpty())
            left += u' ' + o.valueName();
        const QStringList desc = wrap(o.description(), 78 - kLeft);
        if (left.size() + 2 > kLeft) {
            text += left + u'\n';
            left.clear();
        }
        for (const QString &d : desc) {
            text += left.leftJustified(kLeft, u' ') + d + u'\n';
            left.clear();
        }
    }
    text += u'\n' + exitStatusText();
    return text;
}

QString exitStatusText()
{
    return u"Exit status: 0 done; 1 the work failed (database error, file not written); 2 bad\n"
           "usage, bad input or a rule's refusal (nothing was changed); 3 the database is busy\n"
           "(try again later).\n"_s;
}

int fail(const QString &command, const QString &message, int code)
{
    err() << u"shdctl"_s << (command.isEmpty() ? QString() : u' ' + command) << u": "_s << message.trimmed() << u'\n';
    return code;
}

int failureCode(const DbError &error)
{
    // Only errors the SQL dialect counts as retryable become exit 3; every other one is exit 1.
    return SqlDialect::isRetryable(error.nativeCode) ? Busy : Failed;
}

std::unique_ptr<Database> openDatabase(const Context &ctx, int *code)
{
    const QString home = ctx.home();
    const QString target = ctx.target();
    // A missing database file is not created here (that is shdctl init's work); a server target
    // skips this check and fails in open() instead.
    if (!DatabaseUrl::isServer(target) && !QFileInfo::exists(target)) {
        err() << u"shdctl: %1 holds no database (run shdctl init)\n"_s.arg(QDir::toNativeSeparators(home));
        *code = Failed;
        return nullptr;
    }
    auto db = std::make_unique<Database>();
    QString error;
    if (!db->open(target, &error)) {
        err() << u"shdctl: cannot open %1: %2\n"_s.arg(DatabaseUrl::displayTarget(target), error);
        *code = db->openWasBusy() ? Busy : failureCode(db->lastError());
        return nullptr;
    }
    for (const QString &left : db->leftoversRemoved())
        err() << u"shdctl: removed %1, left by a restore or compaction that did not finish\n"_s.arg(QDir::toNativeSeparators(left));
    // What the upgrade found, said once (duplicate note numbers).
    for (const QString &notice : db->notices())
        err() << u"shdctl: "_s << notice << u'\n';
    // The new database becomes the current one for code that reaches it that way; the caller owns
    // it through the returned pointer.
    Database::setCurrent(db.get());
    *code = Ok;
    return db;
}

namespace {
QList<QByteArray> &argumentsAsGiven()
{
    static QList<QByteArray> list;
    return list;
}
} // namespace

// The raw bytes of every argument, the program name included, replacing any list kept before.
void keepArguments(int argc, char **argv)
{
    argumentsAsGiven().clear();
    for (int i = 0; i < argc; ++i)
        argumentsAsGiven() << QByteArray(argv[i]);
}

QList<QByteArray> keptArguments()
{
    return argumentsAsGiven();
}

QStringList takeHandedOverArguments()
{
    // The variable holds a file descriptor number; it is cleared once read, so only the first call
    // takes the arguments.
    const QByteArray fdText = qgetenv(kHandedOverArguments);
    if (fdText.isEmpty())
        return {};
    qunsetenv(kHandedOverArguments);
    bool ok = false;
    const int fd = fdText.toInt(&ok);
    if (!ok || fd < 0)
        return {};
    QFile in;
    // AutoCloseHandle closes the descriptor when the file is closed or destroyed.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    QStringList args;
    const QByteArray all = in.readAll();
    for (const QByteArray &a : all.split('\0'))
        args << QString::fromLocal8Bit(a);
    // The data is NUL-terminated arguments: "a\0b\0" splits into "a", "b" and a final empty part,
    // which is dropped.
    if (!args.isEmpty())
        args.removeLast(); // each argument ends with a NUL
    return args;
}

/// Notes written from the command line carry the delivered administrator (operator 001) as maker.
QString commandLineOperator(Database &db)
{
    // Falls back to the code "001" itself when no operator has that code.
    const auto op = OperatorService(&db).findByCode(u"001"_s);
    return op ? op->name.trimmed() : u"001"_s;
}

} // namespace shd::cli
