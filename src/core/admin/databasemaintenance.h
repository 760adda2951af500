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
    };

    /// Works on db, or on Database::current() when db is null.
    explicit DatabaseMaintenance(Database *db = nullptr);

    /// SQLite's integrity_check: the problems it finds, empty when the database is sound. A
    /// failure to run the check at all is reported as a problem too.
    QStringList check();

    /// Backs the database up into backupFolder, checks it, then rebuilds the file without its
    /// free pages (VACUUM). The open datasets are read again afterwards (row ids of tables
    /// without a key may change). Stops at the first step that fails.
    Result compact(const QString &backupFolder, const DatabaseBackup::Progress &progress = {});

private:
    Database *m_db;
};

} // namespace shd
