#pragma once

#include "databasebackup.h"

#include <QStringList>

namespace shd {

class Database;

/// Checking and compacting the open database.
class DatabaseMaintenance
{
public:
    struct Result
    {
        bool ok = false;
        QString backupFile; ///< the backup taken before compacting
        QString error;      ///< the problem in plain words
        bool cancelled = false; ///< stopped on request before the compacted file was put in place
        bool busy = false;      ///< the database is in use (try again later)
    };

    /// Works on db, or on Database::current() when db is null.
    explicit DatabaseMaintenance(Database *db = nullptr);

    /// The database compared with the schema this program expects (every table, column, view
    /// and index: SchemaCheck), then the engine's own check (SQLite's integrity_check; on a
    /// server every table read whole and its numbering checked): the problems found, empty
    /// when the database is sound. A failure to run a check is reported as a problem too.
    /// *summary tells what was checked on a server.
    QStringList check(QString *summary = nullptr);

    /// Backs the database up into backupFolder, checks it, then rebuilds the file without its
    /// free pages: SQLite writes the compacted database beside the live file (VACUUM INTO)
    /// while no program of ours may open it, and one rename puts it in place. The open
    /// datasets are read again afterwards (row ids of tables without a key may change). Stops
    /// at the first step that fails. progress is told the whole work as one span (the backup,
    /// then the compaction); answering false stops it, up to the moment of the swap.
    Result compact(const QString &backupFolder, const DatabaseBackup::Progress &progress = {});

private:
    Result run(const QString &backupFolder, const DatabaseBackup::Progress &progress);
    /// The compacted file written beside the live one and swapped in; false with r's error.
    bool compactFile(const DatabaseBackup::Progress &progress, Result *r);
    Database *m_db;
};

} // namespace shd
