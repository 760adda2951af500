#pragma once

#include "databasebackup.h"

#include <QString>

namespace shd {

class Database;

/// Puts a backup in place of the open database. The chosen file is checked first; the live
/// file is kept as a backup in the home's DataBackup/ folder; the backup is copied beside the
/// live file and swapped in by one rename only when it is complete and checked; then the
/// connection and every open dataset are opened again. Any failure leaves the live file as it was.
class DatabaseRestore
{
public:
    using Progress = DatabaseBackup::Progress;

    struct Result
    {
        bool ok = false;
        bool refused = false;   ///< the chosen file itself was refused (missing, not a database, damaged, newer)
        bool busy = false;      ///< the database is in use (an edit, another program): try again later
        QString previousBackup; ///< where the database as it was before the restore was kept
        QString error;          ///< why it failed, in plain words
    };

    /// Works on db, or on Database::current() when db is null.
    explicit DatabaseRestore(Database *db = nullptr);

    /// Restores file; the database before the restore is backed up into backupFolder first.
    Result restore(const QString &file, const QString &backupFolder, const Progress &progress = {});

private:
    Result run(const QString &file, const QString &backupFolder, const Progress &progress);
    /// Checks an unopened database file (the copy beside the live file: a SQLite database,
    /// quick_check ok, a schema not newer than this program's) and brings its schema up to
    /// date; the reason it is refused, or empty.
    /// `checked`: quick_check already ran on the bytes the file was copied from.
    static QString checkAndMigrate(const QString &path, bool checked = false);
    Database *m_db;
};

} // namespace shd
