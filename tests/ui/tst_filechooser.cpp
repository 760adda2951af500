/*
 * Tests where file dialogs start and whether the product window's picture dialog leaves a live
 * database alone. The lock test opens the picture dialog on the folder that holds the open SQLite
 * database. It counts this process's POSIX locks on the database through /proc/locks, before and
 * after the dialog, and has an outside sqlite3 process read the row back while the write-ahead log
 * stays in place. The two table-driven tests point HOME and XDG_CONFIG_HOME into a temporary home
 * and compare FileChooser::startFolder for pictures and backups with the folder each row expects.
 * init saves both variables before any test changes them, and cleanup puts them back.
 */
#include "forms/filechooser.h"
#include "masterdata/tfrmbaseproduct.h"

#include "data/database.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The product window's own picture dialog, callable from the test.
class PictureDialogWindow : public shd::TfrmBaseProduct
{
public:
    using shd::TfrmBaseProduct::choosePictureFile;
};

// POSIX locks this process holds on `file`, as the kernel lists them; -1 when it cannot tell.
static int ourLocks(const QString &file)
{
    // The inode is what ties a /proc/locks line to this file; if stat fails the result is -1, so
    // the callers' "> 0" checks fail instead of passing.
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return -1;
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    // Field 5 reads major:minor:inode, so the match is on a ":inode" suffix: inode 5678 gives
    // ":5678", which matches "08:01:5678" but not "08:01:15678".
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    // Field 4 of each line is the pid that holds the lock.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    int n = 0;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"; a waiting lock has "->" after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // simplified() collapses the runs of spaces so that split gives one entry per column; the
        // empty last line gives fewer than 8 entries and is skipped.
        const QList<QByteArray> f = line.simplified().split(' ');
        // A waiting lock puts "->" in field 1 and shifts the rest, so only granted POSIX locks
        // held by this pid on this inode are counted.
        if (f.size() >= 8 && f.at(1) == "POSIX" && f.at(4) == pid && f.at(5).endsWith(inode))
            ++n;
    }
    return n;
}

class TestFileChooser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pictureDialogOnTheHomeKeepsOurLocks();
    void startsInTheUsersFolders_data();
    void startsInTheUsersFolders();
    void backupDialogsStart_data();
    void backupDialogsStart();

private:
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // HOME and XDG_CONFIG_HOME as they were before the test, put back in cleanup.
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

void TestFileChooser::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    shd::Session::instance().programFolder = QFileInfo(m_testDb.path()).absolutePath() + u"/"_s;
    m_savedHome = qgetenv("HOME");
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
}

void TestFileChooser::cleanup()
{
    qputenv("HOME", m_savedHome);
    // An empty saved value is treated as unset, so the variable is removed rather than set to an
    // empty string.
    if (m_savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    // Cleared so that the next init sets the folder again from its own database.
    shd::Session::instance().programFolder.clear();
    m_testDb.close();
}

void TestFileChooser::pictureDialogOnTheHomeKeepsOurLocks()
{
    const QString file = m_testDb.path();
    const QString home = QFileInfo(file).absolutePath();
    QSqlQuery q(m_testDb.db().connection());
    // A write makes SQLite create the -wal file, and the outside process reads this row back
    // later.
    QVERIFY(q.exec(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (0, 'LK', '锁定测试', '')"_s));
    QVERIFY(QFileInfo::exists(file + u"-wal"_s));
    QVERIFY2(ourLocks(file) > 0, "SQLite holds a lock on the open database");

    // Shown on the home folder with a filter that lets every file through, until the dialog's
    // file-info thread has described the database file: that description is where a dialog reads
    // a file's first bytes to guess its type.
    PictureDialogWindow window;
    QString startedIn;
    bool listed = false;
    // The zero-delay timer fires only once choosePictureFile has entered the dialog's modal loop,
    // which is the only point where the test can reach the dialog.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Recorded before moving the dialog, so the check after it returns can confirm that the
        // dialog did not start in the database's folder.
        startedIn = dialog->directory().absolutePath();
        dialog->setDirectory(home);
        dialog->setNameFilter(u"所有文件 (*)"_s);
        auto *model = dialog->findChild<QFileSystemModel *>();
        QDeadlineTimer deadline(30000);
        // Polls every 50 ms for up to 30 s until the model gives the database file a non-empty
        // type, which means the file-info thread has looked at it.
        while (model && !deadline.hasExpired() && !listed) {
            QTest::qWait(50);
            const QModelIndex index = model->index(file);
            listed = index.isValid() && !model->type(index).isEmpty();
        }
        QTest::qWait(200); // the file-info thread settles
        // Rejecting makes choosePictureFile return an empty string, which the QCOMPARE below
        // expects.
        dialog->reject();
    });
    QCOMPARE(window.choosePictureFile(), QString());
    QVERIFY2(listed, "the dialog listed the database file on the home folder");
    QVERIFY(QDir(startedIn) != QDir(home));
    QVERIFY2(ourLocks(file) > 0, "our locks survive the dialog");

    // Another program opens and closes the database: it must see our row and leave our log alone.
    QProcess sqlite;
    // A separate process opens the database, runs one select and closes it again.
    sqlite.start(u"sqlite3"_s, {file, u"select fName from tProductType where fCode='LK';"_s});
    QVERIFY(sqlite.waitForFinished(30000));
    QCOMPARE(sqlite.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), u"锁定测试"_s);
    // The log must outlive the other connection's close, and our own connection must still see
    // exactly one such row.
    QVERIFY2(QFileInfo::exists(file + u"-wal"_s), "our write-ahead log is still there");
    QVERIFY(q.exec(u"select count(*) from tProductType where fCode='LK'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestFileChooser::startsInTheUsersFolders_data()
{
    QTest::addColumn<QString>("databaseIn"); // below the user's home folder; "." is the home itself
    QTest::addColumn<bool>("makePictures");
    QTest::addColumn<QString>("expected"); // below the user's home folder; "/" is the root

    // Row 3 puts the database inside Pictures and expects the home; row 4 puts it directly in the
    // home and expects the root.
    QTest::newRow("pictures folder") << u"data"_s << true << u"Pictures"_s;
    QTest::newRow("no pictures folder: the home") << u"data"_s << false << u"."_s;
    QTest::newRow("never the database's folder") << u"Pictures"_s << true << u"."_s;
    QTest::newRow("nor the database's home") << u"."_s << false << u"/"_s;
}

void TestFileChooser::startsInTheUsersFolders()
{
    QFETCH(QString, databaseIn);
    QFETCH(bool, makePictures);
    QFETCH(QString, expected);

    // The temporary home is removed when the test returns.
    QTemporaryDir userHome;
    QVERIFY(userHome.isValid());
    QDir dir(userHome.path());
    if (makePictures)
        QVERIFY(dir.mkpath(u"Pictures"_s));
    QVERIFY(dir.mkpath(databaseIn));
    const QString dbFile = dir.filePath(databaseIn + u"/Delivery.pmc"_s);
    // The fixture database is closed before it is copied into the temporary home, and then the
    // copy is opened.
    m_testDb.close();
    QVERIFY(QFile::copy(m_testDb.path(), dbFile));
    QString err;
    QVERIFY2(m_testDb.open(dbFile, &err), qPrintable(err));
    // Matches init's form, with a trailing slash, but follows the copied database.
    shd::Session::instance().programFolder = QFileInfo(dbFile).absolutePath() + u"/"_s;
    qputenv("HOME", QFile::encodeName(userHome.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));

    const QString start = shd::FileChooser::startFolder(shd::FileChooser::Pictures);
    // "/" means the root; any other value is a path below the temporary home.
    const QString want = expected == u"/"_s ? QDir::rootPath() : dir.filePath(expected);
    // Compared as QDir, so a trailing "." or slash in the expected path does not cause a mismatch.
    QCOMPARE(QDir(start), QDir(want));
}

void TestFileChooser::backupDialogsStart_data()
{
    QTest::addColumn<QString>("preferred"); // "db": the database's folder, "other": a folder of its own
    QTest::addColumn<bool>("makeBackupFolder");
    QTest::addColumn<QString>("expected");  // "backups", else a folder below the user's home

    // Here "backups" means DataBackup inside the database's folder, not inside the user's home.
    QTest::newRow("the home's DataBackup") << QString() << true << u"backups"_s;
    QTest::newRow("a folder typed in the window") << u"other"_s << true << u"other"_s;
    QTest::newRow("never the database's folder, even when typed") << u"db"_s << true << u"backups"_s;
    QTest::newRow("no DataBackup yet: the user's documents") << u"db"_s << false << u"Documents"_s;
}

void TestFileChooser::backupDialogsStart()
{
    QFETCH(QString, preferred);
    QFETCH(bool, makeBackupFolder);
    QFETCH(QString, expected);

    QTemporaryDir userHome;
    QVERIFY(userHome.isValid());
    QDir dir(userHome.path());
    QVERIFY(dir.mkpath(u"Documents"_s));
    QVERIFY(dir.mkpath(u"other"_s));
    // This is the database's folder, which stays the same across rows, unlike the temporary user
    // home set below.
    const QString home = QFileInfo(m_testDb.path()).absolutePath();
    // Removed first so that a DataBackup left by an earlier row cannot satisfy a row with
    // makeBackupFolder false.
    QDir(home + u"/DataBackup"_s).removeRecursively();
    if (makeBackupFolder)
        QVERIFY(QDir(home).mkpath(u"DataBackup"_s));
    qputenv("HOME", QFile::encodeName(userHome.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));

    // "db" passes the database's own folder as the typed folder, an empty value passes nothing,
    // and any other name is a folder below the temporary home.
    const QString typed = preferred == u"db"_s ? home : preferred.isEmpty() ? QString() : dir.filePath(preferred);
    const QString start = shd::FileChooser::startFolder(shd::FileChooser::Backups, typed);
    const QString want = expected == u"backups"_s ? home + u"/DataBackup"_s : dir.filePath(expected);
    QCOMPARE(QDir(start), QDir(want));
}

QTEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
