#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace shd {

class Database;

/// The backups in a folder: what the restore window lists, and the retention that keeps the
/// newest few. A backup's note count is read from the backup file itself (read-only), never
/// from the live database.
class BackupCatalogue
{
public:
    struct Entry
    {
        QString filePath;
        QDateTime when;     ///< from the name (its minute), else the file's time
        qint64 size = 0;
        qint64 notes = -1;  ///< delivery notes in it; -1 when it cannot be read (a server dump)
        QString tag;        ///< "beforeRestore" and the like; empty for an ordinary backup
    };

    /// Every backup (DataBak_….bak) in folder, newest first. withNotes: open each to count its notes.
    static QList<Entry> list(const QString &folder, bool withNotes = true);

    /// Removes the oldest ordinary backups of folder beyond the newest keep (the copies kept
    /// before a restore and the like are never removed here). The files removed, each with a
    /// row in the log of `log` when given; *error when a removal failed.
    static QStringList prune(const QString &folder, int keep, QString *error = nullptr, Database *log = nullptr);

    /// The delivery notes in an embedded backup file, read-only; -1 when it is not one or
    /// cannot be read.
    static qint64 noteCount(const QString &file);

    /// Whether folder lies on the same disk (file system) as the database file: a backup there
    /// is lost with the disk.
    static bool sameDisk(const QString &folder, const QString &databaseFile);
};

} // namespace shd
