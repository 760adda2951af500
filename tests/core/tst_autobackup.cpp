// Automatic backups and their retention, and the list of backups the restore window shows.
#include "admin/autobackup.h"
#include "admin/backupcatalogue.h"
#include "admin/databasebackup.h"
#include "data/database.h"
#include "data/home.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::AutoBackup;
using shd::BackupCatalogue;

// Covers AutoBackup's daily and on-exit backups and their retention, BackupCatalogue's list, and
// shdctl backup --keep. Each test starts on a freshly created database and an empty home folder.
class TestAutoBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void dailyOnFourDaysKeepsThree();
    void onExitOnlyWhenSet();
    void listReadsEachBackupNotTheLiveFile();
    void relativeFolderIsTheHomes();
    void settingsAreChecked();
    void shdctlBackupKeep();

private:
    QString home() const { return m_db.filePath(u"home"_s); }
    int logRows(const QString &like) const;
    void addNote(const QString &no) const;
    shd::TestDatabase m_db;
};

// Runs before every test: a new database file, and home/ removed and made again, so no shd.ini or
// backups carry over.
void TestAutoBackup::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    QDir(home()).removeRecursively();
    QVERIFY(QDir().mkpath(home()));
}

// Counts the tsyslog rows whose event matches a LIKE pattern; -1 when the query fails.
int TestAutoBackup::logRows(const QString &like) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"select count(*) from tsyslog where up_name like ?"_s);
    q.addBindValue(like);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

void TestAutoBackup::addNote(const QString &no) const
{
    QSqlQuery q(m_db.db().connection());
    // The new fID is the largest present plus one, so tests can add notes with no sequence; the
    // customer and date are fixed because only the count of notes matters.
    q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fDate) values ((select coalesce(max(fID), 0) + 1 from tsellout), ?, 'K', '2026-12-01')"_s);
    q.addBindValue(no);
    QVERIFY2(q.exec(), qPrintable(no));
}

void TestAutoBackup::dailyOnFourDaysKeepsThree()
{
    QTemporaryDir usb; // another folder, as a USB stick would be
    AutoBackup a(home(), &m_db.db());
    QString error;
    // Daily backups on, on exit off, into the stick's folder, keeping three.
    QVERIFY(a.setSettings({true, false, usb.path(), 3}, &error));
    // A copy kept before a restore is never removed by the retention.
    QFile kept(QDir(usb.path()).filePath(u"DataBak_20261201_0900_beforeRestore.bak"_s));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();

    const QDate first(2026, 12, 10);
    // Day by day: one note is added, then one backup is taken. Backup k therefore holds k+1 notes.
    for (int day = 0; day < 4; ++day) {
        addNote(u"N%1"_s.arg(day));
        const AutoBackup::Outcome o = a.runDaily(first.addDays(day));
        QVERIFY2(o.ran && o.ok, qPrintable(o.error));
        // With three kept, the first three days remove nothing; the fourth removes the oldest
        // ordinary backup, while the beforeRestore copy is left.
        QCOMPARE(o.removed.size(), day == 3 ? 1 : 0);
        // The same day again: nothing more.
        QVERIFY(!a.runDaily(first.addDays(day)).ran);
    }
    // The last daily run is remembered, which is what makes the same-day run above do nothing.
    QCOMPARE(a.lastDaily(), first.addDays(3));

    const QList<BackupCatalogue::Entry> list = BackupCatalogue::list(usb.path());
    // Three ordinary backups plus the kept beforeRestore copy.
    QCOMPARE(list.size(), 4);
    // Newest first, each with the notes it holds; the oldest ordinary one is gone.
    // (A server's backup is its own archive, whose notes are not counted.)
    const bool counted = !shd::TestDatabase::onServer();
    QCOMPARE(list.at(0).when.date(), first.addDays(3));
    QCOMPARE(list.at(0).notes, counted ? 4 : -1);
    QCOMPARE(list.at(1).when.date(), first.addDays(2));
    QCOMPARE(list.at(1).notes, counted ? 3 : -1);
    QCOMPARE(list.at(2).when.date(), first.addDays(1));
    QCOMPARE(list.at(2).notes, counted ? 2 : -1);
    QCOMPARE(list.at(3).tag, u"beforeRestore"_s);
    QVERIFY(list.at(0).size > 0);
    // One log row for each backup taken and one for the backup removed; % is the LIKE wildcard for
    // the path that follows.
    QCOMPARE(logRows(u"自动备份数据库到 %"_s), 4);
    QCOMPARE(logRows(u"删除旧备份 %"_s), 1);

    // Daily backups turned off: none is taken.
    QVERIFY(a.setSettings({false, false, usb.path(), 3}, &error));
    QVERIFY(!a.runDaily(first.addDays(4)).ran);
}

void TestAutoBackup::onExitOnlyWhenSet()
{
    QTemporaryDir folder;
    AutoBackup a(home(), &m_db.db());
    QString error;
    QVERIFY(!a.runOnExit().ran); // the default: daily only
    QVERIFY(a.setSettings({false, true, folder.path(), 30}, &error));
    // Once on exit is set, a backup is taken and written straight into the configured folder.
    const AutoBackup::Outcome o = a.runOnExit();
    QVERIFY2(o.ran && o.ok, qPrintable(o.error));
    QVERIFY(QFileInfo(o.filePath).isFile());
    QCOMPARE(QFileInfo(o.filePath).absolutePath(), QDir(folder.path()).absolutePath());
}

void TestAutoBackup::listReadsEachBackupNotTheLiveFile()
{
    QTemporaryDir folder;
    addNote(u"A"_s);
    // A backup dated 2026-01-02 03:04 holding one note; two more are added after it, so a count
    // read from the live database would be three.
    const auto b = shd::DatabaseBackup(&m_db.db()).backupTo(folder.path(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)), {}, {});
    QVERIFY2(b.ok, qPrintable(b.error));
    addNote(u"B"_s);
    addNote(u"C"_s);
    // Named like an older backup, but not a database: it must still be listed, with -1 notes, and
    // last, as the oldest.
    QFile junk(QDir(folder.path()).filePath(u"DataBak_20260101_0000.bak"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();

    const QList<BackupCatalogue::Entry> list = BackupCatalogue::list(folder.path());
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).filePath, b.filePath);
    QCOMPARE(list.at(0).when, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    QCOMPARE(list.at(0).notes, shd::TestDatabase::onServer() ? -1 : 1); // the backup's, not the live file's three
    QCOMPARE(list.at(1).notes, -1);
    // Reading it left nothing beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

void TestAutoBackup::relativeFolderIsTheHomes()
{
    AutoBackup a(home(), &m_db.db());
    QString error;
    // A relative folder is taken under the home; an empty one means home/DataBackup.
    QVERIFY(a.setSettings({true, false, u"backups/daily"_s, 30}, &error));
    QCOMPARE(a.folder(), QDir(home()).filePath(u"backups/daily"_s));
    QVERIFY(a.setSettings({true, false, QString(), 30}, &error));
    QCOMPARE(a.folder(), QDir(home()).filePath(u"DataBackup"_s));
    // Beside the database: the same disk, which the window warns about.
    if (!shd::TestDatabase::onServer()) {
        QVERIFY(BackupCatalogue::sameDisk(a.folder(), m_db.db().filePath()));
        QVERIFY(a.folderOnDatabaseDisk());
    }
}

void TestAutoBackup::settingsAreChecked()
{
    AutoBackup a(home(), &m_db.db());
    QString error;
    // Keeping zero backups is refused with a reason.
    QVERIFY(!a.setSettings({true, false, QString(), 0}, &error));
    QVERIFY(!error.isEmpty());
    // A number nobody could have meant, written by hand into shd.ini, reads as the default.
    QSettings(QDir(home()).filePath(u"shd.ini"_s), QSettings::IniFormat).setValue(u"autobackup/Keep"_s, u"-4"_s);
    QCOMPARE(a.settings().keep, 30);
    QCOMPARE(a.settings().daily, true);
}

void TestAutoBackup::shdctlBackupKeep()
{
    if (shd::TestDatabase::onServer())
        QSKIP("the command line on a home's own file");
    QString error;
    QVERIFY2(shd::Home::ensure(home(), &error), qPrintable(error));
    // Runs shdctl on this home and answers its exit code; output, when asked for, gets what it
    // printed.
    const auto shdctl = [&](const QStringList &args, QString *output = nullptr) {
        QProcess p;
        p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, home()} + args);
        p.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString output;
    const QString cron = QDir(home()).filePath(u"cron"_s);
    // Four backups into home/cron, each run keeping two, so the later runs remove older ones.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(shdctl({u"backup"_s, u"--to"_s, cron, u"--keep"_s, u"2"_s}, &output), 0);
    QVERIFY2(output.contains(u"removed "_s), qPrintable(output));
    const QList<BackupCatalogue::Entry> left = BackupCatalogue::list(QDir(home()).filePath(u"cron"_s), false);
    QCOMPARE(left.size(), 2);
    // The last run's output begins with the backup it wrote, which the list gives first as the
    // newest.
    QVERIFY2(output.startsWith(QDir::toNativeSeparators(left.first().filePath)), qPrintable(output));
    // A keep of zero or one that is not a number ends shdctl with exit code 2.
    QCOMPARE(shdctl({u"backup"_s, u"--keep"_s, u"0"_s}), 2);
    QCOMPARE(shdctl({u"backup"_s, u"--keep"_s, u"many"_s}), 2);
}

QTEST_GUILESS_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
