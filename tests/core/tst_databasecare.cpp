// Backup, restore, check and compaction of the live database, on real files and real processes.
#include "admin/databasebackup.h"
#include "admin/databasemaintenance.h"
#include "admin/databaserestore.h"
#include "admin/serverbackup.h"
#include "data/database.h"
#include "data/databasefilelock.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <unistd.h>

using namespace Qt::StringLiterals;
using shd::DatabaseBackup;
using shd::DatabaseMaintenance;
using shd::DatabaseRestore;

// Each test gets a fresh database from init with an empty backup folder; tests about the embedded
// file skip on the server, and others branch on TestDatabase::onServer.
class TestDatabaseCare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void backupNamesNeverCollide();
    void backupWhileAnotherProcessWrites();
    void backupIntoReadOnlyFolderLeavesNoFile();
    void backupStoppedLeavesNoFile();
    void backupBesideAnotherProgram_data();
    void backupBesideAnotherProgram();
    void restoreRefusesBadFiles_data();
    void restoreRefusesBadFiles();
    void restoreBringsBackTheBackup();
    void restoreRefusedWhileEditing();
    void restoreFailingAfterTheCheck();
    void restoreRacingAWriterProcess();
    void restoreTakesTheLogBesideTheFile();
    void backupOfADamagedDatabase();
    void compactionStoppedBeforeTheSwap();
    void leftoversRemovedAtTheNextStart();
    void leftoverNames_data();
    void leftoverNames();
    void compactShrinksAndKeepsRows();
    void shdctlBackupRestoreCheckCompact();
    void shdctlOnServer();
    void serverRestoreFailingLeavesTheDatabase_data();
    void serverRestoreFailingLeavesTheDatabase();
    void serverRestoreReplacesALaterSchema_data();
    void serverRestoreReplacesALaterSchema();
    void serverRestoreIntoWholeDatabase();

private:
    // Returns the first column of the first row as an int, or -1 when the query fails or returns
    // no row, so comparisons fail instead of reading a missing value.
    int scalar(const QString &sql) const;
    // On failure it returns a marker text that quotes the SQL, which then shows up in a failed
    // comparison.
    QString textOf(const QString &sql) const;
    /// Every note's number and remark in key order, and how many rows each table holds.
    QString contentOf() const;
    // Inserts count notes numbered prefix0, prefix1, … for customer C001, each with a remark of
    // textSize generated letters, all committed together.
    void addNotes(int count, int textSize, const QString &prefix = u"N"_s) const;
    // The DataBackup folder beside the live database, emptied by init.
    QString backupFolder() const { return m_db.filePath(u"DataBackup"_s); }
    /// The live file's digest, read by another process (a descriptor of ours on the live file
    /// would drop SQLite's locks when closed).
    QByteArray digestOf(const QString &path) const;
    // Opens file read-only on its own connection and returns the first value of sql, or -1 when
    // the file does not open or the query returns nothing.
    static int countIn(const QString &file, const QString &sql);
    /// Files staged beside the live one that are still there.
    QStringList stagedLeft() const
    {
        // Looks in the live database's folder, hidden files included, since a staged file may be
        // hidden.
        return QDir(m_db.filePath(QString())).entryList({u"*.restoring"_s, u"*.compacting"_s}, QDir::Files | QDir::Hidden);
    }
    // Returns the first line of SQLite's integrity check, "ok" for a sound file, or an empty
    // string when the file does not open.
    static QString integrityOf(const QString &file);
    /// Damages the closed file at path: the first page of table's b-tree gets a page type
    /// SQLite does not know.
    static bool damageTable(const QString &path, const QString &table);
    /// shdctl with --home home; its exit code, and what it printed in *out.
    static int shdctl(const QString &home, const QStringList &args, QString *out = nullptr);

    // The test database, created anew by init before each test.
    shd::TestDatabase m_db;
};

void TestDatabaseCare::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    // Tests count the files in this folder, so backups left by an earlier test must go.
    QDir(backupFolder()).removeRecursively();
}

int TestDatabaseCare::scalar(const QString &sql) const
{
    QSqlQuery q(m_db.db().connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString TestDatabaseCare::textOf(const QString &sql) const
{
    QSqlQuery q(m_db.db().connection());
    if (!q.exec(sql) || !q.next())
        return u"(failed: %1)"_s.arg(sql);
    return q.value(0).toString();
}

QString TestDatabaseCare::contentOf() const
{
    // The log is left out: a restore keeps the log of the database it replaces.
    QString content = textOf(u"select coalesce(string_agg(fNO || '/' || coalesce(fRemarks, ''), ',' order by id), '') "
                             "from tsellout"_s);
    QSqlQuery q(m_db.db().connection());
    // Every base table of the current schema except schema_version and tsyslog, in name order,
    // each followed by its row count.
    if (!q.exec(u"select table_name from information_schema.tables where table_schema=current_schema() "
                "and table_type='BASE TABLE' and table_name not in ('schema_version', 'tsyslog') order by 1"_s))
        return u"(tables unreadable)"_s;
    while (q.next()) {
        const QString table = q.value(0).toString();
        // Table names are quoted so that mixed-case names are used exactly as listed.
        content += u"\n"_s + table + u": "_s + QString::number(scalar(u"select count(*) from \"%1\""_s.arg(table)));
    }
    return content;
}

void TestDatabaseCare::addNotes(int count, int textSize, const QString &prefix) const
{
    QSqlQuery q(m_db.db().connection());
    QVERIFY(m_db.db().connection().transaction());
    q.prepare(u"insert into tsellout (fNO, fkhbh, fRemarks) values (?, 'C001', ?)"_s);
    // The server holds the column to its declared length; the file stores longer text as it is.
    if (shd::TestDatabase::onServer())
        textSize = qMin(textSize, 100);
    for (int i = 0; i < count; ++i) {
        q.addBindValue(prefix + QString::number(i));
        // Text that does not compress into a few pages.
        QString text;
        text.reserve(textSize);
        for (int k = 0; k < textSize; ++k)
            text.append(QChar(u'a' + (i * 7 + k * 13 + k / 5) % 26));
        q.addBindValue(text);
        QVERIFY(q.exec());
    }
    QVERIFY(m_db.db().connection().commit());
}

QByteArray TestDatabaseCare::digestOf(const QString &path) const
{
    QProcess p;
    // sha256sum prints the hex digest before the file name; left(64) keeps the 64 hex digits, and
    // an empty result means the tool did not finish within 60 seconds.
    p.start(u"sha256sum"_s, {path});
    if (!p.waitForFinished(60000))
        return {};
    return p.readAllStandardOutput().left(64);
}

int TestDatabaseCare::countIn(const QString &file, const QString &sql)
{
    int n = -1;
    {
        // The handle lives in an inner scope so it is gone before removeDatabase, which Qt
        // requires to drop the connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"count-in"_s);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"count-in"_s);
    return n;
}

void TestDatabaseCare::backupNamesNeverCollide()
{
    // Padded month and day: 1 November and 11 January differ.
    QCOMPARE(DatabaseBackup::fileName(QDateTime(QDate(2024, 11, 1), QTime(9, 5))), u"DataBak_20241101_0905.bak"_s);
    QCOMPARE(DatabaseBackup::fileName(QDateTime(QDate(2024, 1, 11), QTime(9, 5))), u"DataBak_20240111_0905.bak"_s);

    const QDateTime minute(QDate(2024, 3, 15), QTime(9, 5));
    DatabaseBackup backup(&m_db.db());
    // The same minute is passed twice; the second file gets the suffix _2 rather than overwriting
    // the first.
    const auto first = backup.backupTo(backupFolder(), minute, {}, {});
    QVERIFY2(first.ok, qPrintable(first.error));
    // One note between the two backups makes their contents differ: 0 notes in the first, 1 in the
    // second.
    addNotes(1, 10);
    const auto second = backup.backupTo(backupFolder(), minute, {}, {});
    QVERIFY2(second.ok, qPrintable(second.error));
    QCOMPARE(QFileInfo(first.filePath).fileName(), u"DataBak_20240315_0905.bak"_s);
    QCOMPARE(QFileInfo(second.filePath).fileName(), u"DataBak_20240315_0905_2.bak"_s);
    // The folder was created; each file is its own backup, and nothing else was left behind.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 2);
    // A server backup is a dump archive that SQLite cannot open, so only its kind is checked.
    if (shd::TestDatabase::onServer()) {
        QCOMPARE(shd::ServerBackup::kindOf(first.filePath), shd::ServerBackup::FileKind::ServerDump);
        return;
    }
    QCOMPARE(countIn(first.filePath, u"select count(*) from tsellout"_s), 0);
    QCOMPARE(countIn(second.filePath, u"select count(*) from tsellout"_s), 1);
}

QString TestDatabaseCare::integrityOf(const QString &file)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"integrity-of"_s);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"pragma integrity_check"_s) && q.next())
                result = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(u"integrity-of"_s);
    return result;
}

void TestDatabaseCare::backupWhileAnotherProcessWrites()
{
    SHD_SKIP_ON_SERVER("about SQLite's online backup of the file; the server's pg_dump reads one snapshot");
    // 3000 notes of 8000 characters make the file large enough for several steps of the online
    // backup.
    addNotes(3000, 8000); // several steps of the online backup
    // A second program keeps writing notes, one transaction each, all through the backup.
    QTemporaryDir scriptDir;
    const QString script = scriptDir.filePath(u"writer.sql"_s);
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // .timeout makes the sqlite3 shell wait up to 20 seconds for a lock instead of failing at
        // once while the backup reads.
        f.write(".timeout 20000\n");
        // Each insert is its own statement and so its own transaction.
        for (int i = 0; i < 4000; ++i)
            f.write(QByteArray("insert into tsellout (fNO, fkhbh) values ('W") + QByteArray::number(i) + "', 'C');\n");
    }
    QProcess writer;
    writer.setStandardInputFile(script);
    writer.start(u"sqlite3"_s, {m_db.path()});
    QVERIFY(writer.waitForStarted());
    // Waits until the writer has committed at least 20 rows, so it is writing before the backup
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT(scalar(u"select count(*) from tsellout where fNO like 'W%'"_s) >= 20, 20000);

    // Both read from one snapshot: the writer may commit between two statements.
    const int lastIdBefore = scalar(u"select max(id) from tsellout"_s);
    // The backup must hold exactly these rows with id up to lastIdBefore, compared with the copy
    // at the end.
    const int committedBefore = scalar(u"select count(*) from tsellout where id<=%1"_s.arg(lastIdBefore));
    int steps = 0;
    bool inRange = true;
    // The progress callback receives the pages done and the total; returning true lets the backup
    // continue, and the pause between steps leaves room for the writer to commit.
    const auto r = DatabaseBackup(&m_db.db()).backupTo(backupFolder(), [&](qint64 done, qint64 total) -> bool {
        ++steps;
        inRange = inRange && done <= total;
        QThread::msleep(150); // give the writer time between steps
        return true;
    });
    QVERIFY(inRange);
    // Rows added since committedBefore was taken; a positive number shows the writer was active
    // around the backup.
    const int writtenDuring = scalar(u"select count(*) from tsellout"_s) - committedBefore;
    writer.kill();
    writer.waitForFinished();
    QVERIFY2(r.ok, qPrintable(r.error));
    // At least two steps means the backup released the database between steps at least once.
    QVERIFY(steps >= 2);
    QVERIFY2(writtenDuring > 0, "the writer was idle during the backup");

    QSqlDatabase check = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
    {
        check.setDatabaseName(r.filePath);
        QVERIFY(check.open());
        QSqlQuery q(check);
        QVERIFY(q.exec(u"pragma integrity_check"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"ok"_s);
        // Rows the writer committed later may or may not be in the copy, but every row up to
        // lastIdBefore must be there.
        QVERIFY(q.exec(u"select count(*) from tsellout where id<=%1"_s.arg(lastIdBefore)) && q.next());
        QCOMPARE(q.value(0).toInt(), committedBefore);
        check.close();
    }
    // The handle is dropped before removeDatabase so that the connection is not still in use.
    check = {};
    QSqlDatabase::removeDatabase(u"check"_s);
}

void TestDatabaseCare::backupIntoReadOnlyFolderLeavesNoFile()
{
    const QString folder = backupFolder();
    QVERIFY(QDir().mkpath(folder));
    // Permissions do not stop root: there the folder is made immutable instead.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute(u"chattr"_s, {u"+i"_s, folder}) != 0)
            QSKIP("chattr is not available to make a read-only folder");
    } else {
        // Owner read and traverse only, so no file can be created in the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto r = DatabaseBackup(&m_db.db()).backupTo(folder);
    // Listed, hidden files included, before write access is restored, so any partial file the
    // backup left would show.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Restores write access so that init of the next test can empty the folder.
    if (root)
        QProcess::execute(u"chattr"_s, {u"-i"_s, folder});
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // A failed backup reports no file path.
    QVERIFY(r.filePath.isEmpty());
    QCOMPARE(left, QStringList());
}

void TestDatabaseCare::backupStoppedLeavesNoFile()
{
    SHD_SKIP_ON_SERVER("about the copy of the embedded file");
    addNotes(300, 2000);
    int calls = 0;
    const auto r = DatabaseBackup(&m_db.db()).backupTo(backupFolder(), [&](qint64 done, qint64 total) {
        ++calls;
        // done and total are never negative, so the callback returns false at its first call.
        return done < 0 || total < 0; // stops at the first step
    });
    QVERIFY(!r.ok);
    // cancelled tells a stop asked by the callback apart from an error.
    QVERIFY(r.cancelled);
    QCOMPARE(calls, 1);
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The connection is free again: it writes, and the next backup is whole.
    QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"delete from tsellout where id % 3 = 0"_s));
    const auto again = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(again.ok, qPrintable(again.error));
    // The folder holds only the new backup, nothing from the cancelled one.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(again.filePath).fileName()});
}

void TestDatabaseCare::backupBesideAnotherProgram_data()
{
    QTest::addColumn<QString>("state"); // what another program holds while the backup runs
    QTest::newRow("reading the file alone") << u"read"_s;
    QTest::newRow("reading an older snapshot") << u"snapshot"_s;
    QTest::newRow("write pending") << u"write"_s;
}

void TestDatabaseCare::backupBesideAnotherProgram()
{
    SHD_SKIP_ON_SERVER("about another program holding the embedded file");
    QFETCH(QString, state);
    addNotes(300, 4000);
    // With an empty log the other program reads the file alone; with notes in the log its
    // snapshot needs the log, and the notes written later are newer than its snapshot.
    if (state != u"snapshot"_s)
        QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"pragma wal_checkpoint(TRUNCATE)"_s));
    QProcess other;
    other.start(u"sqlite3"_s, {m_db.path()});
    QVERIFY(other.waitForStarted());
    other.write(".timeout 5000\n");
    if (state == u"write"_s)
        other.write("BEGIN IMMEDIATE; INSERT INTO tsellout (fNO, fkhbh) VALUES ('PENDING', 'C'); SELECT 'ready';\n");
    else
        other.write("BEGIN; SELECT count(*) FROM tsellout; SELECT 'ready';\n");
    QByteArray said;
    // Output is gathered until "ready" appears, which the shell prints only after the transaction
    // has begun.
    QTRY_VERIFY_WITH_TIMEOUT((said += other.readAllStandardOutput()).contains("ready"), 10000);
    if (state == u"snapshot"_s)
        addNotes(5, 100, u"LATE"_s);
    // Counted on our connection, so the other program's uncommitted PENDING row is not included.
    const int notes = scalar(u"select count(*) from tsellout"_s);

    const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    other.closeWriteChannel(); // the other program ends; a pending write is rolled back
    QVERIFY(other.waitForFinished(10000));
    QVERIFY2(b.ok, qPrintable(b.error));
    QCOMPARE(integrityOf(b.filePath), u"ok"_s);
    QCOMPARE(countIn(b.filePath, u"select count(*) from tsellout"_s), notes);
    QCOMPARE(countIn(b.filePath, u"select count(*) from tsellout where fNO='PENDING'"_s), 0);

    // The backup restores to the same complete database.
    addNotes(1, 10, u"GONE"_s);
    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), notes);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO like 'LATE%'"_s), state == u"snapshot"_s ? 5 : 0);
    // check() returns an empty list for a sound database.
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
}

void TestDatabaseCare::restoreRefusesBadFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The reason is empty: every error text contains it, so only the refusal itself is checked.
    QTest::newRow("truncated") << u"truncated"_s << QString();
    QTest::newRow("text file") << u"text"_s << u"不是有效的数据库文件"_s;
    QTest::newRow("newer schema") << u"newer"_s << u"更新版本"_s;
    QTest::newRow("missing") << u"missing"_s << u"找不到文件"_s;
    // A backup of the other engine.
    QTest::newRow("other engine") << u"other"_s
                                  << (shd::TestDatabase::onServer() ? u"单机数据库的备份"_s : u"服务器数据库的备份"_s);
    // The remaining rows build SQLite files and are only added on the file engine.
    if (shd::TestDatabase::onServer())
        return;
    // Files SQLite opens that are no whole database of this program; `shdctl check` on a home
    // holding one fails too.
    QTest::newRow("missing table") << u"no-table"_s << u"缺少表 tselloutsub"_s;
    QTest::newRow("missing column") << u"no-column"_s << u"表 tseller 缺少列 fnotes"_s;
    QTest::newRow("damaged page") << u"damaged"_s << u"已损坏"_s;
    QTest::newRow("another program's database") << u"foreign"_s << u"不是送货单数据库"_s;
}

void TestDatabaseCare::restoreRefusesBadFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    addNotes(400, 4000);
    // Placed beside the live file and removed first, in case an earlier row left it there.
    const QString candidate = m_db.filePath(u"candidate.bak"_s);
    QFile::remove(candidate);
    if (kind == u"text"_s) {
        QFile f(candidate);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("备份\nthis is not a database\n");
    } else if (kind == u"other"_s) {
        QFile f(candidate);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(shd::TestDatabase::onServer() ? QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')
                                              : QByteArray("PGDMP\1\16\0\4\10\1\1", 12) + QByteArray(500, '\0'));
    } else if (kind == u"newer"_s && shd::TestDatabase::onServer()) {
        // The server's archive of a schema one version ahead.
        const QString insert = u"insert into schema_version (version) values (%1)"_s.arg(shd::Database::latestSchemaVersion() + 1);
        QVERIFY(QSqlQuery(m_db.db().connection()).exec(insert));
        const auto b = DatabaseBackup(&m_db.db()).backupTo(m_db.filePath(u"elsewhere"_s));
        QVERIFY2(b.ok, qPrintable(b.error));
        QVERIFY(QFile::rename(b.filePath, candidate));
        QVERIFY(QSqlQuery(m_db.db().connection())
                    .exec(u"delete from schema_version where version > %1"_s.arg(shd::Database::latestSchemaVersion())));
    } else if (kind == u"foreign"_s) {
        // The sqlite3 shell creates a valid database file holding just an orders table.
        QCOMPARE(QProcess::execute(u"sqlite3"_s, {candidate, u"create table orders (id integer primary key, item text);"
                                                              "insert into orders (item) values ('x');"_s}),
                 0);
    } else if (kind == u"no-table"_s || kind == u"no-column"_s || kind == u"damaged"_s) {
        // A real backup is taken, renamed to the candidate, then damaged or stripped of a table or
        // a column.
        const auto b = DatabaseBackup(&m_db.db()).backupTo(m_db.filePath(u"elsewhere"_s));
        QVERIFY2(b.ok, qPrintable(b.error));
        QVERIFY(QFile::rename(b.filePath, candidate));
        if (kind == u"damaged"_s) {
            QVERIFY(damageTable(candidate, u"tsellout"_s));
        } else {
            const QString sql = kind == u"no-table"_s ? u"drop view view_cpfh_mx; drop table tselloutsub;"_s
                                                       : u"alter table tseller drop column fnotes;"_s;
            QCOMPARE(QProcess::execute(u"sqlite3"_s, {candidate, sql}), 0);
        }
    } else if (kind != u"missing"_s) {
        const auto b = DatabaseBackup(&m_db.db()).backupTo(m_db.filePath(u"elsewhere"_s));
        QVERIFY2(b.ok, qPrintable(b.error));
        QVERIFY(QFile::rename(b.filePath, candidate));
        if (kind == u"truncated"_s) {
            // Keeps only the first half of the backup file.
            QVERIFY(QFile::resize(candidate, QFileInfo(candidate).size() / 2));
        } else {
            // The last case is "newer" on SQLite: the backup itself gets a schema_version row one
            // above the latest.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"newer"_s);
            {
                db.setDatabaseName(candidate);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(u"insert into schema_version (version) values (%1)"_s.arg(
                    shd::Database::latestSchemaVersion() + 1)));
                db.close();
            }
            // The handle is emptied before removeDatabase so that the connection is no longer in
            // use.
            db = {};
            QSqlDatabase::removeDatabase(u"newer"_s);
        }
    }
    const bool onServer = shd::TestDatabase::onServer();
    QByteArray before;
    if (!onServer) {
        // Folding the log into the file first means the digest covers all data, so an unchanged
        // digest shows the restore left the live file untouched.
        QSqlQuery(m_db.db().connection()).exec(u"pragma wal_checkpoint(TRUNCATE)"_s);
        before = digestOf(m_db.path());
        QVERIFY(!before.isEmpty());
    }
    const int notes = scalar(u"select count(*) from tsellout"_s);

    const auto r = DatabaseRestore(&m_db.db()).restore(candidate, backupFolder());
    QVERIFY(!r.ok);
    // refused marks a file rejected by the check, before anything happened to the live database.
    QVERIFY(r.refused);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    if (!onServer)
        QCOMPARE(digestOf(m_db.path()), before);
    QVERIFY(m_db.db().isOpen());
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), notes);
    QCOMPARE(stagedLeft(), QStringList());
    // A refused file causes no backup of the live database: the folder is either absent or empty.
    QVERIFY(!QDir(backupFolder()).exists() || QDir(backupFolder()).isEmpty());

    // These four kinds are SQLite files that open, so they are also checked as a home's database
    // through shdctl.
    if (QStringList{u"no-table"_s, u"no-column"_s, u"damaged"_s, u"foreign"_s}.contains(kind)) {
        // The same file as a home's database: the check says it is not sound.
        QTemporaryDir home;
        QVERIFY(QFile::copy(candidate, home.filePath(u"Delivery.pmc"_s)));
        QString out;
        // shdctl check exits with 1 for a database that is not sound.
        QCOMPARE(shdctl(home.path(), {u"check"_s}, &out), 1);
        QVERIFY2(!out.startsWith(u"ok"_s), qPrintable(out));
    }
}

void TestDatabaseCare::restoreBringsBackTheBackup()
{
    addNotes(3, 100);
    const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    addNotes(1, 100, u"LATE"_s);
    // A window showing the notes, positioned on the second one.
    shd::Dataset notes(&m_db.db());
    notes.setSql(u"select * from tsellout order by id"_s);
    QVERIFY(notes.open());
    QCOMPARE(notes.recordCount(), 4);
    // Positions the window on the second of the four notes.
    notes.moveTo(1);
    const QString current = notes.text(u"fNO"_s);

    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(m_db.db().isOpen());
    // The open dataset is still active after the restore and holds the three restored notes, still
    // on the note it showed before.
    QVERIFY(notes.isActive());
    QCOMPARE(notes.recordCount(), 3);
    QCOMPARE(notes.text(u"fNO"_s), current);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='LATE0'"_s), 0);
    // The database as it was before is kept, with the late note.
    QVERIFY(QFileInfo(r.previousBackup).fileName().contains(u"_beforeRestore"_s));
    if (!shd::TestDatabase::onServer()) {
        QCOMPARE(countIn(r.previousBackup, u"select count(*) from tsellout where fNO='LATE0'"_s), 1);
        QCOMPARE(countIn(b.filePath, u"select count(*) from tsellout"_s), 3);
        QCOMPARE(stagedLeft(), QStringList());
    }
    // The restored database takes writes, numbered above the restored keys.
    const int highest = scalar(u"select max(id) from tsellout"_s);
    addNotes(1, 10, u"AFTER"_s);
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), 4);
    // New notes must get ids above the restored ones, not reuse them.
    QVERIFY(scalar(u"select id from tsellout where fNO='AFTER0'"_s) > highest);

    // The database kept before the restore is itself a backup that brings the late note back.
    const auto back = DatabaseRestore(&m_db.db()).restore(r.previousBackup, backupFolder());
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='LATE0'"_s), 1);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='AFTER0'"_s), 0);
    QCOMPARE(notes.recordCount(), 4);
}

void TestDatabaseCare::restoreRefusedWhileEditing()
{
    addNotes(1, 10);
    const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY(b.ok);
    shd::Dataset notes(&m_db.db());
    notes.setSql(u"select * from tsellout"_s);
    QVERIFY(notes.open());
    QVERIFY(notes.edit());
    // A change typed into the current record but not yet posted.
    QVERIFY(notes.setValue(u"fkhmc"_s, u"typed, not saved"_s));
    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    // The restore fails while a dataset is being edited, and the edit survives it and can still be
    // posted.
    QVERIFY(!r.ok);
    QVERIFY(notes.isEditing());
    QCOMPARE(notes.text(u"fkhmc"_s), u"typed, not saved"_s);
    QVERIFY(notes.post());
}

void TestDatabaseCare::restoreFailingAfterTheCheck()
{
    SHD_SKIP_ON_SERVER("about the swap of the embedded file; on the server pg_restore runs in one transaction");
    addNotes(3, 100);
    const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    addNotes(1, 100, u"LATE"_s);
    QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"pragma wal_checkpoint(TRUNCATE)"_s));
    const QByteArray before = digestOf(m_db.path());
    QVERIFY(!before.isEmpty());
    // An immutable live file can be neither given a second name nor replaced: the restore
    // passes its check, keeps the live file by a backup of its own, and then cannot swap.
    if (QProcess::execute(u"chattr"_s, {u"+i"_s, m_db.path()}) != 0)
        QSKIP("chattr is not available to make the live file immutable");
    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    // Undone at once, before any check, so the file can be cleaned up even when a check fails.
    QProcess::execute(u"chattr"_s, {u"-i"_s, m_db.path()});

    QVERIFY(!r.ok);
    // Not refused: the file passed its check and the failure came later.
    QVERIFY(!r.refused);
    QCOMPARE(digestOf(m_db.path()), before);
    QCOMPARE(stagedLeft(), QStringList());
    QVERIFY(m_db.db().isOpen());
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='LATE0'"_s), 1);
    // The pre-restore backup is a complete database of its own, and the result names it.
    QVERIFY2(QFileInfo(r.previousBackup).fileName().contains(u"_beforeRestore"_s), qPrintable(r.error));
    QCOMPARE(integrityOf(r.previousBackup), u"ok"_s);
    // Four notes: the three in the chosen backup plus LATE0.
    QCOMPARE(countIn(r.previousBackup, u"select count(*) from tsellout"_s), 4);
}

bool TestDatabaseCare::damageTable(const QString &path, const QString &table)
{
    // The page where the table's b-tree starts; pages are numbered from 1, so it begins at byte
    // (page − 1) × page size, e.g. page 3 of 4096-byte pages at byte 8192.
    const int page = countIn(path, u"select rootpage from sqlite_master where name='%1'"_s.arg(table));
    const int pageSize = countIn(path, u"pragma page_size"_s);
    // Page 1 holds the file header and the schema, so it is never damaged; a failed read returns
    // -1 and also stops here.
    if (page <= 1 || pageSize <= 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize))
        return false;
    // The first byte of a b-tree page is its page type; one byte is overwritten there.
    return f.write(QByteArray(1, '\x7f')) == 1;
}

int TestDatabaseCare::shdctl(const QString &home, const QStringList &args, QString *out)
{
    QProcess p;
    // SHDCTL_BIN is the path of the command-line tool, given at build time.
    p.start(QString::fromUtf8(SHDCTL_BIN), QStringList{u"--home"_s, home} + args);
    p.waitForFinished(120000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    // Returns -1 when the process did not exit normally.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestDatabaseCare::restoreRacingAWriterProcess()
{
    SHD_SKIP_ON_SERVER("about the swap of the embedded file");
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s));
    QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fUnitsName, fStatus) values ('P1', '钉子', '盒', -1)"_s));
    // The backup goes to a separate folder, so the backup folder holds only the files the restores
    // write.
    const auto b = DatabaseBackup(&m_db.db()).backupTo(m_db.filePath(u"chosen"_s));
    QVERIFY2(b.ok, qPrintable(b.error));

    // Another program saves notes one after another, each with its own remark; what it reports
    // saved (exit 0, the number printed) is listed.
    QTemporaryDir work;
    const QString saved = work.filePath(u"saved.txt"_s);
    // bash loop running for 20 seconds: each pass adds a note with remark W1, W2, …, and the
    // remark is listed in SAVED only when shdctl exited with 0 and printed something.
    const QString script = u"end=$((SECONDS+20)); i=0\n"
                           "while [ $SECONDS -lt $end ]; do\n"
                           "  i=$((i+1))\n"
                           "  if out=$(\"$SHDCTL\" --home \"$HOME_DIR\" note add --customer C1 --line P1:1 --remarks W$i 2>/dev/null)"
                           " && [ -n \"$out\" ]; then echo W$i >> \"$SAVED\"; fi\n"
                           "done\n"_s;
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SHDCTL"_s, QString::fromUtf8(SHDCTL_BIN));
    env.insert(u"HOME_DIR"_s, QFileInfo(m_db.path()).absolutePath());
    env.insert(u"SAVED"_s, saved);
    writer.setProcessEnvironment(env);
    writer.start(u"bash"_s, {u"-c"_s, script});
    QVERIFY(writer.waitForStarted());

    // Restores one after another while it writes.
    int restored = 0;
    int busy = 0;
    QStringList failures;
    // Restores again and again while the writer runs; results reported as busy are counted, and
    // any other failure is collected as an error.
    while (writer.state() != QProcess::NotRunning) {
        const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
        if (r.ok)
            ++restored;
        else if (r.busy)
            ++busy;
        else
            failures << r.error;
        QVERIFY(m_db.db().isOpen());
        // Waits up to 150 ms between restores, or less once the writer ends.
        writer.waitForFinished(150);
    }
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"\n"_s)));
    // At least three restores must have succeeded between the writes.
    QVERIFY2(restored >= 3, qPrintable(u"%1 restored, %2 busy"_s.arg(restored).arg(busy)));

    // Every note reported saved is in the live file or in a database kept before a restore.
    QFile list(saved);
    QVERIFY(list.open(QIODevice::ReadOnly));
    QSet<QString> reported;
    for (const QByteArray &line : list.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            reported.insert(QString::fromUtf8(line.trimmed()));
    }
    // Fewer than five listed notes would leave too little to test.
    QVERIFY2(reported.size() >= 5, "the writer saved (almost) nothing");
    QSet<QString> found;
    // Adds every remark in tsellout of the given connection to found.
    auto collect = [&](const QSqlDatabase &db) {
        QSqlQuery r(db);
        QVERIFY(r.exec(u"select fRemarks from tsellout"_s));
        while (r.next())
            found.insert(r.value(0).toString());
    };
    collect(m_db.db().connection());
    // Each restore kept the database it replaced; a note saved before a restore may be in one of
    // these.
    const QStringList kept = QDir(backupFolder()).entryList({u"*_beforeRestore*.bak"_s}, QDir::Files);
    for (const QString &name : kept) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kept"_s);
            db.setDatabaseName(QDir(backupFolder()).filePath(name));
            db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
            QVERIFY(db.open());
            collect(db);
        }
        QSqlDatabase::removeDatabase(u"kept"_s);
    }
    QStringList lost;
    // A note is lost when the writer reported it saved but it is neither in the live file nor in
    // any kept database.
    for (const QString &w : std::as_const(reported)) {
        if (!found.contains(w))
            lost << w;
    }
    QVERIFY2(lost.isEmpty(), qPrintable(u"lost: "_s + lost.join(u", "_s)));
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
}

void TestDatabaseCare::restoreTakesTheLogBesideTheFile()
{
    SHD_SKIP_ON_SERVER("about SQLite's log beside a chosen file");
    addNotes(3, 100);
    const auto b = DatabaseBackup(&m_db.db()).backupTo(m_db.filePath(u"chosen"_s));
    QVERIFY2(b.ok, qPrintable(b.error));
    // A program that wrote into the backup ended without folding its log into the file: the
    // committed note is only in the -wal beside it.
    QProcess other;
    other.start(u"sqlite3"_s, {b.filePath});
    QVERIFY(other.waitForStarted());
    // WAL mode with automatic checkpoints off keeps the committed insert in the -wal file only.
    other.write("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;\n"
                "INSERT INTO tsellout (fNO, fkhbh) VALUES ('IN-LOG', 'C');\nSELECT 'ready';\n");
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += other.readAllStandardOutput()).contains("ready"), 10000);
    // Killed rather than closed, so the shell does not fold the log into the file on exit.
    other.kill();
    QVERIFY(other.waitForFinished(10000));
    QVERIFY(QFileInfo(b.filePath + u"-wal"_s).size() > 0);

    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='IN-LOG'"_s), 1);
    // Four notes: the three in the backup plus the one held only in its -wal.
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), 4);
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
    QCOMPARE(stagedLeft(), QStringList());
}

void TestDatabaseCare::backupOfADamagedDatabase()
{
    SHD_SKIP_ON_SERVER("about a damaged embedded file");
    addNotes(300, 2000);
    const QString path = m_db.path();
    // Closed first so that damageTable writes to a file no connection holds.
    m_db.close();
    QVERIFY(damageTable(path, u"tsellout"_s));
    QString error;
    // The database still opens; the damage shows only when the table's pages are read.
    QVERIFY2(m_db.open(path, &error), qPrintable(error));

    const auto r = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY(!r.ok);
    // A damaged database is still copied, named with _damaged.bak, and the error names that file.
    QVERIFY(r.damaged);
    QVERIFY2(r.error.contains(u"已损坏"_s), qPrintable(r.error));
    QVERIFY2(QFileInfo(r.filePath).fileName().endsWith(u"_damaged.bak"_s), qPrintable(r.filePath));
    QVERIFY(r.error.contains(QFileInfo(r.filePath).fileName()));
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList{QFileInfo(r.filePath).fileName()});
    // Compaction stops at its backup: the live file is not rebuilt.
    const QByteArray before = digestOf(path);
    // Compaction begins with a backup, and here it stops at that backup's damage report.
    const auto c = DatabaseMaintenance(&m_db.db()).compact(backupFolder());
    QVERIFY(!c.ok);
    QVERIFY2(c.error.contains(u"已损坏"_s), qPrintable(c.error));
    QCOMPARE(digestOf(path), before);

    // From the command line: exit 1, and the file says what it is.
    QString out;
    QCOMPARE(shdctl(QFileInfo(path).absolutePath(), {u"backup"_s}, &out), 1);
    // The folder already holds one _damaged backup, so a later name may carry a number, as in
    // _damaged_2.bak.
    QVERIFY2(out.contains(QRegularExpression(u"_damaged(_\\d+)?\\.bak"_s)), qPrintable(out));
}

void TestDatabaseCare::compactionStoppedBeforeTheSwap()
{
    SHD_SKIP_ON_SERVER("about the swap of the embedded file");
    addNotes(2000, 4000);
    // Half of the 2000 notes are deleted, leaving 1000 and free space to compact.
    QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"delete from tsellout where id % 2 = 0"_s));
    QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"pragma wal_checkpoint(TRUNCATE)"_s));
    const QByteArray before = digestOf(m_db.path());
    // Stopped once the compaction itself has begun (past the backup's share).
    qint64 last = 0;
    int calls = 0;
    bool forward = true;
    const auto r = DatabaseMaintenance(&m_db.db()).compact(backupFolder(), [&](qint64 done, qint64 total) -> bool {
        ++calls;
        // Progress must never go backwards nor pass the total.
        forward = forward && done >= last && done <= total;
        last = done;
        // Keeps going while done is below half the total; with a total of 1000 the first call at
        // 500 or more stops the compaction.
        return done * 2 < total;
    });
    QVERIFY(forward);
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    // More than two calls shows the stop came after several steps.
    QVERIFY(calls > 2);
    QVERIFY(m_db.db().isOpen());
    QCOMPARE(digestOf(m_db.path()), before);
    QCOMPARE(stagedLeft(), QStringList());
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), 1000);
}

void TestDatabaseCare::leftoversRemovedAtTheNextStart()
{
    SHD_SKIP_ON_SERVER("about files beside the embedded file");
    const QString path = m_db.path();
    // A restore and a backup cut short (the program was killed) left their files.
    const QString staged = path + u".123.restoring"_s;
    const QString part = QDir(backupFolder()).filePath(u"DataBak_20240101_0101.bak.part"_s);
    QVERIFY(QDir().mkpath(backupFolder()));
    for (const QString &f : {staged, part}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // While another program has the database open, nothing is taken for a leftover.
    {
        // Opened while m_db still holds the file, so the second program must not take the staged
        // file for a leftover.
        shd::Database second;
        QVERIFY(second.open(path));
        QCOMPARE(second.leftoversRemoved(), QStringList());
    }
    QVERIFY(QFileInfo::exists(staged));
    // Once no other connection is open, the next open removes the leftover and reports it.
    m_db.close();
    shd::Database next;
    QVERIFY(next.open(path));
    QCOMPARE(next.leftoversRemoved(), QStringList{staged});
    QVERIFY(!QFileInfo::exists(staged));
    // The next backup clears its folder, and says so.
    const auto b = DatabaseBackup(&next).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    // The backup reports the .part file it removed from its folder.
    QCOMPARE(b.leftoversRemoved, QStringList{part});
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(b.filePath).fileName()});
    // Both are the owner's alone.
    QCOMPARE(QFileInfo(b.filePath).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
}

// Which files beside a database are a restore's or a compaction's leftovers, and which are not.
void TestDatabaseCare::leftoverNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // A leftover is the database's own file name, optionally followed by a number, then .restoring
    // or .compacting, in any letter case.
    QTest::newRow("restore, numbered") << u"Delivery.pmc.123.restoring"_s << true;
    QTest::newRow("restore, unnumbered") << u"Delivery.pmc.restoring"_s << true;
    QTest::newRow("compaction") << u"Delivery.pmc.7.compacting"_s << true;
    QTest::newRow("letters in another case") << u"delivery.PMC.7.Compacting"_s << true;
    QTest::newRow("another database's") << u"Other.pmc.1.restoring"_s << false;
    QTest::newRow("a longer name") << u"Delivery.pmc2.1.restoring"_s << false;
    QTest::newRow("the database's log") << u"Delivery.pmc-wal"_s << false;
    QTest::newRow("more after the suffix") << u"Delivery.pmc.1.restoring.keep"_s << false;
    QTest::newRow("a backup beside it") << u"Delivery.pmc.bak.part"_s << false;
}

void TestDatabaseCare::leftoverNames()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Only the database's path is given; the database file itself does not exist here. The result
    // lists the files removed.
    const QStringList gone = shd::LeftoverFiles::removeBesideDatabase(dir.filePath(u"Delivery.pmc"_s));
    QCOMPARE(gone, removed ? QStringList{file} : QStringList());
    QCOMPARE(QFileInfo::exists(file), !removed);
}

void TestDatabaseCare::compactShrinksAndKeepsRows()
{
    const bool onServer = shd::TestDatabase::onServer();
    // Fewer notes on the server.
    addNotes(onServer ? 200 : 2000, 4000);
    // Keeps at most ten notes, leaving much free space in the file to reclaim.
    QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"delete from tsellout where id > 10"_s));
    if (!onServer)
        QVERIFY(QSqlQuery(m_db.db().connection()).exec(u"pragma wal_checkpoint(TRUNCATE)"_s));
    const qint64 before = QFileInfo(m_db.path()).size();
    const int notes = scalar(u"select count(*) from tsellout"_s);
    const int menu = scalar(u"select count(*) from TMENUOBJECT"_s);
    // N5 is the sixth note inserted; its presence before compaction is asserted through kept
    // afterwards.
    const QString kept = scalar(u"select count(*) from tsellout where fNO='N5'"_s) == 1 ? u"N5"_s : QString();

    const auto r = DatabaseMaintenance(&m_db.db()).compact(backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(QFileInfo(r.backupFile).isFile());
    if (onServer) {
        // VACUUM ANALYZE ran on the table.
        QSqlQuery q(m_db.db().connection());
        QVERIFY(q.exec(u"select last_vacuum is not null and last_analyze is not null from pg_stat_user_tables "
                       "where schemaname=current_schema() and relname='tsellout'"_s));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toBool());
    } else {
        const qint64 after = QFileInfo(m_db.path()).size();
        // The file must shrink to under a quarter of its size before compaction.
        QVERIFY2(after < before / 4, qPrintable(u"%1 -> %2"_s.arg(before).arg(after)));
    }
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), notes);
    QCOMPARE(scalar(u"select count(*) from TMENUOBJECT"_s), menu);
    QCOMPARE(kept, u"N5"_s);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='N5'"_s), 1);
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
}

void TestDatabaseCare::shdctlBackupRestoreCheckCompact()
{
    SHD_SKIP_ON_SERVER("about the home's own file; shdctlOnServer covers --database");
    QTemporaryDir dir;
    const QString home = dir.filePath(u"home"_s);
    // Runs shdctl on the temporary home and returns its exit code; the output goes to *out when
    // asked.
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(QString::fromUtf8(SHDCTL_BIN), QStringList{u"--home"_s, home} + args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    // init creates the home and its database before the other commands use it.
    QCOMPARE(run({u"init"_s}), 0);
    QString out;
    QCOMPARE(run({u"backup"_s}, &out), 0);
    // backup prints the path of the file it wrote.
    const QString backupFile = out.trimmed();
    QVERIFY2(QFileInfo(backupFile).isFile() && backupFile.startsWith(home + u"/DataBackup/DataBak_"_s), qPrintable(out));
    QCOMPARE(run({u"backup"_s, u"--to"_s, dir.filePath(u"usb"_s)}, &out), 0);
    QVERIFY(QFileInfo(out.trimmed()).isFile());

    const QString live = home + u"/Delivery.pmc"_s;
    // Written by the sqlite3 shell after the backups, so the live file has one note and the
    // backups none.
    QCOMPARE(QProcess::execute(u"sqlite3"_s, {live, u"insert into tsellout (fNO, fkhbh) values ('X1', 'C');"_s}), 0);
    QCOMPARE(countIn(live, u"select count(*) from tsellout"_s), 1);

    QFile text(dir.filePath(u"notes.txt"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a backup\n");
    text.close();
    // A file that is not a backup is refused with exit 2 and leaves the live file as it was;
    // restore without a file also exits with 2.
    QCOMPARE(run({u"restore"_s, text.fileName()}), 2);
    QCOMPARE(countIn(live, u"select count(*) from tsellout"_s), 1);
    QCOMPARE(run({u"restore"_s}), 2);

    {
        // While another program has the database open: busy (exit 3), nothing changed.
        shd::Database other;
        // While this Database holds the file open, restore and compact exit with 3.
        QVERIFY(other.open(live));
        QCOMPARE(run({u"restore"_s, backupFile}, &out), 3);
        QVERIFY2(out.contains(u"其他程序"_s), qPrintable(out));
        QCOMPARE(run({u"compact"_s}, &out), 3);
    }
    QCOMPARE(countIn(live, u"select count(*) from tsellout"_s), 1);

    // The restore prints the name of its _beforeRestore backup and takes the note written later
    // away.
    QCOMPARE(run({u"restore"_s, backupFile}, &out), 0);
    QVERIFY2(out.contains(u"beforeRestore"_s), qPrintable(out));
    QCOMPARE(countIn(live, u"select count(*) from tsellout"_s), 0);
    QCOMPARE(run({u"check"_s}, &out), 0);
    QCOMPARE(out.trimmed(), u"ok"_s);
    QCOMPARE(run({u"compact"_s}), 0);
    // An extra argument is a usage error, exit 2.
    QCOMPARE(run({u"check"_s, u"extra"_s}), 2);
}

void TestDatabaseCare::shdctlOnServer()
{
    if (!shd::TestDatabase::onServer())
        QSKIP("runs against the test server (SHD_TEST_ENGINE=postgresql)");
    QTemporaryDir dir;
    const QString home = dir.filePath(u"home"_s);
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        // --database points shdctl at the test server instead of a file in the home.
        p.start(QString::fromUtf8(SHDCTL_BIN), QStringList{u"--home"_s, home, u"--database"_s, m_db.target()} + args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    QCOMPARE(run({u"backup"_s}, &out), 0);
    const QString backupFile = out.trimmed();
    QVERIFY2(backupFile.startsWith(home + u"/DataBackup/DataBak_"_s), qPrintable(out));
    QCOMPARE(shd::ServerBackup::kindOf(backupFile), shd::ServerBackup::FileKind::ServerDump);
    addNotes(2, 10);

    QFile text(dir.filePath(u"notes.txt"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a backup\n");
    text.close();
    QCOMPARE(run({u"restore"_s, text.fileName()}), 2);
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), 2);

    QCOMPARE(run({u"restore"_s, backupFile}, &out), 0);
    QVERIFY2(out.contains(u"beforeRestore"_s), qPrintable(out));
    QCOMPARE(scalar(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(run({u"check"_s}, &out), 0);
    // On the server, check prints ok and then a count of tables.
    QVERIFY2(out.startsWith(u"ok\n"_s) && out.contains(u"个表"_s), qPrintable(out));
    QCOMPARE(run({u"compact"_s}, &out), 0);
    QVERIFY2(out.contains(u"VACUUM ANALYZE"_s), qPrintable(out));
}

void TestDatabaseCare::serverRestoreFailingLeavesTheDatabase_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // part of the message
    // The archive passes every check and fails half-way: a column of its tables has a type of
    // another schema, dropped since.
    QTest::newRow("type gone since the backup") << u"type"_s << u"AUX"_s;
    // A view in another schema reads our table: replacing the schema would drop it too.
    QTest::newRow("depended on from outside") << u"outside"_s << u"之外"_s;
}

void TestDatabaseCare::serverRestoreFailingLeavesTheDatabase()
{
    if (!shd::TestDatabase::onServer())
        QSKIP("runs against the test server (SHD_TEST_ENGINE=postgresql)");
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    const QString schema = textOf(u"select current_schema()"_s);
    const QString aux = schema + u"_aux"_s;
    // AUX in the data row stands for the aux schema's real name, which depends on the current
    // schema.
    reason.replace(u"AUX"_s, aux);
    QSqlQuery q(m_db.db().connection());
    QVERIFY2(q.exec(u"create schema %1"_s.arg(aux)), qPrintable(q.lastError().text()));
    // The destructor drops the aux schema when the test ends, even when a QVERIFY returns early.
    struct DropAux
    {
        QString name;
        ~DropAux() { shd::TestDatabase::dropSchema(name); }
    } dropAux{aux};
    if (cause == u"type"_s) {
        // A column of tsellout gets a type from the aux schema; dropping that schema after the
        // backup leaves the archive naming a type that no longer exists.
        QVERIFY(q.exec(u"create domain %1.shd_code as varchar(20)"_s.arg(aux)));
        QVERIFY(q.exec(u"alter table tsellout add column fOuterCode %1.shd_code"_s.arg(aux)));
    }
    addNotes(3, 10);
    const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    addNotes(1, 10, u"LATE"_s);
    if (cause == u"type"_s)
        QVERIFY(q.exec(u"drop schema %1 cascade"_s.arg(aux)));
    else
        QVERIFY(q.exec(u"create view %1.late_notes as select fNO from tsellout where fNO like 'LATE%'"_s.arg(aux)));
    shd::Dataset notes(&m_db.db());
    notes.setSql(u"select * from tsellout order by id"_s);
    QVERIFY(notes.open());
    // Snapshot of all notes and table counts, compared after the failed restore.
    const QString before = contentOf();

    const auto r = DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY(!r.ok);
    // Not refused: the archive passed its checks and failed while being applied.
    QVERIFY(!r.refused);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY(QFileInfo(r.previousBackup).isFile());
    // One transaction: nothing of the backup arrived, the late note is there, the windows' data is open again.
    QVERIFY(m_db.db().isOpen());
    QCOMPARE(contentOf(), before);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='LATE0'"_s), 1);
    QVERIFY(notes.isActive());
    QCOMPARE(notes.recordCount(), 4);
    if (cause == u"outside"_s)
        QCOMPARE(scalar(u"select count(*) from %1.late_notes"_s.arg(aux)), 1);
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
}

void TestDatabaseCare::serverRestoreReplacesALaterSchema_data()
{
    QTest::addColumn<bool>("older"); // the backup was taken by a program of an older schema
    QTest::newRow("backup of this version") << false;
    QTest::newRow("backup taken before an upgrade") << true;
}

void TestDatabaseCare::serverRestoreReplacesALaterSchema()
{
    if (!shd::TestDatabase::onServer())
        QSKIP("runs against the test server (SHD_TEST_ENGINE=postgresql)");
    QFETCH(bool, older);
    QString backupFile;
    QString backedUp;
    if (older) {
        // The schema as the first version delivered it (no migration run yet), with notes,
        // archived by the server's own tool.
        const QString schema = textOf(u"select current_schema()"_s);
        const QString target = m_db.target();
        m_db.close();
        shd::TestDatabase::dropSchema(schema);
        QString error;
        QVERIFY2(shd::Database::createDelivered(target, &error), qPrintable(error));
        {
            QVERIFY2(shd::openServerConnection(u"first-version"_s, target, &error), qPrintable(error));
            QSqlQuery q(QSqlDatabase::database(u"first-version"_s, false));
            QVERIFY(q.exec(u"select max(version) from schema_version"_s) && q.next());
            // The delivered schema must be older than the latest, or the case would test nothing.
            QVERIFY(q.value(0).toInt() < shd::Database::latestSchemaVersion());
            for (int i = 0; i < 3; ++i)
                QVERIFY(q.exec(u"insert into tsellout (fNO, fkhbh, fRemarks) values ('OLD%1', 'C001', 'r%1')"_s.arg(i)));
            QSqlDatabase::database(u"first-version"_s, false).close();
        }
        QSqlDatabase::removeDatabase(u"first-version"_s);
        QVERIFY(QDir().mkpath(backupFolder()));
        backupFile = QDir(backupFolder()).filePath(u"DataBak_20240101_0900.bak"_s);
        QProcess dump;
        // pg_dump archives only the test schema into the backup folder under a backup-style name.
        dump.start(shd::ServerBackup::toolPath(u"pg_dump"_s),
                   {u"--format=custom"_s, u"--schema="_s + schema, u"--file="_s + backupFile,
                    qEnvironmentVariable("SHD_TEST_PG_URL")});
        QVERIFY(dump.waitForFinished(60000));
        QVERIFY2(dump.exitCode() == 0, dump.readAllStandardError().constData());
        // The program of this version opens it and brings it up to date.
        QVERIFY2(m_db.open(target, &error), qPrintable(error));
        QCOMPARE(m_db.db().schemaVersion(), shd::Database::latestSchemaVersion());
        backedUp = contentOf();
    } else {
        addNotes(3, 10);
        backedUp = contentOf();
        const auto b = DatabaseBackup(&m_db.db()).backupTo(backupFolder());
        QVERIFY2(b.ok, qPrintable(b.error));
        backupFile = b.filePath;
    }
    // A later version's migration added a table of its own, with a key, an index and a
    // reference to the notes, and a view over it; a note was written since.
    QSqlQuery q(m_db.db().connection());
    // Built through TestDatabase::ddl; the table references the notes, and the index and view
    // below depend on it.
    QVERIFY2(q.exec(shd::TestDatabase::ddl(u"create table tnoteextra (fID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "fNoteID INTEGER REFERENCES tsellout (id), fText VARCHAR(20))"_s)),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec(u"create index ix_tnoteextra_fnoteid on tnoteextra (fNoteID)"_s));
    QVERIFY(q.exec(u"create view vnoteextra as select e.fText, s.fNO from tnoteextra e join tsellout s on s.id = e.fNoteID"_s));
    addNotes(1, 10, u"LATE"_s);
    // One tnoteextra row for each note, the late one included.
    QVERIFY(q.exec(u"insert into tnoteextra (fNoteID, fText) select id, 'x' from tsellout"_s));
    shd::Dataset notes(&m_db.db());
    notes.setSql(u"select * from tsellout order by id"_s);
    QVERIFY(notes.open());

    const auto r = DatabaseRestore(&m_db.db()).restore(backupFile, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(m_db.db().isOpen());
    // The schema holds what the backup held, brought up to this program's version.
    QCOMPARE(contentOf(), backedUp);
    // Neither the later table nor its view survives: the restore replaced the whole schema with
    // the backup's.
    QCOMPARE(scalar(u"select count(*) from information_schema.tables where table_schema=current_schema() "
                    "and table_name in ('tnoteextra', 'vnoteextra')"_s),
             0);
    QCOMPARE(m_db.db().schemaVersion(), shd::Database::latestSchemaVersion());
    QCOMPARE(DatabaseMaintenance(&m_db.db()).check(), QStringList());
    QVERIFY(notes.isActive());
    // The open window holds the three restored notes.
    QCOMPARE(notes.recordCount(), 3);
    // It takes new notes, numbered above the restored ones.
    const int highest = scalar(u"select max(id) from tsellout"_s);
    addNotes(1, 10, u"AFTER"_s);
    QVERIFY(scalar(u"select id from tsellout where fNO='AFTER0'"_s) > highest);

    // The pre-restore backup holds the later schema and brings it back whole.
    const auto back = DatabaseRestore(&m_db.db()).restore(r.previousBackup, backupFolder());
    QVERIFY2(back.ok, qPrintable(back.error));
    // Restoring the pre-restore backup brings back the later table, its view and the late note.
    QCOMPARE(scalar(u"select count(*) from vnoteextra where fNO='LATE0'"_s), 1);
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO='AFTER0'"_s), 0);
}

void TestDatabaseCare::serverRestoreIntoWholeDatabase()
{
    if (!shd::TestDatabase::onServer())
        QSKIP("runs against the test server (SHD_TEST_ENGINE=postgresql)");
    // A database of its own, used whole (no schema in the URL: the server's default schema).
    const QString base = qEnvironmentVariable("SHD_TEST_PG_URL");
    // The process id in the name keeps it apart from databases of other runs.
    const QString name = u"shd_whole_%1"_s.arg(QCoreApplication::applicationPid());
    QSqlQuery server(m_db.db().connection());
    // Drops a database of that name left behind by an earlier run.
    server.exec(u"drop database if exists %1 with (force)"_s.arg(name));
    QVERIFY2(server.exec(u"create database %1"_s.arg(name)), qPrintable(server.lastError().text()));
    // Drops the test database through m_db's connection when the test ends, including after a
    // failed check.
    struct DropDatabase
    {
        QSqlDatabase via;
        QString name;
        ~DropDatabase() { QSqlQuery(via).exec(u"drop database if exists %1 with (force)"_s.arg(name)); }
    } dropDatabase{m_db.db().connection(), name};
    QUrl whole(base);
    // The URL of the new database: the base URL with its path replaced by the database name.
    whole.setPath(u'/' + name);
    const QString url = whole.toString();
    QString error;
    QVERIFY2(shd::Database::createDelivered(url, &error), qPrintable(error));
    {
        shd::Database db;
        QVERIFY2(db.open(url, &error), qPrintable(error));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(u"insert into tsellout (fNO, fkhbh) values ('W1', 'C001')"_s));
        // Other programs' tables: one beside ours in the same schema, one in a schema of its own.
        QVERIFY(q.exec(u"create table other_program (id integer)"_s));
        QVERIFY(q.exec(u"insert into other_program values (7)"_s));
        QVERIFY(q.exec(u"create schema elsewhere"_s));
        QVERIFY(q.exec(u"create table elsewhere.accounts (id integer)"_s));
        QVERIFY(q.exec(u"insert into elsewhere.accounts values (1)"_s));
        const auto b = DatabaseBackup(&db).backupTo(backupFolder());
        QVERIFY2(b.ok, qPrintable(b.error));
        // The backup holds the program's tables only.
        QProcess list;
        list.start(shd::ServerBackup::toolPath(u"pg_restore"_s), {u"--list"_s, b.filePath});
        QVERIFY(list.waitForFinished(60000));
        const QString listed = QString::fromUtf8(list.readAllStandardOutput());
        // The archive lists the program's tables, e.g. tsellout, but neither other_program nor the
        // elsewhere schema.
        QVERIFY(listed.contains(u" tsellout "_s));
        QVERIFY2(!listed.contains(u"other_program"_s) && !listed.contains(u"elsewhere"_s), qPrintable(listed));
        // Since then: a note, and the other programs' rows changed.
        QVERIFY(q.exec(u"insert into tsellout (fNO, fkhbh) values ('W2', 'C001')"_s));
        QVERIFY(q.exec(u"insert into other_program values (8)"_s));
        QVERIFY(q.exec(u"insert into elsewhere.accounts values (2)"_s));
        q.finish();

        const auto r = DatabaseRestore(&db).restore(b.filePath, backupFolder());
        QVERIFY2(r.ok, qPrintable(r.error));
        // The restore opened the connection again, so a new query is made on it.
        q = QSqlQuery(db.connection()); // the connection was opened again
        QVERIFY(q.exec(u"select string_agg(fNO, ',' order by id) from tsellout"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"W1"_s);
        QVERIFY(q.exec(u"select sum(id) from other_program"_s) && q.next());
        // 7 + 8 = 15: other_program keeps the row written after the backup, so the restore left it
        // alone.
        QCOMPARE(q.value(0).toInt(), 15);
        QVERIFY(q.exec(u"select sum(id) from elsewhere.accounts"_s) && q.next());
        // 1 + 2 = 3: the elsewhere schema also keeps its later row.
        QCOMPARE(q.value(0).toInt(), 3);

        // An archive of the whole database (as earlier versions took it) restores only the
        // program's own objects.
        const QString whole = m_db.filePath(u"whole.dump"_s);
        QUrl noPassword(url);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password is passed to pg_dump through PGPASSWORD and taken out of the URL on its
        // command line.
        if (!noPassword.password().isEmpty())
            env.insert(u"PGPASSWORD"_s, noPassword.password());
        noPassword.setPassword(QString());
        QProcess dump;
        dump.setProcessEnvironment(env);
        // A dump of the whole database, the other programs' tables and schema included.
        dump.start(shd::ServerBackup::toolPath(u"pg_dump"_s),
                   {u"--format=custom"_s, u"--file="_s + whole, u"--dbname="_s + noPassword.toString()});
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        QVERIFY(q.exec(u"insert into other_program values (9)"_s));
        QVERIFY(q.exec(u"insert into elsewhere.accounts values (4)"_s));
        QVERIFY(q.exec(u"insert into tsellout (fNO, fkhbh) values ('W3', 'C001')"_s));
        q.finish();
        const auto again = DatabaseRestore(&db).restore(whole, backupFolder());
        QVERIFY2(again.ok, qPrintable(again.error));
        q = QSqlQuery(db.connection());
        QVERIFY(q.exec(u"select string_agg(fNO, ',' order by id) from tsellout"_s) && q.next());
        // Only W1 remains: W2 and W3 were written after the archives and are gone.
        QCOMPARE(q.value(0).toString(), u"W1"_s);
        QVERIFY(q.exec(u"select sum(id) from other_program"_s) && q.next());
        // 7 + 8 + 9 = 24: although the whole-database archive holds other_program, its rows as of
        // the dump are not put back and the later row 9 stays.
        QCOMPARE(q.value(0).toInt(), 24);
        QVERIFY(q.exec(u"select sum(id) from elsewhere.accounts"_s) && q.next());
        // 1 + 2 + 4 = 7: the elsewhere schema is likewise left as it is.
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(db.schemaVersion(), shd::Database::latestSchemaVersion());
        QCOMPARE(DatabaseMaintenance(&db).check(), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestDatabaseCare)
#include "tst_databasecare.moc"
