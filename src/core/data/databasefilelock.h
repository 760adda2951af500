#pragma once

#include <QString>
#include <QStringList>

namespace shd {

/// The lock that every program of ours takes beside an embedded database file, "<file>.lock",
/// for as long as it has the file open: shared while a program works on the file, exclusive
/// while a restore or a compaction puts another file in its place. A program that opens the
/// database during a swap waits for it and then opens the file that is there afterwards, never
/// the one being replaced. The lock file itself is never removed, so every program locks the
/// same one. (SQLite's own locks are on the file being replaced, which a renamed-away file
/// keeps: they cannot tell a late opener that its path now names another file.)
class DatabaseFileLock
{
public:
    enum class Mode { Shared, Exclusive };

    DatabaseFileLock() = default;
    ~DatabaseFileLock();
    DatabaseFileLock(const DatabaseFileLock &) = delete;
    DatabaseFileLock &operator=(const DatabaseFileLock &) = delete;

    static QString lockPathOf(const QString &databasePath);

    /// Takes the lock, waiting up to waitMs for programs that hold it the other way. False with
    /// *error (and *busy true when it was only held by others) when it cannot be had.
    bool acquire(const QString &databasePath, Mode mode, int waitMs, QString *error, bool *busy = nullptr);
    /// An exclusive lock held here becomes shared (other programs may open the file again).
    bool share();
    void release();
    bool isHeld() const { return m_fd >= 0; }
    Mode mode() const { return m_mode; }

    /// How long a program waits to open the database while a swap holds the lock.
    static constexpr int kOpenWaitMs = 15000;

private:
    int m_fd = -1;
    Mode m_mode = Mode::Shared;
};

/// Leftovers of work that ended before it finished: staged files beside a database
/// ("<file>.*.restoring", "<file>.*.compacting") and unfinished backups ("*.bak.part") in a
/// backup folder. Only files that no program is writing are removed (each is locked by the
/// program that writes it).
class LeftoverFiles
{
public:
    /// Removes the staged files beside databasePath (with their journals); the caller holds
    /// the database's lock exclusively, so no restore or compaction is under way. Answers
    /// the names removed.
    static QStringList removeBesideDatabase(const QString &databasePath);
    /// Removes the unfinished backups in folder that nobody writes; answers the names removed.
    static QStringList removeInBackupFolder(const QString &folder);
    /// A free name for a file staged beside a database, "<file>.<n>.<suffix>" (suffix
    /// "restoring" or "compacting"), created empty, exclusively and for the owner only. Empty
    /// and *error when it cannot.
    static QString reserveStaged(const QString &databasePath, const QString &suffix, QString *error);
    /// Flushes the folder that holds path (a rename in it is then on the disk).
    static void syncFolderOf(const QString &path);
    /// Marks a file being written as in use (until the descriptor is closed): an advisory lock
    /// on a descriptor of that file.
    static bool markInUse(int fd);
};

} // namespace shd
