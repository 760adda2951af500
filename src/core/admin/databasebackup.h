#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace shd {

class Database;

/// Backups of the open database: a consistent copy written through SQLite's online backup while
/// the program keeps running, into a file that never overwrites another.
class DatabaseBackup
{
public:
    /// Told how far a copy is (done of total, in pages or bytes); answering false stops the copy.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        QString filePath; ///< the backup written (only when ok)
        QString error;    ///< why it failed, in plain words
    };

    /// Works on db, or on Database::current() when db is null.
    explicit DatabaseBackup(Database *db = nullptr);

    /// "DataBak_" + yyyyMMdd + "_" + HHmm (+ "_" + tag) (+ "_" + n from 2 on) + ".bak".
    static QString fileName(const QDateTime &when, const QString &tag = {}, int n = 1);

    /// Backs the database up into folder (created when missing) under the first free name for
    /// now. The copy is written to "<name>.part" and renamed when complete, so a failed backup
    /// leaves no file under a backup's name.
    Result backupTo(const QString &folder, const Progress &progress = {}, const QString &tag = {});

    /// The same at a given moment (tests give the minute).
    Result backupTo(const QString &folder, const QDateTime &when, const Progress &progress, const QString &tag);

    /// Pages per step of the online backup; between steps the caller's progress runs.
    static constexpr int kPagesPerStep = 4096;

private:
    bool copyInto(const QString &destPath, const Progress &progress, QString *error);
    Database *m_db;
};

} // namespace shd
