// shdctl init and shdctl import: a new home, and master data from CSV files.
#include "cli.h"
#include "progressline.h"

#include "data/database.h"
#include "data/databaseurl.h"
#include "data/home.h"
#include "delivery/noteimport.h"
#include "masterdata/masterdataimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// Builds the help record for init, with no usage words, which both initHelp and runInit pass to
// CommandParser, so the help text and the parsing come from the same record.
Help initInfo()
{
    // The description promises exit 2 with nothing changed when a database is already there;
    // runInit keeps that promise by returning Refused in both its server branch and its file
    // branch.
    return {u"init"_s, QString(),
            u"Creates the delivered database and the folders DataBackup/, report/ and web/ in the\n"
            "home folder. Refuses (exit 2, nothing changed) when the folder already holds a\n"
            "database. With --database URL the tables are made in that server database, which\n"
            "must hold none of them yet.\n"_s};
}

Help importInfo()
{
    // The usage words name the kind first and the file second; runImport checks them in that order
    // as pos.at(0) and pos.at(1).
    return {u"import"_s, u"customers|products|notes FILE.csv [--dry-run]"_s,
            u"FILE.csv is UTF-8 (with or without a byte-order mark), or GB18030/GBK when it is not\n"
            "valid UTF-8 (what a spreadsheet on a Chinese desktop writes); RFC 4180 quoting, and a\n"
            "header row of column names in any order:\n"
            "  customers: 客户编号, 客户名称 (required), 全称, 联系人, 电话, 地址, 地区编号 (default 001)\n"
            "  products:  产品代码, 产品名称 (required), 规格, 颜色, 单位, 预设单价 (retail price),\n"
            "             类别代码 (default 001)\n"
            "  notes:     单号, 客户编号, 产品编号, 数量 (required), 日期, 业务员, 送货车号, 备注, 单价;\n"
            "             one row per line, the rows with the same 单号 (the file's key, not the\n"
            "             number the note gets) one note, saved as the delivery-note window saves\n"
            "             it (numbers, prices, master data); a line without 单价 takes the\n"
            "             customer's stored price\n"
            "Every row is checked with the windows' rules before anything is stored: codes and names\n"
            "without surrounding blanks, each value within its column's length and digits. Any bad\n"
            "row: each one is reported with its line and column, nothing is stored, exit code 2.\n"
            "Rows whose code is already stored (blanks and ASCII letter case aside) are skipped.\n"
            "All new rows are stored in one transaction.\n"
            "Prints \"imported N\" (notes: N notes) and, when there were known codes, \"skipped N\n"
            "existing\".\n"_s};
}

// Prints the three folders made under home with native separators; both branches of runInit call
// it, and only after a successful create.
void printFolders(const QString &home)
{
    out() << u"Folders: %1, %2, %3\n"_s.arg(QDir::toNativeSeparators(QDir(home).filePath(u"DataBackup"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"report"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"web"_s)));
}

// One option object shared by importHelp and runImport, so the help lists exactly the option that
// parsing accepts; runImport looks it up by its first name, "dry-run".
const QCommandLineOption kDryRun(u"dry-run"_s, u"check and report without storing (\"would import N\")"_s);

/// A refused import: each bad row with its file and line (a file error: its one line), then
/// "nothing was imported." with the exit status (Refused for bad rows, `failed` otherwise).
template<typename Report>
int importRefused(const QString &file, const Report &r, int failed)
{
    if (!r.problems.isEmpty()) {
        for (const auto &problem : r.problems)
            err() << QDir::toNativeSeparators(file) << u':' << problem.line << u": "_s << problem.reason << u'\n';
        return fail(QString(), u"nothing was imported."_s, Refused);
    }
    // With no row problems the report holds one file- or database-level error, printed trimmed and
    // followed by the code the caller chose.
    err() << u"shdctl: "_s << r.error.trimmed() << u'\n';
    return fail(QString(), u"nothing was imported."_s, failed);
}

} // namespace

QString initHelp()
{
    return CommandParser(initInfo()).helpText();
}

QString importHelp()
{
    CommandParser p(importInfo());
    // The option has to be added here as well, or the help text would not list --dry-run.
    p.addOption(kDryRun);
    return p.helpText();
}

int runInit(Context &ctx, const QStringList &args)
{
    CommandParser p(initInfo());
    // A result of 0 or more means the parser has already dealt with the call (help or bad
    // arguments) and that is the exit code; a negative result means carry on.
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;

    const QString home = ctx.home();
    const QString target = ctx.target();
    QString error;
    // A server URL is parsed before any connection, so a malformed URL is Refused. createDelivered
    // sets alreadyThere to tell a refusal ("nothing was changed", Refused) apart from a plain
    // failure (Failed).
    if (DatabaseUrl::isServer(target)) {
        bool alreadyThere = false;
        DatabaseUrl url;
        if (!DatabaseUrl::parse(target, &url, &error))
            return fail(QString(), error, Refused);
        if (!Database::createDelivered(target, &error, &alreadyThere))
            return fail(QString(), alreadyThere ? error + u"; nothing was changed."_s : error,
                        alreadyThere ? Refused : Failed);
        // The home folders are installed only after the server tables exist.
        if (!Home::installDeliveredFiles(home, &error))
            return fail(QString(), error, Failed);
        out() << u"Created the delivered database in %1\n"_s.arg(url.display());
        printFolders(home);
        return Ok;
    }
    // For a file database, an existing file at target refuses before any folder or table is made.
    if (QFileInfo::exists(target))
        return fail(QString(), u"%1 already holds a database (%2); nothing was changed."_s.arg(
                                   QDir::toNativeSeparators(home), QDir::toNativeSeparators(target)),
                    Refused);
    // The steps run in order with short-circuiting: home folder, then database file, then folders.
    // The first step that fails stops the rest, and all of them report Failed with the same
    // message prefix.
    if (!QDir().mkpath(home) || !Database::createDelivered(target, &error)
        || !Home::installDeliveredFiles(home, &error))
        return fail(QString(), u"cannot create the database in %1: %2"_s.arg(QDir::toNativeSeparators(home), error),
                    Failed);
    out() << u"Created %1\n"_s.arg(QDir::toNativeSeparators(target));
    printFolders(home);
    return Ok;
}

int runImport(Context &ctx, const QStringList &args)
{
    CommandParser p(importInfo());
    p.addOption(kDryRun);
    // Same convention as in runInit: 0 or more is the final exit code.
    if (const int rc = p.parse(ctx, args); rc >= 0)
        return rc;
    const QStringList pos = p.positional();
    // Exactly two positionals are needed. Fewer asks for them; more names the first extra one, so
    // "import customers a.csv b.csv" reports "unexpected argument b.csv".
    if (pos.size() != 2)
        return p.usageError(pos.size() < 2 ? u"what to import, and from which file?"_s
                                           : u"unexpected argument %1"_s.arg(pos.at(2)));
    const QString kind = pos.at(0);
    const QString file = pos.at(1);
    // The kind is checked before the file is opened, so a mistyped kind is a usage error even when
    // the file is missing.
    if (kind != u"customers"_s && kind != u"products"_s && kind != u"notes"_s)
        return p.usageError(u"cannot import %1 (customers, products or notes)"_s.arg(kind));
    const bool dryRun = p.isSet(kDryRun.names().first());

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QString(), u"cannot read %1: %2"_s.arg(QDir::toNativeSeparators(file), in.errorString()), Refused);
    // The whole file is read into memory as raw bytes; working out the encoding is left to the
    // importers.
    const QByteArray csv = in.readAll();

    const QString home = ctx.home();
    const QString target = ctx.target();
    QString error;
    // Only a file database needs its home folder ensured first; a server target skips this step.
    if (!DatabaseUrl::isServer(target) && !Home::ensure(home, &error))
        return fail(QString(), u"cannot open the database in %1: %2"_s.arg(QDir::toNativeSeparators(home), error),
                    Failed);
    Database db;
    if (!db.open(target, &error))
        return fail(QString(), u"cannot open the database: %1"_s.arg(error), failureCode(db.lastError()));
    // Notes are imported with db made the current database before NoteImport is built. check only
    // validates the rows, while run also stores them.
    if (kind == u"notes"_s) {
        Database::setCurrent(&db);
        NoteImport importer(db, commandLineOperator(db));
        const NoteImport::Report r = dryRun ? importer.check(csv) : importer.run(csv);
        if (!r.problems.isEmpty() || !r.error.isEmpty())
            return importRefused(file, r, r.dbError.isValid() ? failureCode(r.dbError) : Failed);
        // r.notes counts whole notes, not CSV lines.
        out() << (dryRun ? u"would import %1\n"_s : u"imported %1\n"_s).arg(r.notes);
        return Ok;
    }
    MasterDataImport importer(db, kind == u"customers"_s ? MasterDataImport::Customers : MasterDataImport::Products);
    // The lambda lets r stay const across both branches. The progress line exists only for a real
    // run and is destroyed when the lambda returns, before the summary is printed.
    const MasterDataImport::Report r = [&] {
        if (dryRun)
            return importer.check(csv);
        ProgressLine line(u"导入"_s);
        return importer.run(csv, line.callback());
    }();
    if (!r.problems.isEmpty() || !r.error.isEmpty())
        return importRefused(file, r, failureCode(db.lastError()));
    out() << (dryRun ? u"would import %1\n"_s : u"imported %1\n"_s).arg(r.imported);
    // The skipped line appears only when at least one code was already stored.
    if (r.skipped > 0)
        out() << u"skipped %1 existing\n"_s.arg(r.skipped);
    return Ok;
}

} // namespace shd::cli
