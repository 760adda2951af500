// shdctl migrate: the home's embedded database onto a server, or back.
#include "cli.h"
#include "progressline.h"

#include "admin/databasemigration.h"
#include "data/databaseurl.h"
#include "data/home.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// The Help shared by migrateHelp and runMigrate, so the help text and the parser's usage agree.
Help migrateInfo()
{
    return {u"migrate"_s, u"--to URL\n--from URL"_s,
            u"--to URL copies the home's embedded database (Delivery.pmc) into the PostgreSQL database\n"
            "URL names (postgresql://user@host[:port]/dbname[?schema=NAME]), which must hold\n"
            "none of the program's tables yet. --from URL copies such a server database back into the\n"
            "home's embedded file, which must not exist yet (move it away first).\n"
            "\n"
            "Every table is copied row for row with its keys, and the numbering of notes and keys goes\n"
            "on where it stopped. The tables are made and filled in one transaction on the target; before\n"
            "it is committed, the row count of every table and the sum of every column (amounts to the\n"
            "cent) must be equal on both sides, else nothing is kept. A value the target cannot hold (a\n"
            "text longer than the server column allows, say) stops the copy, naming its table, row and\n"
            "column. The source is only read; it must have this program's schema version (opening it\n"
            "brings an older one up to date first). Programs still writing to the source while it is\n"
            "copied write past the copy: stop them first.\n"
            "\n"
            "Prints the rows copied per table. Exit 0 when copied and checked, 1 when the work failed\n"
            "(nothing is kept on the target), 2 when the request was refused (nothing was changed).\n"
            "Afterwards point the programs at the new database: --database URL, SHD_DATABASE, or\n"
            "[Database] Url= in the home's shd.ini (take it out again after --from).\n"_s};
}

// The two options are shared by the help and the parser; their first name ("to", "from") is what
// runMigrate looks their values up by.
const QCommandLineOption kTo(u"to"_s, u"the empty server database to copy the home's database into"_s, u"URL"_s);
const QCommandLineOption kFrom(u"from"_s, u"the server database to copy into the home's new embedded file"_s,
                               u"URL"_s);

} // namespace

QString migrateHelp()
{
    CommandParser p(migrateInfo());
    p.addOption(kTo);
    p.addOption(kFrom);
    return p.helpText();
}

int runMigrate(Context &ctx, const QStringList &args)
{
    // ctx.databaseArg is read before parsing because parse can fill it from a --database given
    // after the command's name; keeping both values lets the check below refuse --database whether
    // it came before or after "migrate".
    const QString databaseBefore = ctx.databaseArg;
    CommandParser p(migrateInfo());
    p.addOption(kTo);
    p.addOption(kFrom);
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;
    const QString to = p.value(kTo.names().first());
    const QString from = p.value(kFrom.names().first());
    // Exactly one direction must be given: neither option, or both, is a usage error (exit 2).
    if (to.isEmpty() == from.isEmpty())
        return p.usageError(u"give either --to URL or --from URL"_s);
    // The server is named only by --to or --from, so any --database is refused before anything is
    // opened.
    if (!ctx.databaseArg.isEmpty() || !databaseBefore.isEmpty())
        return fail(u"migrate"_s, u"the server is the one --to or --from names; leave out --database"_s, Refused);
    const QString url = to.isEmpty() ? from : to;
    // A plain file path or other non-server value is refused here, before the home's file is
    // touched.
    if (!DatabaseUrl::isServer(url))
        return fail(u"migrate"_s, u"%1 is not a server URL (postgresql://user@host[:port]/dbname)"_s.arg(url), Refused);
    const QString home = ctx.home();
    // The home's embedded database file: the source for --to, the new file to create for --from.
    const QString file = Home::databasePath(home);
    const QString server = DatabaseUrl::displayTarget(url);
    // The progress line is scoped to this lambda so it is finished before the results are printed.
    const auto r = [&] {
        ProgressLine line(u"迁移"_s);
        // The direction follows from which option was given: an empty --to means --from was given.
        return to.isEmpty() ? DatabaseMigration::fromServer(url, file, line.callback())
                            : DatabaseMigration::toServer(file, url, line.callback());
    }();
    // A refused migration changed nothing and answers 2; any other failure answers 1, and the
    // second message says nothing was kept on the target.
    if (!r.ok) {
        err() << u"shdctl: migrate failed: %1\n"_s.arg(r.error);
        err() << (r.refused ? u"nothing was changed\n"_s : u"nothing was kept on the target\n"_s);
        return r.refused ? Refused : Failed;
    }
    // Both branches print the same line with source and target swapped: the file first for --to,
    // the server first for --from.
    if (!to.isEmpty()) {
        out() << u"copied %1 rows in %2 tables from %3 to %4\n"_s.arg(r.rows).arg(r.tables.size()).arg(
            QDir::toNativeSeparators(file), server);
    } else {
        out() << u"copied %1 rows in %2 tables from %3 to %4\n"_s.arg(r.rows).arg(r.tables.size()).arg(
            server, QDir::toNativeSeparators(file));
        QString error;
        // After a copy back into the home, the home's delivered files are installed; if that fails
        // the command answers 1 although the copy itself succeeded.
        if (!Home::installDeliveredFiles(home, &error))
            return fail(QString(), error, Failed);
    }
    for (const auto &t : r.tables)
        out() << u"  %1 %2\n"_s.arg(t.table, -24).arg(t.rows);
    out() << u"checked: row counts and column sums equal on both sides\n"_s;
    // Tables found on the source that are not this program's are listed by name, since they were
    // left out of the copy.
    if (!r.skipped.isEmpty())
        out() << u"not copied (not tables of this program): %1\n"_s.arg(r.skipped.join(u", "_s));
    return Ok;
}

} // namespace shd::cli
