/*
 * Tests the master-data CSV importer against an in-memory test database, first through the parser
 * alone, then through whole imports, then through the command-line tool. Each test gets a fresh
 * database from init(), which also adds one area row for region lookups, and cleanup() closes it.
 * The count() and rows() helpers read tables back, so stored values are compared as text. A bad
 * file must leave its table untouched, report every bad line in order and leave no transaction
 * open. A cancelled import must also leave its table untouched.
 */
#include "masterdata/csvreader.h"
#include "masterdata/masterdataimport.h"

#include "data/database.h"
#include "testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QStringConverter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::MasterDataImport;

class TestMasterDataImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void csvQuoting_data();
    void csvQuoting();
    void badFiles_data();
    void badFiles();
    void goodCustomersStoredExactly();
    void productsAndSecondImportSkipsAll();
    void gb18030FileIsRead();
    void cancelledImportStoresNothing();
    void shdctl_data();
    void shdctl();

private:
    int count(const QString &table) const;
    QStringList rows(const QString &sql) const;

    shd::TestDatabase m_testDb;
};

void TestMasterDataImport::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tArea (fParentID, fParentCode, fCode, fName) values (1, '001-', '001-01', '华南')"_s));
}

void TestMasterDataImport::cleanup()
{
    m_testDb.close();
}

// Returns -1 when the query yields no row, such as when the table name is wrong, so a failed read
// never equals a real count.
int TestMasterDataImport::count(const QString &table) const
{
    QSqlQuery q(u"select count(*) from "_s + table, m_testDb.db().connection());
    return q.next() ? q.value(0).toInt() : -1;
}

// Each row becomes its columns joined by '|', and SQL NULL is written "<null>" so that a stored
// empty string can be told apart from no value.
QStringList TestMasterDataImport::rows(const QString &sql) const
{
    QSqlQuery q(sql, m_testDb.db().connection());
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.value(i).isNull() ? u"<null>"_s : q.value(i).toString());
        out << cols.join(u'|');
    }
    return out;
}

void TestMasterDataImport::csvQuoting_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("records"); // fields joined with '/', each prefixed by its line
    // Each record carries the number of the physical line it starts on, which later checks use to
    // name bad lines.
    QTest::newRow("plain, CRLF, no final break") << QByteArray("a,b\r\nc,d") << QStringList{u"1:a/b"_s, u"2:c/d"_s};
    QTest::newRow("BOM and empty fields") << QByteArray("\xEF\xBB\xBFx,,\n") << QStringList{u"1:x//"_s};
    QTest::newRow("quoted comma, quote, newline")
        << QByteArray("\"a,1\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\nlast,1\n")
        << QStringList{u"1:a,1/say \"hi\""_s, u"2:two\nlines/z"_s, u"4:last/1"_s};
    QTest::newRow("blank line skipped") << QByteArray("a\n\nb\n") << QStringList{u"1:a"_s, u"3:b"_s};
}

void TestMasterDataImport::csvQuoting()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, records);
    const shd::CsvReader::Result r = shd::CsvReader::parse(csv);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QStringList got;
    for (const auto &rec : r.records)
        got << QString::number(rec.line) + u':' + rec.fields.join(u'/');
    QCOMPARE(got, records);
}

void TestMasterDataImport::badFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("problems"); // "line:part of the reason"
    // The kind is stored as int in the data table and turned back into MasterDataImport::Kind in
    // badFiles().
    const int C = MasterDataImport::Customers;
    const int P = MasterDataImport::Products;
    QTest::newRow("missing required column") << C << QByteArray("客户编号,地址\nK1,街\n")
                                             << QStringList{u"1:客户名称"_s};
    QTest::newRow("unknown column") << C << QByteArray("客户编号,客户名称,传真\nK1,一,123\n")
                                    << QStringList{u"1:传真"_s};
    QTest::newRow("duplicate code in the file")
        << C << QByteArray("客户编号,客户名称\nK1,一\nK2,二\nk1 ,三\n") << QStringList{u"4:第 2 行已有"_s};
    QTest::newRow("unknown region") << C << QByteArray("客户名称,客户编号,地区编号\n一,K1,009\n二,K2,001-01\n")
                                    << QStringList{u"2:009"_s};
    QTest::newRow("bad number and unknown type")
        << P << QByteArray("产品代码,产品名称,预设单价,类别代码\nP1,一,12.5,001\nP2,二,1,2.3,001\nP3,三,abc,\nP4,四,1,X9\n")
        << QStringList{u"3:4 列"_s, u"4:预设单价 必须是数字"_s, u"5:X9"_s};
    // The windows' column limits, named by the file's column: nothing is cut or rounded away.
    QTest::newRow("over-long name, huge price, code beyond its column")
        << P
        << (QByteArray("产品代码,产品名称,预设单价\nP1,") + QString(1000, u'长').toUtf8()
            + QByteArray(",1\nP2,二,99999999999\nP3,三,1\n") + QByteArray(51, 'C') + QByteArray(",四,1\n"))
        << QStringList{u"2:产品名称 最多 50 个字符"_s, u"3:预设单价 超出范围"_s, u"5:产品代码 最多 50 个字符"_s};
    QTest::newRow("over-long customer name") << C
                                             << QByteArray("客户编号,客户名称\nK1,") + QString(51, u'名').toUtf8() + "\n"
                                             << QStringList{u"2:客户名称 最多 50 个字符"_s};
    QTest::newRow("neither UTF-8 nor GB18030") << C << QByteArray("客户编号,客户名称\nK1,\x81\x20\xff\n")
                                               << QStringList{u"1:GB18030"_s};
    QTest::newRow("broken quoting") << C << QByteArray("客户编号,客户名称\nK1,\"一\nK2,二\n")
                                    << QStringList{u"2:引号没有结束"_s};
    QTest::newRow("text after a closing quote") << C << QByteArray("客户编号,客户名称\nK1,\"一\"x\n")
                                                << QStringList{u"2:引号"_s};
    QTest::newRow("empty file") << P << QByteArray() << QStringList{u"1:空"_s};
    QTest::newRow("required field blank") << P << QByteArray("产品代码,产品名称\n  ,一\nP2,\n")
                                          << QStringList{u"2:产品编号不能为空"_s, u"3:产品名称不能为空"_s};
}

// Each bad file stores nothing and names every bad line.
void TestMasterDataImport::badFiles()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, problems);
    const QString table = kind == MasterDataImport::Customers ? u"tCustomer"_s : u"tProduct"_s;
    const int before = count(table);
    MasterDataImport importer(m_testDb.db(), MasterDataImport::Kind(kind));
    const MasterDataImport::Report r = importer.run(csv);
    QVERIFY(!r.ok());
    QCOMPARE(r.imported, 0);
    QCOMPARE(count(table), before);
    QCOMPARE(r.problems.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i) {
        // Only the first ':' splits the expected entry, so a reason fragment such as ":3: ..." may
        // itself contain colons.
        const QString line = problems[i].section(u':', 0, 0);
        const QString part = problems[i].section(u':', 1);
        QCOMPARE(QString::number(r.problems[i].line), line);
        QVERIFY2(r.problems[i].reason.contains(part), qPrintable(r.problems[i].reason));
    }
    // Even a failed import must close its transaction, or later writes on this connection would
    // run inside it.
    QVERIFY(!m_testDb.db().inTransaction());
}

void TestMasterDataImport::goodCustomersStoredExactly()
{
    // Leading BOM, CRLF breaks, a quoted comma, doubled quotes and a quoted newline, with the
    // columns in an order unlike any fixed layout.
    const QByteArray csv = "\xEF\xBB\xBF"
                           "地址,客户编号,客户名称,联系人,地区编号,电话\r\n"
                           "\"深圳市, 南山区\",K01,\"张三 \"\"老店\"\"\",王五  ,001-01,\r\n"
                           "\"第一行\n第二行\", k02 , 李四 ,,,0755\r\n";
    MasterDataImport importer(m_testDb.db(), MasterDataImport::Customers);
    const MasterDataImport::Report r = importer.run(csv);
    QVERIFY2(r.ok(), qPrintable(r.problemText()));
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.skipped, 0);
    // The expected values show the rules. " k02 " is stored as K02, and the name " 李四 " loses its
    // outer blanks. The contact "王五  " keeps its trailing blanks, and empty fields become NULL. A
    // blank region gives area code 001 with fAreaID 1, while 001-01 gives fAreaID 2, the row added
    // in init().
    QCOMPARE(rows(u"select fCode, fName, fAddress, fRelation, fTel, fFullName, fAreaCode, fAreaID, fStatus "
                  "from tCustomer order by fCode"_s),
             (QStringList{u"K01|张三 \"老店\"|深圳市, 南山区|王五  |<null>|<null>|001-01|2|-1"_s,
                          u"K02|李四|第一行\n第二行|<null>|0755|<null>|001|1|-1"_s}));
}

void TestMasterDataImport::productsAndSecondImportSkipsAll()
{
    const QByteArray csv = "产品代码,产品名称,规格,颜色,单位,预设单价,类别代码\n"
                           "P1,螺丝 M6,6mm,黑色,个,0.125,\n"
                           "P2,\"垫片, 大\",,,箱,12,001\n";
    MasterDataImport importer(m_testDb.db(), MasterDataImport::Products);
    MasterDataImport::Report r = importer.run(csv);
    QVERIFY2(r.ok(), qPrintable(r.problemText()));
    QCOMPARE(r.imported, 2);
    // The price 0.125 comes back as 0.13, rounded to two places. A blank type code becomes 001
    // with fTypeID 1.
    QCOMPARE(rows(u"select fCode, fName, fSpec, fColor, fUnitsName, fRetailPrice, fTypeCode, fTypeID, fStatus, "
                  "fIsPackage from tProduct where fCode like 'P%' order by fCode"_s),
             (QStringList{u"P1|螺丝 M6|6mm|黑色|个|0.13|001|1|-1|-1"_s, u"P2|垫片, 大|<null>|<null>|箱|12|001|1|-1|-1"_s}));

    // Look-alikes of the stored codes (other blanks, other letter case) are those products.
    const QByteArray again = "产品名称,产品代码\n螺丝,\" p1 \"\n垫片,P2\n";
    const int before = count(u"tProduct"_s);
    // check() classifies rows as run() would but stores nothing. Both rows count as skipped
    // because " p1 " matches P1.
    r = importer.check(again);
    QVERIFY(r.ok());
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.skipped, 2);
    r = importer.run(again);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.skipped, 2);
    QCOMPARE(count(u"tProduct"_s), before);
}

// 取消 while the rows are stored: the transaction goes back, the same file imports whole later.
void TestMasterDataImport::cancelledImportStoresNothing()
{
    QByteArray csv = "客户编号,客户名称\n";
    for (int i = 1; i <= 250; ++i)
        csv += "K" + QByteArray::number(i) + ",客户" + QByteArray::number(i) + "\n";
    const int before = count(u"tCustomer"_s);
    MasterDataImport importer(m_testDb.db(), MasterDataImport::Customers);
    QList<qint64> told;
    // The callback's return value decides whether to go on. Progress arrives every 100 rows, so it
    // returns true at 100 and false at 200, before the 250th row is reached.
    MasterDataImport::Report r = importer.run(csv, [&](qint64 done, qint64 total) {
        told << done;
        return total == 250 && done < 200;
    });
    // The error text is compared with shd::cancelledText(), so callers can tell a cancel from a
    // failure by that text.
    QCOMPARE(r.error, shd::cancelledText());
    QCOMPARE(told, (QList<qint64>{100, 200}));
    QCOMPARE(count(u"tCustomer"_s), before);
    // A callback that always returns true lets the same bytes import in full, which shows that the
    // cancel left no codes behind to be skipped as duplicates.
    r = importer.run(csv, [](qint64, qint64) { return true; });
    QVERIFY2(r.ok(), qPrintable(r.problemText()));
    QCOMPARE(count(u"tCustomer"_s), before + 250);
}

// What a spreadsheet on a Chinese desktop writes: GBK (a part of GB18030), no byte-order mark.
void TestMasterDataImport::gb18030FileIsRead()
{
    QStringEncoder gbk("GB18030");
    QVERIFY2(gbk.isValid(), "this Qt has no GB18030 (it needs ICU)");
    const QByteArray csv = gbk.encode(u"客户编号,客户名称,地址\r\nK01,张三五金,深圳市南山区\r\nK02,李四,“广州”\r\n"_s);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(csv);
    // The decoded text itself is discarded. Only the error flag matters, because it proves the
    // importer cannot read this file as UTF-8 by chance.
    QVERIFY(utf8.hasError()); // not valid UTF-8 is the point
    // Only one row is asked for, yet totalRows counts both data rows, with the header excluded.
    const MasterDataImport::Preview p = MasterDataImport::preview(csv, 1);
    QCOMPARE(p.encoding, u"GB18030"_s);
    QCOMPARE(p.header, (QStringList{u"客户编号"_s, u"客户名称"_s, u"地址"_s}));
    QCOMPARE(p.rows, (QList<QStringList>{{u"K01"_s, u"张三五金"_s, u"深圳市南山区"_s}}));
    QCOMPARE(p.totalRows, 2);

    MasterDataImport importer(m_testDb.db(), MasterDataImport::Customers);
    const MasterDataImport::Report r = importer.run(csv);
    QVERIFY2(r.ok(), qPrintable(r.problemText()));
    QCOMPARE(r.imported, 2);
    QCOMPARE(rows(u"select fCode, fName, fAddress from tCustomer order by fCode"_s),
             (QStringList{u"K01|张三五金|深圳市南山区"_s, u"K02|李四|“广州”"_s}));
}

void TestMasterDataImport::shdctl_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("customers");
    const QByteArray good = "客户编号,客户名称\nK1,一\nK2,二\n";
    QTest::newRow("imports") << QStringList{u"import"_s, u"customers"_s} << good << 0 << u"imported 2"_s << 2;
    QTest::newRow("dry run stores nothing") << QStringList{u"import"_s, u"customers"_s, u"--dry-run"_s} << good << 0
                                            << u"would import 2"_s << 0;
    QTest::newRow("bad row: exit 2, line named")
        << QStringList{u"import"_s, u"customers"_s} << QByteArray("客户编号,客户名称\nK1,一\nK1,二\n") << 2
        << u":3:"_s << 0;
    QTest::newRow("over-long name: exit 2, row and column named")
        << QStringList{u"import"_s, u"customers"_s}
        << QByteArray("客户编号,客户名称\nK1,一\nK2,") + QString(1000, u'名').toUtf8() + "\n" << 2
        << u":3: 客户名称 最多 50 个字符"_s << 0;
    QTest::newRow("bad usage") << QStringList{u"import"_s, u"suppliers"_s} << good << 2 << u"Usage"_s << 0;
}

// The command line runs the same importer; exit codes as the other commands have them.
void TestMasterDataImport::shdctl()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, csv);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(int, customers);
    // Each data row gets its own home directory, named from a hash of its data tag, so a database
    // from an earlier row cannot change this row's customer count.
    const QString home = m_testDb.filePath(u"home-"_s + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    QProcess init;
    // SHDCTL_BIN must be supplied by the build. The home is initialised before importing because
    // the check at the end opens its Delivery.pmc directly.
    init.start(QStringLiteral(SHDCTL_BIN), {u"--home"_s, home, u"init"_s});
    QVERIFY(init.waitForFinished(30000));
    QCOMPARE(init.exitCode(), 0);
    const QString file = m_testDb.filePath(u"in.csv"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();

    QProcess p;
    p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, home} + args + QStringList{file});
    QVERIFY(p.waitForFinished(30000));
    // Both output streams are searched together, since the text to find may be printed to either
    // one.
    const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(all.contains(output), qPrintable(all));

    shd::Database db;
    QString err;
    // The count comes from the tool's own database file, not m_testDb, so a dry run or a rejected
    // file must leave 0 rows there.
    QVERIFY2(db.open(home + u"/Delivery.pmc"_s, &err), qPrintable(err));
    QSqlQuery q(u"select count(*) from tCustomer"_s, db.connection());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), customers);
}

QTEST_MAIN(TestMasterDataImport)
#include "tst_masterdataimport.moc"
