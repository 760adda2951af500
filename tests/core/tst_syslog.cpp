// The system log of the administrator's work on the database: backups, compactions and
// restores, and a restore that keeps the log of the database it replaces.
#include "admin/databasebackup.h"
#include "admin/databasemaintenance.h"
#include "admin/databaserestore.h"
#include "admin/syslog.h"
#include "data/database.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::SysLog;

// Each test starts from a newly created database with operator 001 signed in through Session. The
// log rows are checked through events(), which reads tsyslog in id1 order.
class TestSysLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backupCompactRestoreAreLogged();
    void restoreCarriesTheReplacedLogOver();
    void refusedRestoreLogsNothing();
    void commandLineRowsNameTheSystemUser();

private:
    /// up_name of every row, oldest first.
    QStringList events() const;
    // The backup folder lies inside the test database's own folder, so its files go wherever m_db
    // puts the database.
    QString backupFolder() const { return m_db.filePath(u"DataBackup"_s); }
    shd::TestDatabase m_db;
};

void TestSysLog::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    // Any backups an earlier test left in the folder are removed, so each test sees only the
    // backup files it makes.
    QDir(backupFolder()).removeRecursively();
    // The rows a logged action writes take User_id and User_name from these two fields, as
    // backupCompactRestoreAreLogged checks on its newest row.
    shd::Session::instance().operatorCode = u"001"_s;
    shd::Session::instance().operatorName = u"admin"_s;
}

void TestSysLog::cleanup()
{
    // Session::instance() outlives each test, so the signed-in operator is cleared here rather
    // than left for whatever runs next.
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
    m_db.close();
}

QStringList TestSysLog::events() const
{
    QStringList out;
    QSqlQuery q(m_db.db().connection());
    // Rows come back in id1 order, which the comparisons below treat as the order the rows were
    // written.
    q.exec(u"select up_name from tsyslog order by id1"_s);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void TestSysLog::backupCompactRestoreAreLogged()
{
    const auto b = shd::DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    // compact first makes its own backup into the same folder and logs it, so it adds two rows:
    // that backup, whose file is c.backupFile, and then the compaction.
    const auto c = shd::DatabaseMaintenance(&m_db.db()).compact(backupFolder());
    QVERIFY2(c.ok, qPrintable(c.error));
    // The restore's row comes last, and the three earlier rows are still there afterwards,
    // although the file restored was taken before two of them were written.
    const auto r = shd::DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));

    const QStringList e = events();
    QCOMPARE(e.size(), 4); // backup, the compaction's own backup, compaction, restore
    QCOMPARE(e.at(0), u"备份数据库到 "_s + QDir::toNativeSeparators(b.filePath));
    QCOMPARE(e.at(1), u"备份数据库到 "_s + QDir::toNativeSeparators(c.backupFile));
    QCOMPARE(e.at(2), u"压缩与修复数据库"_s);
    QCOMPARE(e.at(3), u"恢复数据库自 "_s + QDir::toNativeSeparators(b.filePath));
    QSqlQuery q(m_db.db().connection());
    // Sorting by id1 descending puts the restore's row first. It must carry the signed-in code and
    // name, and 恢复 in obj_name.
    QVERIFY(q.exec(u"select User_id, User_name, obj_name from tsyslog order by id1 desc"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"001"_s);
    QCOMPARE(q.value(1).toString(), u"admin"_s);
    QCOMPARE(q.value(2).toString(), u"恢复"_s);
}

void TestSysLog::restoreCarriesTheReplacedLogOver()
{
    SysLog log(&m_db.db());
    // The first argument is the row's up_name, which is what events() returns.
    QVERIFY(log.write(u"甲"_s, u"a"_s));
    const auto b = shd::DatabaseBackup(&m_db.db()).backupTo(backupFolder());
    QVERIFY2(b.ok, qPrintable(b.error));
    // After the backup: two rows alike (both must come back) and one more.
    QVERIFY(log.write(u"乙"_s, u"b"_s));
    QVERIFY(log.write(u"乙"_s, u"b"_s));
    QVERIFY(log.write(u"丙"_s, u"c"_s));

    // The live log at this point holds 甲, the backup row and the three rows written after the
    // backup. The expected list shows that all of them survive the restore in their order, and
    // that the identical pair is not merged.
    const auto r = shd::DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(r.ok, qPrintable(r.error));
    const QString restored = u"恢复数据库自 "_s + QDir::toNativeSeparators(b.filePath);
    const QString backedUp = u"备份数据库到 "_s + QDir::toNativeSeparators(b.filePath);
    QCOMPARE(events(), (QStringList{u"甲"_s, backedUp, u"乙"_s, u"乙"_s, u"丙"_s, restored}));

    // Restoring the same backup again adds only its own row: nothing is carried twice.
    const auto again = shd::DatabaseRestore(&m_db.db()).restore(b.filePath, backupFolder());
    QVERIFY2(again.ok, qPrintable(again.error));
    // The second restore of the same file adds exactly one restore row. None of the six carried
    // rows appears twice.
    QCOMPARE(events(), (QStringList{u"甲"_s, backedUp, u"乙"_s, u"乙"_s, u"丙"_s, restored, restored}));
}

void TestSysLog::refusedRestoreLogsNothing()
{
    const QString notADatabase = m_db.filePath(u"junk.bak"_s);
    QFile f(notADatabase);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Eight kilobytes of 'x' are not a database that restore can accept. It refuses, and the
    // expected empty list shows that a new database starts with no log rows and that the refusal
    // writes none.
    f.write(QByteArray(8192, 'x'));
    f.close();
    const auto r = shd::DatabaseRestore(&m_db.db()).restore(notADatabase, backupFolder());
    QVERIFY(!r.ok);
    QCOMPARE(events(), QStringList());
}

void TestSysLog::commandLineRowsNameTheSystemUser()
{
    // Nobody signed in: the command line, named by the system user who ran it.
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
    // With no operator code, User_id stays empty and User_name is built from the USER variable.
    // For example, "owner" gives 命令行(owner).
    qputenv("USER", "owner");
    QVERIFY(SysLog(&m_db.db()).write(u"x"_s, u"y"_s));
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"select User_id, User_name from tsyslog"_s) && q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QCOMPARE(q.value(1).toString(), u"命令行(owner)"_s);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSysLog)
#include "tst_syslog.moc"
