#pragma once

#include "databasebackup.h"
#include "databasemaintenance.h"
#include "databaserestore.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace shd {

class Database;

/// Backup, restore, check and compaction of a database on a server, with the server's own tools
/// (pg_dump, pg_restore) run as child processes. The password reaches them through their
/// environment only, never their command line. DatabaseBackup, DatabaseRestore and
/// DatabaseMaintenance hand a server database over to this class.
class ServerBackup
{
public:
    explicit ServerBackup(Database *db);

    /// What a file holds, by its first bytes.
    enum class FileKind { Missing, Embedded, ServerDump, Other };
    static FileKind kindOf(const QString &file);

    /// pg_dump -Fc of the database (only the URL's schema when it names one) into folder, under
    /// the same names as an embedded backup, written as .part and renamed.
    DatabaseBackup::Result backupTo(const QString &folder, const QDateTime &when,
                                    const DatabaseBackup::Progress &progress, const QString &tag);

    /// Checks file (a dump pg_restore can read, of our tables in this schema, not newer than the
    /// program), backs the database up, then puts the dump's content in place of the schema's in
    /// one transaction (a failure leaves the database as it was) and opens the connection and
    /// every open dataset again, bringing a dump of an older program up to this one's schema.
    /// A schema the URL names is replaced whole (whatever a later version added to it goes too),
    /// unless something outside it depends on it; in the server's default schema the dump's
    /// objects and those this program's own schema scripts create are replaced.
    DatabaseRestore::Result restore(const QString &file, const QString &backupFolder,
                                    const DatabaseRestore::Progress &progress);

    /// Reads every table of the schema whole and checks that each table's numbering stands
    /// above its highest key; the problems found. *summary tells what was checked.
    QStringList check(QString *summary = nullptr);

    /// VACUUM ANALYZE of the schema's own tables (outside any transaction): the server's part of
    /// a compaction, which backs up and checks first. False with *error (the server's words).
    bool vacuum(QString *error);

    /// The server's tool of that name (pg_dump, pg_restore): from PATH, else the newest under
    /// /usr/lib/postgresql/*/bin; empty when none is installed.
    static QString toolPath(const QString &name);

private:
    struct Run
    {
        bool ok = false;
        bool cancelled = false;
        QByteArray out;
        QString error; ///< the tool's own message
    };
    /// Runs a tool against this database (the connection as arguments, the password in the
    /// environment); progress is told (0, 0) while it runs and may stop it.
    Run runTool(const QString &tool, QStringList args, const DatabaseBackup::Progress &progress,
                bool withConnection = true) const;
    /// Where and as whom the tools connect (one --dbname argument) and the environment that
    /// carries the password; false with *error when the URL cannot be read.
    bool connectionFor(QStringList *args, QProcessEnvironment *env, QString *error) const;
    /// The archive as SQL (pg_restore --file=- with restoreArgs) fed into psql, which runs
    /// `first` and then all of it in one transaction that commits only when both tools
    /// succeeded; anything else rolls the whole of it back.
    Run restoreThroughPsql(const QString &file, const QStringList &restoreArgs, const QString &first,
                           const DatabaseBackup::Progress &progress) const;
    /// The URL's schema, or the server's default one when the URL names none.
    QString schemaName() const;
    /// The program's own tables and views present in the connection's schema (as the catalogue
    /// names them).
    QStringList ownObjectsPresent() const;
    /// The indexes (lower case) of those tables.
    QStringList ownIndexesPresent() const;

    Database *m_db;
    /// Kept from the start: the tools still need it while the connection is closed.
    QString m_url;
};

} // namespace shd
