#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace shd {

class Database;

/// Backups of the open database: a consistent copy taken while the program keeps running, into a
/// file that never overwrites another.
class DatabaseBackup
{
public:
    /// Told how far a copy is (done of total, in pages or bytes); answering false stops the copy.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        QString filePath; ///< the backup written (when ok; and the damaged copy when damaged)
        QString error;    ///< why it failed, in plain words
        bool cancelled = false; ///< stopped on request: nothing failed
        bool damaged = false;   ///< the database itself is damaged: its copy is kept as "…_damaged.bak"
        bool busy = false;      ///< the database is in use (try again later)
        QStringList leftoversRemoved; ///< unfinished backups of earlier runs removed from the folder
    };

    /// Works on db, or on Database::current() when db is null.
    explicit DatabaseBackup(Database *db = nullptr);

    /// "DataBak_" + yyyyMMdd + "_" + HHmm (+ "_" + tag) (+ "_" + n from 2 on) + ".bak".
    static QString fileName(const QDateTime &when, const QString &tag = {}, int n = 1);

    /// Gives a finished "<name>.part" in dir the first free backup name for when and tag (a
    /// rename never replaces a file: a backup that appeared meanwhile pushes this one on). True
    /// with r->ok and r->filePath; false with r->error when the rename failed (empty when every
    /// name was taken). The caller removes the part then.
    static bool publishPart(const QDir &dir, const QString &partPath, const QDateTime &when, const QString &tag,
                            Result *r);

    /// A backup folder as typed: a relative one is relative to the home (the database file's
    /// folder, or the program's home on a server), never to the working directory.
    static QString folderIn(const QString &folder, const Database *db);

    /// Reserves "<first free name>.part" in dir for when and tag: created empty and exclusively,
    /// readable by the owner only, and held in use through *part (open, locked) until the
    /// caller closes it, so that no clean-up takes it for a leftover. Empty and *error when
    /// it cannot.
    static QString reservePart(const QDir &dir, const QDateTime &when, const QString &tag, class QFile *part,
                               QString *error);

    /// Backs the database up into folder (created when missing) under the first free name for
    /// now. The copy is written to "<name>.part" and renamed when complete, so a failed backup
    /// leaves no file under a backup's name. The copy's structure is checked before it counts
    /// (FileStructureCheck): a damaged database gives a copy named "…_damaged.bak" and a failure
    /// that says so. The copy and its folder are on the disk (fsync) before success is told.
    /// Unfinished backups that earlier runs left in the folder are removed first.
    Result backupTo(const QString &folder, const Progress &progress = {}, const QString &tag = {});

    /// The same at a given moment (tests give the minute), without the log row.
    Result backupTo(const QString &folder, const QDateTime &when, const Progress &progress, const QString &tag);

    /// The system log's row of a finished backup.
    void logBackup(const QString &filePath);

    /// Pages per step of the online backup; between steps the caller's progress runs.
    static constexpr int kPagesPerStep = 4096;

private:
    Result run(const QString &folder, const QDateTime &when, const Progress &progress, const QString &tag);
    /// The copy itself, inside one read transaction: the file's bytes when this connection's
    /// snapshot is the file alone, else SQLite's online backup.
    /// *damage tells what is wrong with the copy's structure (empty when sound); the copy is
    /// on the disk when it returns true.
    bool copyInto(const QString &destPath, const Progress &progress, QString *error, QString *damage);
    /// Folds the write-ahead log into the file (TRUNCATE checkpoint); false when others hold it up.
    bool foldLogIntoFile(sqlite3 *src) const;
    /// Inside the read transaction: SQLite's descriptor of the file when the snapshot is the
    /// file alone and the descriptor is unambiguous, else -1.
    int fileAloneDescriptor(sqlite3 *src) const;
    bool copyFileBytes(sqlite3 *src, int fd, const QString &destPath, const Progress &progress, QString *error,
                       QString *damage) const;
    bool copyOnline(sqlite3 *src, const QString &destPath, const Progress &progress, QString *error,
                    QString *damage) const;
    Database *m_db;
};

} // namespace shd
