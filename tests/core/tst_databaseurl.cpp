// Which database a program works on, and how a server is named, reached and shown.
#include "data/database.h"
#include "data/databaseurl.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::DatabaseUrl;

class TestDatabaseUrl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void resolveOrder();
    void unreachableServerStopsWithItsMessage();
};

void TestDatabaseUrl::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("dbname");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("shown");
    QTest::newRow("all parts") << u"postgresql://clerk:s3cr%40t@db.local:6543/shd"_s << u"clerk"_s << u"s3cr@t"_s
                               << u"db.local"_s << 6543 << u"shd"_s << QString() << u"postgresql://clerk@db.local:6543/shd"_s;
    QTest::newRow("default port, no password") << u"postgresql://clerk@10.0.0.5/shd"_s << u"clerk"_s << QString()
                                               << u"10.0.0.5"_s << 5432 << u"shd"_s << QString()
                                               << u"postgresql://clerk@10.0.0.5/shd"_s;
    QTest::newRow("socket folder and schema") << u"postgres://clerk@/shd?host=/run/postgresql&schema=shop2"_s << u"clerk"_s
                                              << QString() << u"/run/postgresql"_s << 5432 << u"shd"_s << u"shop2"_s
                                              << u"postgresql://clerk@/shd?host=/run/postgresql&schema=shop2"_s;
}

void TestDatabaseUrl::parse()
{
    QFETCH(QString, url);
    DatabaseUrl u;
    QString error;
    QVERIFY2(DatabaseUrl::parse(url, &u, &error), qPrintable(error));
    QTEST(u.user, "user");
    QTEST(u.password, "password");
    QTEST(u.host, "host");
    QTEST(u.port, "port");
    QTEST(u.databaseName, "dbname");
    QTEST(u.schema, "schema");
    QTEST(u.display(), "shown");
    QTEST(DatabaseUrl::displayTarget(url), "shown");
    QVERIFY(DatabaseUrl::isServer(url));
}

void TestDatabaseUrl::refused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("a file") << u"/home/x/Delivery.pmc"_s;
    QTest::newRow("no database name") << u"postgresql://clerk@db"_s;
    QTest::newRow("a schema that is not a plain name") << u"postgresql://clerk@db/shd?schema=a;drop"_s;
    QTest::newRow("another kind of server") << u"mysql://clerk@db/shd"_s;
}

void TestDatabaseUrl::refused()
{
    QFETCH(QString, url);
    DatabaseUrl u;
    QString error;
    QVERIFY(!DatabaseUrl::parse(url, &u, &error));
    QVERIFY(!error.isEmpty());
}

void TestDatabaseUrl::resolveOrder()
{
    QTemporaryDir home;
    const QString file = QDir(home.path()).filePath(u"Delivery.pmc"_s);
    qunsetenv("SHD_DATABASE");
    QCOMPARE(DatabaseUrl::resolve(QString(), home.path()), file);
    {
        QSettings ini(QDir(home.path()).filePath(u"shd.ini"_s), QSettings::IniFormat);
        ini.setValue(u"Database/Url"_s, u"postgresql://ini@h/db"_s);
    }
    QCOMPARE(DatabaseUrl::resolve(QString(), home.path()), u"postgresql://ini@h/db"_s);
    qputenv("SHD_DATABASE", "postgresql://env@h/db");
    QCOMPARE(DatabaseUrl::resolve(QString(), home.path()), u"postgresql://env@h/db"_s);
    QCOMPARE(DatabaseUrl::resolve(u"postgresql://cli@h/db"_s, home.path()), u"postgresql://cli@h/db"_s);
    qunsetenv("SHD_DATABASE");
}

void TestDatabaseUrl::unreachableServerStopsWithItsMessage()
{
    // Nothing listens on port 1 of this machine.
    const QString url = u"postgresql://clerk:TopSecret1@127.0.0.1:1/shd"_s;
    shd::Database db;
    QString error;
    QVERIFY(!db.open(url, &error));
    QVERIFY(!db.isOpen());
    QVERIFY2(error.contains(u"127.0.0.1"_s) && error.contains(u"postgresql://clerk@127.0.0.1:1/shd"_s), qPrintable(error));
    QVERIFY2(!error.contains(u"TopSecret1"_s), qPrintable(error));

    QTemporaryDir home;
    QProcess p;
    p.start(QStringLiteral(SHDCTL_BIN), {u"--home"_s, home.path(), u"--database"_s, url, u"template"_s, u"list"_s});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(u"127.0.0.1"_s) && !err.contains(u"TopSecret1"_s), qPrintable(err));
    QVERIFY(!QFile::exists(QDir(home.path()).filePath(u"Delivery.pmc"_s)));
}

QTEST_GUILESS_MAIN(TestDatabaseUrl)
#include "tst_databaseurl.moc"
