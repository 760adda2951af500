#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

/// The pieces every shdctl command family shares: output streams, the exit codes, the options
/// that pick the database, the parsing of one command's arguments and its help text.
namespace shd::cli {

/// The exit status of a command.
enum Exit : int {
    Ok = 0,
    Failed = 1,  ///< the work failed: a database error, a file that cannot be written
    Refused = 2, ///< bad usage, bad input or a rule's refusal; nothing was changed
    Busy = 3,    ///< the database is busy (another program holds it); try again later
};

QTextStream &out();
QTextStream &err();

/// --home and --database of the command line (before or after the command's name).
struct Context
{
    QString homeArg;
    QString databaseArg;
    /// The home folder as the desktop program resolves it.
    QString home() const;
    /// The database: --database URL, SHD_DATABASE, the home's shd.ini, else the home's file.
    QString target() const;
};

/// What one command says about itself in `--help` and `shdctl help`.
struct Help
{
    QString command;     ///< "note add"
    QString usage;       ///< the argument line(s) after "shdctl [--home DIR] COMMAND", one per line
    QString description; ///< paragraphs, already wrapped at 78 columns
};

/// One command's parser: the command's own options, plus --help, --home and --database.
class CommandParser
{
public:
    explicit CommandParser(Help help);
    QCommandLineParser &parser() { return m_parser; }
    void addOption(const QCommandLineOption &option)
    {
        m_parser.addOption(option);
        m_options << option;
    }
    /// Parses the arguments after the command's name. Returns -1 to go on; else the exit status
    /// to return at once (--help printed: 0; a bad option or a missing value: 2, message printed).
    int parse(Context &ctx, const QStringList &args);
    /// parse() for a command that takes no arguments of its own: one given is bad usage.
    int parseWithoutArguments(Context &ctx, const QStringList &args);
    QStringList positional() const { return m_parser.positionalArguments(); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }
    /// Prints "shdctl COMMAND: message" and a hint at the help; answers Refused.
    int usageError(const QString &message) const;
    /// The help text: usage, description and the options.
    QString helpText() const;

private:
    Help m_help;
    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options; ///< the command's own, in the order of the help
};

/// "Usage: COMMAND " + each form of usage (one per line; a line starting with blanks continues
/// the form above it).
QString usageLines(const QString &command, const QString &usage);

/// The exit codes, as every help text ends.
QString exitStatusText();

/// The first argument of a family with sub-commands (note, template): --help prints the family's
/// help and answers Ok; a missing or unknown sub-command (known is false) prints why and the help
/// and answers Refused; else -1 to go on.
int checkSubCommand(const QString &family, const QString &subName, bool known, const QString &familyHelp);
/// "shdctl COMMAND: " + message + line feed on stderr; answers code.
int fail(const QString &command, const QString &message, int code);
/// Failed, or Busy when the error says the database was busy (the embedded file locked, or the
/// server gave up on a conflict).
int failureCode(const DbError &error);

/// The operator the command line works as: the delivered administrator (operator 001).
QString commandLineOperator(Database &db);

/// The database of the home, opened for a command; nullptr, the message printed and *code set
/// when it cannot be opened.
std::unique_ptr<Database> openDatabase(const Context &ctx, int *code);

/// The arguments exactly as the process got them (before a password is taken out of argv), for
/// handing a command over to shdctl-pages.
void keepArguments(int argc, char **argv);
QList<QByteArray> keptArguments();
/// In shdctl-pages: the arguments shdctl handed over (through a memory file named by the
/// environment, never on the command line, where a URL's password would show again); empty
/// when the program was started directly.
QStringList takeHandedOverArguments();
/// The environment variable naming the descriptor of the handed-over arguments.
inline constexpr char kHandedOverArguments[] = "SHDCTL_ARGUMENTS_FD";

// The command families: each takes the arguments after its name.
// Commands that lay out or read pages (report, template, note print, note sign --scan) need the
// GUI libraries; they are built into shdctl-pages only. In shdctl, pageforward.cpp stands in for
// them and hands the whole command line over to shdctl-pages, so shdctl itself loads no GUI library.
int runInit(Context &ctx, const QStringList &args);
int runImport(Context &ctx, const QStringList &args);
int runNote(Context &ctx, const QStringList &args);
int runTemplate(Context &ctx, const QStringList &args);
int runBackup(Context &ctx, const QStringList &args);
int runRestore(Context &ctx, const QStringList &args);
int runCompact(Context &ctx, const QStringList &args);
int runCheck(Context &ctx, const QStringList &args);
int runMigrate(Context &ctx, const QStringList &args);
int runReport(Context &ctx, const QStringList &args);
int runDemo(Context &ctx, const QStringList &args);

// Their help (shdctl help COMMAND [SUB]); empty when the family has no such sub-command.
QString initHelp();
QString importHelp();
QString noteHelp(const QString &sub);
QString templateHelp(const QString &sub);
QString backupHelp();
QString restoreHelp();
QString compactHelp();
QString checkHelp();
QString migrateHelp();
QString reportHelp(const QString &sub);
QString demoHelp();

// The note commands that work on pages (notepagecommands.cpp), past the parsing of `note`.
int runNotePrint(Context &ctx, CommandParser &p);
int runNoteSignScan(Context &ctx, CommandParser &p, const QDate &date);

} // namespace shd::cli
