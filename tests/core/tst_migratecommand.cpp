// shdctl migrate: a home's database moved onto a server and back keeps every row, key and counter.
#include "admin/databasemigration.h"
#include "data/database.h"
#include "testdatabase.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestMigrateCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void roundTripKeepsEveryRow();
    void refusedTargetStaysAsItWas();
    void valueTooLongKeepsNothing();
    void otherTablesAreLeftAlone();
    void cancelledMoveKeepsNothing();

private:
    // Starts SHDCTL_BIN with "--home home" in front of args and waits up to 120 s. It returns -1
    // on timeout, otherwise the exit code. Output is only read once the process has finished.
    int run(const QString &home, const QStringList &args, QString *out = nullptr, QString *err = nullptr) const;
    /// A home with customers, products, a changed template and notes written by shdctl; one
    /// line of the last note is deleted, so the lines' key counter stands above the highest key.
    void seedHome(const QString &home);
    /// A URL for a schema of the test server of its own.
    QString newServerUrl();
    /// Every row of every table, in key order, as text: what two databases must agree on.
    static QStringList contents(const QString &target);
    // Opens target afresh on every call. It returns an invalid QVariant when opening or the query
    // fails, which toInt() and toLongLong() read as 0.
    static QVariant scalar(const QString &target, const QString &sql);

    // Base connection URL taken from SHD_TEST_PG_URL. newServerUrl appends a schema parameter to
    // it, and cleanup reconnects with it.
    QString m_serverBase;
    // Every schema handed out during the current test function; cleanup drops them all and empties
    // the list.
    QStringList m_schemas;
    // Recreated by init for each test function, so homes such as "home" and "back" never carry
    // over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
};

int TestMigrateCommand::run(const QString &home, const QStringList &args, QString *out, QString *err) const
{
    QProcess p;
    p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, home} + args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// Each call uses its own Database, which closes when it goes out of scope, so nothing stays open
// while shdctl runs.
QVariant TestMigrateCommand::scalar(const QString &target, const QString &sql)
{
    shd::Database db;
    if (!db.open(target))
        return {};
    QSqlQuery q(db.connection());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Reads the current schema's base tables on the server, or the non-internal tables in SQLite. Each
// table is ordered by all its columns so row order does not depend on the engine. Each row becomes
// its lower-cased table name followed by its values joined by '|', with <null> for null and hex
// for byte arrays. The final sort makes table order irrelevant.
QStringList TestMigrateCommand::contents(const QString &target)
{
    shd::Database db;
    if (!db.open(target))
        return {u"cannot open"_s};
    QSqlDatabase c = db.connection();
    const bool server = shd::SqlDialect::engineOf(c) == shd::SqlDialect::PostgreSQL;
    QSqlQuery tables(c);
    tables.exec(server ? u"select table_name from information_schema.tables where table_schema=current_schema() "
                         "and table_type='BASE TABLE'"_s
                       : u"select name from sqlite_master where type='table' and name not like 'sqlite%'"_s);
    QStringList out;
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QStringList keys;
        for (const auto &col : shd::SqlDialect::columns(c, table))
            keys.append(col.name);
        QSqlQuery q(c);
        // A query error becomes a line of the output, so a mismatch shows up in the comparison
        // instead of the table being dropped silently.
        if (!q.exec(u"select * from %1 order by %2"_s.arg(table, keys.join(u',')))) {
            out.append(table + u": "_s + q.lastError().text());
            continue;
        }
        while (q.next()) {
            // Lower-cased because PostgreSQL folds unquoted names, so a table created as
            // tProductImage reads the same from both engines.
            QStringList row{table.toLower()};
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                row.append(v.isNull() ? u"<null>"_s
                                      : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                              : v.toString());
            }
            out.append(row.join(u'|'));
        }
    }
    out.sort();
    return out;
}

QString TestMigrateCommand::newServerUrl()
{
    // Joins the process id with a running count. With pid 4242, the second call gives "mv4242_2",
    // so parallel runs and tests never share a schema.
    const QString schema = u"mv%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(m_schemas.size() + 1);
    // Recorded before the URL is used, so cleanup drops the schema even when the test fails
    // part-way.
    m_schemas.append(schema);
    // Adds the schema with '&' when the base already has a query part, or with '?' when it has
    // none.
    return m_serverBase + (m_serverBase.contains(u'?') ? u'&' : u'?') + u"schema="_s + schema;
}

void TestMigrateCommand::initTestCase()
{
    m_serverBase = qEnvironmentVariable("SHD_TEST_PG_URL");
    if (m_serverBase.isEmpty())
        QSKIP("no PostgreSQL test server (SHD_TEST_PG_URL; scripts/test starts one)");
    // The move always runs between both engines: the server run would only repeat it.
    SHD_SKIP_ON_SERVER("the embedded run already moves between both engines");
}

void TestMigrateCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Uses a connection of its own name to drop each handed-out schema with cascade. Open errors are
// ignored, so cleanup never fails a test.
void TestMigrateCommand::cleanup()
{
    const QString name = u"migrate-test-drop"_s;
    {
        QString ignored;
        if (shd::openServerConnection(name, m_serverBase, &ignored)) {
            for (const QString &s : std::as_const(m_schemas))
                QSqlQuery(QSqlDatabase::database(name, false)).exec(u"drop schema if exists %1 cascade"_s.arg(s));
        }
        // Closed inside the block so no QSqlDatabase copy is alive when removeDatabase runs on the
        // name.
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
    m_schemas.clear();
}

// Values with quotes, backslashes, % and _, trailing blanks, a large price and binary data all
// have to survive the move byte for byte.
void TestMigrateCommand::seedHome(const QString &home)
{
    QCOMPARE(run(home, {u"init"_s}), 0);
    {
        shd::Database db;
        QVERIFY(db.open(QDir(home).filePath(u"Delivery.pmc"_s)));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fFullName, fTel, fAddress) "
                       "values ('C1', '甲公司', '甲''s 有限公司  ', '555', 'a\\b 100%_')"_s));
        QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C2', '乙公司')"_s));
        QVERIFY(q.exec(u"insert into tseller (fcode, fname) values ('01', '张三')"_s));
        QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus, fWholePrice) "
                       "values ('P1', '钉子', '5cm', '盒', -1, 12.34)"_s));
        QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fUnitsName, fStatus, fRetailPrice) "
                       "values ('P2', '锤子', '把', -1, 99999999.99)"_s));
        QVERIFY(q.prepare(u"insert into tProductImage (fProductID, fImage) values (1, ?)"_s));
        // The explicit length of 13 keeps the embedded zero bytes, which a plain C-string
        // constructor would cut off.
        q.addBindValue(QByteArray("\x89PNG\0\x01\xff\x00tail", 13));
        QVERIFY(q.exec());
    }
    const QString layout = QDir(home).filePath(u"a4.rmf"_s);
    // Exports one template and imports it under another name, so the home holds a changed
    // template.
    QCOMPARE(run(home, {u"template"_s, u"export"_s, u"送货单A4"_s, layout}), 0);
    QCOMPARE(run(home, {u"template"_s, u"import"_s, u"送货单241"_s, layout}), 0);
    QString out, err;
    QCOMPARE(run(home, {u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--salesman"_s, u"张三"_s, u"--line"_s,
                        u"P1:2:1.5"_s, u"--line"_s, u"P2:3:0.335"_s},
                 &out, &err),
             0);
    QCOMPARE(run(home, {u"note"_s, u"add"_s, u"--customer"_s, u"C2"_s, u"--line"_s, u"P2:7:3.33"_s}, &out, &err), 0);
    // The output of note add starts with the note number, so its first word names the second note
    // to audit.
    QCOMPARE(run(home, {u"note"_s, u"audit"_s, out.section(u' ', 0, 0)}), 0);
    QCOMPARE(run(home, {u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:1:0.07"_s, u"--line"_s,
                        u"P1:1:0.01"_s},
                 &out, &err),
             0);
    shd::Database db;
    QVERIFY(db.open(QDir(home).filePath(u"Delivery.pmc"_s)));
    // Deleting the highest line leaves sqlite_sequence above max(id). The move must carry that
    // counter over, not rebuild it from the rows.
    QVERIFY(QSqlQuery(db.connection()).exec(u"delete from tselloutsub where id=(select max(id) from tselloutsub)"_s));
}

void TestMigrateCommand::roundTripKeepsEveryRow()
{
    const QString first = m_dir->filePath(u"first"_s);
    const QString back = m_dir->filePath(u"back"_s);
    seedHome(first);
    const QString firstFile = QDir(first).filePath(u"Delivery.pmc"_s);
    const QStringList before = contents(firstFile);
    // More than 100 rows, counting what init creates, so the comparison covers a real database and
    // not a near-empty one.
    QVERIFY(before.size() > 100);
    const QString url = newServerUrl();

    QString out, err;
    QCOMPARE(run(first, {u"migrate"_s, u"--to"_s, url}, &out, &err), 0);
    // The output names each table copied and reports the check of the copy.
    QVERIFY2(out.contains(u"tselloutsub"_s) && out.contains(u"checked"_s), qPrintable(out + err));
    QCOMPARE(contents(firstFile), before); // the source is only read
    // Every row came over, and the new database's log says where from.
    const auto withoutMigrationRows = [](QStringList rows) {
        rows.removeIf([](const QString &r) { return r.startsWith(u"tsyslog|"_s) && r.contains(u"|迁移数据库自 "_s); });
        return rows;
    };
    QCOMPARE(withoutMigrationRows(contents(url)), before);
    QCOMPARE(scalar(url, u"select count(*) from tsyslog where obj_name='迁移'"_s).toInt(), 1);

    QCOMPARE(run(back, {u"migrate"_s, u"--from"_s, url}, &out, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QString backFile = QDir(back).filePath(u"Delivery.pmc"_s);
    QCOMPARE(withoutMigrationRows(contents(backFile)), before);
    // Two rows: the server's own migration row came back with the data, and the move back added
    // one more.
    QCOMPARE(scalar(backFile, u"select count(*) from tsyslog where obj_name='迁移'"_s).toInt(), 2);
    QVERIFY(QFileInfo::exists(QDir(back).filePath(u"report"_s)));
    // Neither the temporary ".migrating" file may be left behind.
    QVERIFY(!QFileInfo::exists(backFile + u".migrating"_s));

    // Numbering goes on where it stopped, on the server and back in a file: the next note
    // number, the next internal id, and a line key above the deleted one.
    const qlonglong lastLine = scalar(firstFile, u"select seq from sqlite_sequence where name='tselloutsub'"_s).toLongLong();
    QVERIFY(lastLine > scalar(firstFile, u"select max(id) from tselloutsub"_s).toLongLong());
    const QString month = QDate::currentDate().toString(u"yyyyMM"_s);
    // The empty entry runs against the server through --database url from the first home. The
    // other entry runs in the back home against its file.
    for (const QString &home : {u""_s, back}) {
        const QStringList where = home.isEmpty() ? QStringList{u"--database"_s, url} : QStringList{};
        QCOMPARE(run(home.isEmpty() ? first : home,
                     where + QStringList{u"note"_s, u"add"_s, u"--customer"_s, u"C2"_s, u"--line"_s, u"P1:1:1"_s}, &out, &err),
                 0);
        // Three notes were added this month in seedHome, so the next number on either target is
        // 0004.
        const QString no = u"SH"_s + month + u"0004"_s;
        QCOMPARE(out.section(u' ', 0, 0), no);
        const QString target = home.isEmpty() ? url : backFile;
        QCOMPARE(scalar(target, u"select fID from tsellout where fNO='"_s + no + u"'"_s).toLongLong(), 4);
        QCOMPARE(scalar(target, u"select id from tsellout where fNO='"_s + no + u"'"_s).toLongLong(), 4);
        // The new note's first line gets the key after the stored counter, not one after the
        // current highest key.
        QCOMPARE(scalar(target, u"select min(id) from tselloutsub where fID=4"_s).toLongLong(), lastLine + 1);
    }
}

void TestMigrateCommand::refusedTargetStaysAsItWas()
{
    const QString home = m_dir->filePath(u"home"_s);
    seedHome(home);
    const QString file = QDir(home).filePath(u"Delivery.pmc"_s);
    const QString url = newServerUrl();
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, url}), 0);
    const QStringList onServer = contents(url);
    const QStringList inFile = contents(file);

    // A new note makes the file differ from what was moved, so an overwrite in either direction
    // would show.
    QCOMPARE(run(home, {u"note"_s, u"add"_s, u"--customer"_s, u"C2"_s, u"--line"_s, u"P1:1:1"_s}), 0);
    QString err;
    // Exit 2 is a refusal: a schema that already holds the program's tables is not written into.
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, url}, nullptr, &err), 2);
    QVERIFY2(err.contains(u"already holds"_s), qPrintable(err));
    QCOMPARE(contents(url), onServer);

    // Back into a home that still has its file: refused, the file untouched.
    const QStringList withNote = contents(file);
    QVERIFY(withNote != inFile);
    // Migrating from the server into a home whose file exists is refused the same way, and the
    // file keeps its new note.
    QCOMPARE(run(home, {u"migrate"_s, u"--from"_s, url}, nullptr, &err), 2);
    QVERIFY2(err.contains(u"already exists"_s), qPrintable(err));
    QCOMPARE(contents(file), withNote);

    // Bad usage changes nothing either.
    QCOMPARE(run(home, {u"migrate"_s}), 2);
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, m_dir->filePath(u"x.pmc"_s)}), 2);
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, url, u"--from"_s, url}), 2);
    QCOMPARE(contents(url), onServer);
}

void TestMigrateCommand::valueTooLongKeepsNothing()
{
    const QString home = m_dir->filePath(u"home"_s);
    QCOMPARE(run(home, {u"init"_s}), 0);
    {
        shd::Database db;
        QVERIFY(db.open(QDir(home).filePath(u"Delivery.pmc"_s)));
        // The embedded engine keeps any length; the server's VARCHAR(50) does not.
        QVERIFY(QSqlQuery(db.connection()).exec(u"insert into tcustomer (fCode, fName) values ('C1', '%1')"_s.arg(QString(51, u'长'))));
    }
    const QString url = newServerUrl();
    QString err;
    // Exit 1 is a failed copy, unlike the refusals that exit 2. The message names the table, the
    // row by fID=1 and the column.
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, url}, nullptr, &err), 1);
    QVERIFY2(err.contains(u"tcustomer"_s) && err.contains(u"fID=1"_s) && err.contains(u"fName"_s), qPrintable(err));
    // Nothing was kept: not even the schema the copy would have gone into.
    QString message;
    shd::Database db;
    // Opening fails with a hint to run shdctl init, which shows that the target holds none of the
    // program's tables.
    QVERIFY(!db.open(url, &message));
    QVERIFY2(message.contains(u"shdctl init"_s), qPrintable(message));
}

// Stopped half-way by its progress, either way: the target holds nothing of it.
void TestMigrateCommand::cancelledMoveKeepsNothing()
{
    const QString home = m_dir->filePath(u"home"_s);
    QCOMPARE(run(home, {u"init"_s}), 0);
    const QString file = QDir(home).filePath(u"Delivery.pmc"_s);
    {
        shd::Database db;
        QVERIFY(db.open(file));
        QSqlQuery q(db.connection());
        // 3000 customers give the progress callback enough steps to stop in the middle.
        QVERIFY(q.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                       "insert into tcustomer (fCode, fName) select 'C' || i, '客户' || i from n"_s));
    }
    qint64 told = 0, total = 0;
    // Keeps going while fewer than half the steps are done. With all=3100, the first report with
    // done at 1550 or more returns false and cancels.
    const auto stopHalfWay = [&](qint64 done, qint64 all) {
        told = done;
        total = all;
        return done < all / 2;
    };
    const QString url = newServerUrl();
    shd::DatabaseMigration::Result r = shd::DatabaseMigration::toServer(file, url, stopHalfWay);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, shd::cancelledText());
    // The last report seen must lie between half and the total, so the cancel came from the
    // callback and not from the end of the copy.
    QVERIFY2(total >= 3000 && told >= total / 2 && told < total, qPrintable(u"%1 of %2"_s.arg(told).arg(total)));
    QString message;
    {
        shd::Database db;
        QVERIFY(!db.open(url, &message)); // no tables: the schema was rolled back
    }
    // Moved whole, then back from the server, stopped: no file at the target.
    QVERIFY(shd::DatabaseMigration::toServer(file, url).ok);
    const QString back = m_dir->filePath(u"back/Delivery.pmc"_s);
    r = shd::DatabaseMigration::fromServer(url, back, stopHalfWay);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, shd::cancelledText());
    QVERIFY(!QFileInfo::exists(back));
    // A cancelled move back leaves neither the target file nor its temporary ".migrating" file.
    QVERIFY(!QFileInfo::exists(back + u".migrating"_s));
}

void TestMigrateCommand::otherTablesAreLeftAlone()
{
    // A server database shared with another program's table, and a home with a table of its
    // user's own: the move copies the program's tables and leaves those where they are.
    const QString home = m_dir->filePath(u"home"_s);
    QCOMPARE(run(home, {u"init"_s}), 0);
    {
        shd::Database db;
        QVERIFY(db.open(QDir(home).filePath(u"Delivery.pmc"_s)));
        // A table the program does not know about; the move reports it as not copied.
        QVERIFY(QSqlQuery(db.connection()).exec(u"create table my_notes (x INTEGER)"_s));
    }
    const QString url = newServerUrl();
    const QString name = u"migrate-test-other"_s;
    {
        QString error;
        QVERIFY2(shd::openServerConnection(name, m_serverBase, &error), qPrintable(error));
        QSqlQuery q(QSqlDatabase::database(name, false));
        // The schema exists before the move and already holds another program's table. The move
        // must accept it and leave that table alone.
        QVERIFY(q.exec(u"create schema %1"_s.arg(m_schemas.last())));
        QVERIFY(q.exec(u"create table %1.other_app (x integer)"_s.arg(m_schemas.last())));
        QVERIFY(q.exec(u"insert into %1.other_app values (7)"_s.arg(m_schemas.last())));
        // Closed before removeDatabase so the named connection is not still in use.
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);

    QString out, err;
    QCOMPARE(run(home, {u"migrate"_s, u"--to"_s, url}, &out, &err), 0);
    QVERIFY2(out.contains(u"not copied (not tables of this program): my_notes"_s), qPrintable(out + err));
    QCOMPARE(scalar(url, u"select x from other_app"_s).toInt(), 7);
    const QString back = m_dir->filePath(u"back"_s);
    QCOMPARE(run(back, {u"migrate"_s, u"--from"_s, url}, &out, &err), 0);
    // The move back reports the server's foreign table, whose rows stay out of the file.
    QVERIFY2(out.contains(u"other_app"_s), qPrintable(out));
    // Back in a file: the server's rows (its log row of the migration there included), and the
    // log row of this migration.
    QStringList backRows = contents(QDir(back).filePath(u"Delivery.pmc"_s));
    // Exactly one log row comes from this move back from PostgreSQL. The log row of the earlier
    // move to the server is part of the server data and stays.
    QCOMPARE(backRows.removeIf([](const QString &r) { return r.startsWith(u"tsyslog|"_s) && r.contains(u"|迁移数据库自 postgresql"_s); }), 1);
    // The negative lookahead drops the other_app rows from the server's contents before comparing.
    QCOMPARE(backRows, contents(url).filter(QRegularExpression(u"^(?!other_app)"_s)));
}

QTEST_GUILESS_MAIN(TestMigrateCommand)
#include "tst_migratecommand.moc"
