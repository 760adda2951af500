#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace shd {

class Database;

/// Backups the owner need not think of: daily (at the first start of a day) and/or on leaving
/// the program, into a folder of the owner's choice (best another disk or a USB stick), keeping
/// the newest few. The settings live in the home's shd.ini ([autobackup]), beside the other
/// settings of this computer.
class AutoBackup
{
public:
    struct Settings
    {
        bool daily = true;
        bool onExit = false;
        QString folder;  ///< as the owner set it; empty: the home's DataBackup
        int keep = 30;   ///< ordinary backups kept in the folder; older ones are removed
    };
    struct Outcome
    {
        bool ran = false;     ///< a backup was due and was tried
        bool ok = false;
        QString filePath;     ///< the backup written
        QStringList removed;  ///< older backups removed beyond the count
        QString error;
    };

    static constexpr int kMaxKeep = 9999;

    /// Works on db, or on Database::current() when db is null.
    explicit AutoBackup(const QString &home, Database *db = nullptr);

    Settings settings() const;
    /// Stores the settings; false with *error when they cannot be stored or make no sense.
    bool setSettings(const Settings &s, QString *error);
    /// The folder backups go to: a relative folder is taken from the home, never the current folder.
    QString folder() const;
    static QString resolveFolder(const QString &home, const QString &typed);
    /// The day of the last daily backup (invalid when none).
    QDate lastDaily() const;

    /// The daily backup, when it is set and not yet taken on `today`.
    Outcome runDaily(const QDate &today = QDate::currentDate());
    /// The backup on leaving, when it is set.
    Outcome runOnExit();
    /// A backup now into the folder, then the retention.
    Outcome run(const QDateTime &when = QDateTime::currentDateTime());

    /// Whether the folder is on the disk of the (embedded) database; never for a server.
    bool folderOnDatabaseDisk() const;
    /// What the backup window says then.
    static QString sameDiskWarning();

private:
    Database *db() const;
    QString m_home;
    Database *m_db;
};

} // namespace shd
