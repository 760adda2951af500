// A server password given on the command line never stays in the process's visible arguments.
#include "data/argumentscrub.h"
#include "data/pgpass.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using shd::ArgumentScrub;
using shd::PgPass;

// Checks three things. The password is cut from a connection argument. shd and shdctl, started
// with such an argument, no longer show it in /proc. PgPass writes its lines to the file
// PGPASSFILE names.
class TestArgumentScrub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutPassword_data();
    void withoutPassword();
    void runningProgramsShowNoPassword_data();
    void runningProgramsShowNoPassword();
    void pgpassKeepsOtherLinesAndIsPrivate();
};

void TestArgumentScrub::withoutPassword_data()
{
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<QByteArray>("clean");
    // Expected: the user stays, and the ':' and the password before '@' go.
    QTest::newRow("user and password") << "postgresql://shd:s3cret@db/shd"_ba << "postgresql://shd@db/shd"_ba;
    QTest::newRow("as --database=") << "--database=postgresql://shd:s3cret@db:5433/shd?schema=a"_ba
                                    << "--database=postgresql://shd@db:5433/shd?schema=a"_ba;
    // The expected cut runs to the last '@' before the host, so any '@' or ':' inside the password
    // goes with it.
    QTest::newRow("'@' and ':' in the password") << "postgresql://shd:a@b:c@db/shd"_ba << "postgresql://shd@db/shd"_ba;
    QTest::newRow("percent-encoded") << "postgresql://shd:p%40ss@db/shd"_ba << "postgresql://shd@db/shd"_ba;
    QTest::newRow("no password") << "postgresql://shd@db/shd"_ba << "postgresql://shd@db/shd"_ba;
    QTest::newRow("port, no user") << "postgresql://db:5433/shd"_ba << "postgresql://db:5433/shd"_ba;
    // A path has no URL scheme, so its ':' and '@' must be left as they are.
    QTest::newRow("a file path") << "/home/a:b@c/Delivery.pmc"_ba << "/home/a:b@c/Delivery.pmc"_ba;
    QTest::newRow("a plain word") << "check"_ba << "check"_ba;
}

void TestArgumentScrub::withoutPassword()
{
    QFETCH(QByteArray, arg);
    QFETCH(QByteArray, clean);
    QCOMPARE(ArgumentScrub::withoutPassword(arg), clean);
}

void TestArgumentScrub::runningProgramsShowNoPassword_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("shdctl") << QStringLiteral(SHDCTL_BIN) << QStringList{u"check"_s};
    // Handed over to the program that lays out pages, with the arguments as given.
    QTest::newRow("shdctl, a page command") << QStringLiteral(SHDCTL_BIN) << QStringList{u"template"_s, u"list"_s};
    QTest::newRow("shd") << QStringLiteral(SHD_BIN) << QStringList();
}

// Each row starts a program with --database naming a password, then reads its command line in
// /proc while it is still running.
void TestArgumentScrub::runningProgramsShowNoPassword()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    // A "server" that takes the connection and never answers: the program waits there with
    // its command line as it stands.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray socketPath = QDir(dir.path()).filePath(u".s.PGSQL.5432"_s).toLocal8Bit();
    // A non-blocking Unix socket named like PostgreSQL's socket file stands in for the server;
    // host= in the URL points the program at this folder.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    QVERIFY(listener >= 0);
    auto closeListener = qScopeGuard([&] { ::close(listener); });
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, which addr{} has already set.
    QVERIFY(size_t(socketPath.size()) < sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0);
    QVERIFY(::listen(listener, 4) == 0);

    // The folder is a path inside the URL's query, so it is percent-encoded.
    const QString url = u"postgresql://shd:s3cret@/shd?host="_s + QString::fromUtf8(QUrl::toPercentEncoding(dir.path()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"SHD_HOME"_s, QDir(dir.path()).filePath(u"home"_s));
    p.setProcessEnvironment(env);
    p.start(program, QStringList{u"--database"_s, url} + args);
    QVERIFY(p.waitForStarted());
    // Whatever the outcome, the program is killed and reaped before the socket and folder go.
    auto stop = qScopeGuard([&] {
        p.kill();
        p.waitForFinished();
    });
    // Once the program knocks at the server, it has long been past its start.
    int client = -1;
    auto closeClient = qScopeGuard([&] {
        if (client >= 0)
            ::close(client);
    });
    QElapsedTimer waited;
    waited.start();
    // accept() on the non-blocking socket fails at once while nobody has connected. The loop polls
    // every 50 ms until a client arrives, the program exits or 20 seconds pass.
    while ((client = ::accept(listener, nullptr, nullptr)) < 0 && p.state() == QProcess::Running
           && waited.elapsed() < 20000)
        p.waitForFinished(50);
    QByteArray said;
    // When the program never connected, its error output goes into the failure message to say why.
    if (client < 0)
        said = p.readAllStandardError();
    QVERIFY2(client >= 0, said.constData());
    QCOMPARE(p.state(), QProcess::Running);
    // /proc/<pid>/cmdline holds the arguments as the running process shows them now, each ending
    // in a zero byte.
    QFile cmdline(u"/proc/%1/cmdline"_s.arg(p.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    QVERIFY2(!shown.contains("s3cret"), shown.constData());
    // The user, host part and database must still be there; only the password is gone.
    QVERIFY2(shown.contains("postgresql://shd@/shd?host="), shown.constData());
    // The guard is dismissed, so the program is killed here and the error output it wrote can be
    // read once it has ended.
    stop.dismiss();
    p.kill();
    p.waitForFinished();
    said = p.readAllStandardError();
    QVERIFY2(said.contains("PGPASSWORD"), said.constData()); // one warning, saying what to use instead
    QCOMPARE(said.count("PGPASSWORD"), 1);
}

void TestArgumentScrub::pgpassKeepsOtherLinesAndIsPrivate()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(u"pgpass"_s);
    // PGPASSFILE points PgPass at a file of this test's own; the guard unsets it again however the
    // test ends.
    qputenv("PGPASSFILE", file.toLocal8Bit());
    auto unset = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("other:5432:*:someone:keep\n");
    f.close();
    QString error;
    // A first store for db:5433, shd, shd, which the next store for the same host, port, database
    // and user must replace rather than add to.
    QVERIFY2(PgPass::store(u"postgresql://shd@db:5433/shd"_s, u"a:b\\c"_s, &error), qPrintable(error));
    QVERIFY2(PgPass::store(u"postgresql://shd@db:5433/shd"_s, u"new"_s, &error), qPrintable(error));
    // A URL naming a socket folder in host= is expected to be written as localhost:5432.
    QVERIFY2(PgPass::store(u"postgresql://shd@/shd?host=%2Frun%2Fpostgresql"_s, u"x:y"_s, &error), qPrintable(error));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Expected: the other line is kept, the second store replaced the first, and ':' in a password
    // is escaped with a backslash.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             u"other:5432:*:someone:keep\ndb:5433:shd:shd:new\nlocalhost:5432:shd:shd:x\\:y\n"_s);
    struct stat st{};
    QVERIFY(::stat(file.toLocal8Bit().constData(), &st) == 0);
    // Only the owner may read or write the file.
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

QTEST_GUILESS_MAIN(TestArgumentScrub)
#include "tst_argumentscrub.moc"
