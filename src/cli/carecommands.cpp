// shdctl backup, restore, compact and check: the care of the database.
#include "cli.h"
#include "progressline.h"

#include "admin/backupcatalogue.h"
#include "admin/databasebackup.h"
#include "admin/databasemaintenance.h"
#include "admin/databaserestore.h"
#include "admin/serverbackup.h"
#include "data/uniquenotekeys.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// Each command's Help (command name, usage forms, description) is built fresh on every call; the
// help printer and the command's own parser both start from it, so `shdctl help backup` and a
// usage error show the same usage lines.
Help backupInfo()
{
    return {u"backup"_s, u"[--to DIR] [--keep N]"_s,
            u"A consistent copy of the database, taken while programs keep working, written into\n"
            "DIR (by default the home's DataBackup/) as DataBak_yyyyMMdd_HHmm.bak (_2, _3 ... when\n"
            "that name is taken), readable by its owner only. Prints the file written. The copy's\n"
            "structure is checked (every page, the free list, the overflow chains): when the\n"
            "database itself is damaged, the copy is kept as DataBak_..._damaged.bak, which says\n"
            "what it is, and the exit is 1 (shdctl check also reads every row). Unfinished\n"
            "backups (.part) that earlier runs left in DIR are removed first. With --keep N (for cron)\n"
            "the oldest backups of DIR beyond the newest N are removed afterwards and printed as\n"
            "removed; copies kept before a restore, and damaged ones, are never removed.\n"_s};
}

Help restoreInfo()
{
    return {u"restore"_s, u"FILE"_s,
            u"Puts the backup FILE in place of the database. FILE is checked first (exit 2 when it\n"
            "is refused, nothing changed): a database SQLite reads, sound, of this program and not\n"
            "newer, holding every table, column, view and index of this version once brought up to\n"
            "date. SQLite's log beside FILE (FILE-wal, FILE-journal) is taken with it. The database\n"
            "as it was is kept in DataBackup/ as DataBak_..._beforeRestore.bak. Exit 3 while\n"
            "another program has the database open. Programs of ours that open the database during\n"
            "the swap wait for it and then work on the restored file.\n"_s};
}

Help compactInfo()
{
    return {u"compact"_s, QString(),
            u"Backs up, checks, then compacts the database (VACUUM; VACUUM ANALYZE on a server):\n"
            "the compacted file is written beside the database and put in its place by one rename.\n"
            "Exit 3 while another program has the database open.\n"_s};
}

Help checkInfo()
{
    return {u"check"_s, QString(),
            u"Compares the database with the schema of this version (every table, column, view and\n"
            "index), then runs SQLite's integrity check (on a server: reads every table and checks\n"
            "every key counter). Prints ok, or the problems and exit 1.\n"_s};
}

// Both options are added to the parser in backupHelp and in runBackup, so the help lists what the
// command accepts; they are used by value name, read back through p.value("to") and
// p.value("keep").
const QCommandLineOption kTo(u"to"_s, u"the folder the backup is written into"_s, u"DIR"_s);
const QCommandLineOption kKeep(u"keep"_s, u"keep the newest N backups of the folder, remove older ones"_s, u"N"_s);

// The DataBackup folder under the home: the default target of backup, and where restore and
// compact put the copy they take before changing the database.
QString backupFolderOf(const QString &home)
{
    return QDir(home).filePath(u"DataBackup"_s);
}

} // namespace

// Builds the same parser as runBackup but only renders it, so nothing is parsed or opened.
QString backupHelp()
{
    CommandParser p(backupInfo());
    p.addOption(kTo);
    p.addOption(kKeep);
    return p.helpText();
}

QString restoreHelp()
{
    return CommandParser(restoreInfo()).helpText();
}

QString compactHelp()
{
    return CommandParser(compactInfo()).helpText();
}

QString checkHelp()
{
    return CommandParser(checkInfo()).helpText();
}

int runBackup(Context &ctx, const QStringList &args)
{
    CommandParser p(backupInfo());
    p.addOption(kTo);
    p.addOption(kKeep);
    // A result of 0 or more means the parser has finished the command (help printed, or a usage
    // error reported) and that code is the exit; -1 means go on.
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;
    const QString to = p.value(u"to"_s);
    // keep stays 0 when --keep is absent, which turns pruning off below; "--keep 0", "--keep -3"
    // or "--keep x" end as a usage error before the database is opened.
    int keep = 0;
    if (p.isSet(u"keep"_s)) {
        bool ok = false;
        keep = p.value(u"keep"_s).toInt(&ok);
        if (!ok || keep < 1)
            return p.usageError(u"--keep needs a whole number of at least 1: %1"_s.arg(p.value(u"keep"_s)));
    }
    int rc = Ok;
    // On failure openDatabase has already written its message and set rc to the exit code.
    const auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // A folder typed on the command line is relative to where the command runs.
    const QString folder = to.isEmpty() ? backupFolderOf(ctx.home()) : QFileInfo(to).absoluteFilePath();
    // The ProgressLine lives only inside this lambda, so it is gone before any message below is
    // written.
    const auto r = [&] {
        ProgressLine line(u"备份"_s);
        return DatabaseBackup(db.get()).backupTo(folder, line.callback());
    }();
    // Leftover .part files are reported whether or not this backup then succeeded.
    for (const QString &left : r.leftoversRemoved)
        err() << u"shdctl: removed %1, left by a backup that did not finish\n"_s.arg(QDir::toNativeSeparators(left));
    // A busy database exits 3; any other failure is classed by the database's last native error,
    // which may still count as busy.
    if (!r.ok)
        return fail(QString(), u"backup failed: %1"_s.arg(r.error), r.busy ? Busy : failureCode(db->lastError()));
    // The path goes to standard output before pruning, so it is printed even when pruning later
    // fails.
    out() << QDir::toNativeSeparators(r.filePath) << u'\n';
    if (keep > 0) {
        QString error;
        // Files already removed are printed before a pruning error ends the run with exit 1, even
        // though the new backup was written.
        const QStringList removed = BackupCatalogue::prune(folder, keep, &error, db.get());
        for (const QString &f : removed)
            out() << u"removed "_s << QDir::toNativeSeparators(f) << u'\n';
        if (!error.isEmpty())
            return fail(QString(), error, Failed);
    }
    return Ok;
}

int runRestore(Context &ctx, const QStringList &args)
{
    CommandParser p(restoreInfo());
    if (const int rc = p.parse(ctx, args); rc >= 0)
        return rc;
    const QStringList pos = p.positional();
    if (pos.size() != 1)
        return p.usageError(pos.isEmpty() ? u"which backup file?"_s : u"unexpected argument %1"_s.arg(pos.at(1)));
    int rc = Ok;
    const auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    const auto r = [&] {
        ProgressLine line(u"还原"_s);
        return DatabaseRestore(db.get()).restore(pos.first(), backupFolderOf(ctx.home()), line.callback());
    }();
    // A refused backup file exits 2 with nothing changed, a busy database 3; anything else is
    // classed by the last database error.
    if (!r.ok)
        return fail(QString(), u"restore failed: %1"_s.arg(r.error),
                    r.refused ? Refused : r.busy ? Busy : failureCode(db->lastError()));
    out() << u"restored %1\n"_s.arg(QDir::toNativeSeparators(pos.first()));
    out() << u"the database before the restore: %1\n"_s.arg(QDir::toNativeSeparators(r.previousBackup));
    return Ok;
}

int runCompact(Context &ctx, const QStringList &args)
{
    CommandParser p(compactInfo());
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;
    int rc = Ok;
    const auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // The file size is read before compacting so the two sizes can be printed; on a server that
    // figure is never used.
    const qint64 before = QFileInfo(db->filePath()).size();
    const auto r = [&] {
        ProgressLine line(u"压缩"_s);
        return DatabaseMaintenance(db.get()).compact(backupFolderOf(ctx.home()), line.callback());
    }();
    if (!r.ok) {
        err() << u"shdctl: compact failed: %1\n"_s.arg(r.error);
        // The backup path is reported even on failure, so the user knows a copy was taken before
        // compacting went wrong.
        if (!r.backupFile.isEmpty())
            err() << u"backup taken before: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
        return r.busy ? Busy : failureCode(db->lastError());
    }
    out() << u"backup: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
    // A server has no file whose size means anything, so only the statement run is named.
    if (db->isServer())
        out() << u"compacted: VACUUM ANALYZE on %1\n"_s.arg(db->displayName());
    else
        out() << u"compacted: %1 -> %2 bytes\n"_s.arg(before).arg(QFileInfo(db->filePath()).size());
    return Ok;
}

int runCheck(Context &ctx, const QStringList &args)
{
    CommandParser p(checkInfo());
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;
    int rc = Ok;
    const auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // On a server: every table read whole and every key counter checked, and said so.
    QString summary;
    // The structural and integrity problems of DatabaseMaintenance come first; summary is filled
    // only when there is something to say, such as what a server check covered.
    QStringList problems = DatabaseMaintenance(db.get()).check(&summary);
    // Note numbers and ids stored twice (kept as they are: they are on paper already).
    QString error;
    // A failure of the duplicate query is itself listed as a problem, so check never answers "ok"
    // without having looked.
    problems += UniqueNoteKeys::duplicates(db->connection(), &error);
    if (!error.isEmpty())
        problems << error;
    // Any problem at all makes the exit 1, with the problems on standard error and nothing on
    // standard output.
    if (!problems.isEmpty()) {
        for (const QString &problem : problems)
            err() << problem << u'\n';
        return Failed;
    }
    out() << u"ok\n"_s;
    if (!summary.isEmpty())
        out() << summary << u'\n';
    return Ok;
}

} // namespace shd::cli
