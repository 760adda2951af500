/*
 * Tests how the database file and its home directory come to be. A failed open of a missing,
 * non-database or unreadable file reports a matching message and never creates the file.
 * Home::ensure fills an empty home with the database, the web page and the report and backup
 * folders. The database comes up at the newest bundled schema, and a second ensure keeps its rows.
 * The shdctl tool's init creates a home, then refuses a second time with exit code 2, leaving the
 * database byte-for-byte unchanged. Home::resolve prefers an explicit path over SHD_HOME.
 */
#include "data/database.h"
#include "data/home.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestHome : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openFailsClearly_data();
    void openFailsClearly();
    void emptyHomeGetsDeliveredDatabase();
    void shdctlInitCreatesThenRefuses();
    void homeResolution();
};

void TestHome::openFailsClearly_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << false << u"找不到数据库文件"_s;
    QTest::newRow("not a database") << QByteArray(4096, 'x') << false << u"not a database"_s;
    if (::geteuid() != 0) // root reads any file
        QTest::newRow("unreadable") << QByteArray("x") << true << u"无法读取"_s;
}

void TestHome::openFailsClearly()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Delivery.pmc"_s);
    // Empty content stands for "no file": nothing is written, and the file must still not exist
    // afterwards.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (unreadable)
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
    }
    shd::Database db;
    QString err;
    QVERIFY(!db.open(path, &err));
    QVERIFY(!db.isOpen());
    QFETCH(QString, message);
    QVERIFY2(err.contains(message), qPrintable(err));
    // A failed open never creates or changes the file.
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
}

void TestHome::emptyHomeGetsDeliveredDatabase()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(u"new/home"_s);
    QString err;
    bool created = false;
    QVERIFY2(shd::Home::ensure(home, &err, &created), qPrintable(err));
    QVERIFY(created);
    QVERIFY(QFileInfo::exists(home + u"/Delivery.pmc"_s));
    QVERIFY(QFileInfo::exists(home + u"/web/ywgl.htm"_s));
    QVERIFY(QFileInfo(home + u"/report"_s).isDir());
    QVERIFY(QFileInfo(home + u"/DataBackup"_s).isDir());

    shd::Database db;
    QVERIFY2(db.open(shd::Home::databasePath(home), &err), qPrintable(err));
    // Brought up to the newest migration the program carries.
    int newest = 1;
    while (QFile::exists(u":/schema/schema-%1.sql"_s.arg(newest + 1)))
        ++newest;
    QCOMPARE(db.schemaVersion(), newest);
    QSqlQuery q(db.connection());
    // A row written now must survive the second ensure below.
    QVERIFY(q.exec(u"insert into tunits (fName) values ('打')"_s));
    db.close();

    // A second start keeps the data.
    QVERIFY(shd::Home::ensure(home, &err, &created));
    QVERIFY(!created);
    QVERIFY(db.open(shd::Home::databasePath(home), &err));
    QSqlQuery q2(db.connection());
    QVERIFY(q2.exec(u"select count(*) from tunits where fName='打'"_s) && q2.next());
    QCOMPARE(q2.value(0).toInt(), 1);
}

void TestHome::shdctlInitCreatesThenRefuses()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(u"x"_s);
    QProcess p;
    // SHDCTL_BIN is the tool's path, defined at build time.
    p.start(QString::fromUtf8(SHDCTL_BIN), {u"init"_s, u"--home"_s, home});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(home + u"/Delivery.pmc"_s));
    for (const QString &sub : {u"DataBackup"_s, u"report"_s, u"web"_s})
        QVERIFY(QFileInfo(home + u'/' + sub).isDir());

    // SHA-256 of the database file, taken before and after the refused init.
    const auto digest = [&] {
        QFile f(home + u"/Delivery.pmc"_s);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    // Options after or before the command both parse; this run is the refusal.
    p.start(QString::fromUtf8(SHDCTL_BIN), {u"--home"_s, home, u"init"_s});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(u"already holds a database"_s));
    QCOMPARE(digest(), before);

    p.start(QString::fromUtf8(SHDCTL_BIN), {u"--help"_s});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(u"init"_s));
}

void TestHome::homeResolution()
{
    // An explicit argument wins over SHD_HOME; with neither set, resolve still yields some path.
    QCOMPARE(shd::Home::resolve(u"/tmp/a"_s), u"/tmp/a"_s);
    qputenv("SHD_HOME", "/tmp/b");
    QCOMPARE(shd::Home::resolve(QString()), u"/tmp/b"_s);
    QCOMPARE(shd::Home::resolve(u"/tmp/c"_s), u"/tmp/c"_s);
    qunsetenv("SHD_HOME");
    QVERIFY(!shd::Home::resolve(QString()).isEmpty());
}

QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
