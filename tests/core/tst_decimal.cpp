/*
 * Checks the decimal helpers against cases where plain double arithmetic goes wrong: products
 * rounded to a scale, rounding of a single value, and a running sum. The last test writes ten
 * thousand lines through a cached dataset. It then reads their total back through the dialect's
 * money sum, so the helpers and the database aggregate must agree on one exact amount.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "data/decimal.h"
#include "data/sqldialect.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDecimal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void amount_data();
    void amount();
    void round_data();
    void round();
    void tenThousandDimesAreExactlyOneThousand();
};

void TestDecimal::amount_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("expected");
    // Each expected value is the exact decimal product rounded half away from zero to two places.
    // For example, 1.5 × 2.35 = 3.525 gives 3.53, and 2.675 gives 2.68 even though the nearest
    // double lies just below 2.675.
    QTest::newRow("half cent rounds up") << 1.5 << 2.35 << 3.53;
    QTest::newRow("binary noise") << 3.0 << 0.1 << 0.3;
    QTest::newRow("2.675 x 1") << 2.675 << 1.0 << 2.68;
    QTest::newRow("negative rounds away from zero") << -1.005 << 1.0 << -1.01;
    QTest::newRow("large") << 1234567.89 << 3.0 << 3703703.67;
    QTest::newRow("zero") << 0.0 << 99.99 << 0.0;
    QTest::newRow("many places") << 0.33 << 0.33 << 0.11;
}

void TestDecimal::amount()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, expected);
    QCOMPARE(shd::dec::multiply(qty, price, 2), expected);
}

void TestDecimal::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.125 to 2") << 0.125 << 2 << 0.13;
    // The value must be rounded only once: going to three places first would give 1.005 and then
    // 1.01, but the expected result is 1.00.
    QTest::newRow("1.0049 to 2") << 1.0049 << 2 << 1.0;
    QTest::newRow("cost price to 4") << 12.34567 << 4 << 12.3457;
    QTest::newRow("to 0") << 2.5 << 0 << 3.0;
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 2 << 0.3;
}

void TestDecimal::round()
{
    QFETCH(double, value);
    QFETCH(int, scale);
    QTEST(shd::dec::round(value, scale), "expected");
}

void TestDecimal::tenThousandDimesAreExactlyOneThousand()
{
    shd::TestDatabase testDb;
    QString err;
    QVERIFY2(testDb.create(&err), qPrintable(err));
    shd::Database &db = testDb.db();

    shd::Dataset lines(&db);
    lines.setSql(u"select * from tselloutsub where fID=?"_s);
    lines.setParams({7});
    lines.setCachedUpdates(true);
    QVERIFY(lines.open());
    shd::dec::Sum sum;
    for (int i = 0; i < 10000; ++i) {
        QVERIFY(lines.append());
        lines.setValue(u"fID"_s, 7);
        lines.setValue(u"fQty"_s, 1);
        lines.setValue(u"fUnitPrice"_s, 0.1);
        lines.setValue(u"fMoney"_s, shd::dec::multiply(1, 0.1));
        QVERIFY(lines.post());
        sum.add(lines.toDouble(u"fMoney"_s));
    }
    QVERIFY(lines.applyUpdates());
    // Adding 0.1 ten thousand times as doubles drifts away from 1000, yet the sum must be exact.
    // 100000 units means the sum counts cents: 1000.00 × 100.
    QCOMPARE(sum.value(), 1000.0);
    QCOMPARE(sum.units(), 100000);

    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"select "_s + shd::SqlDialect::sumMoney(u"fMoney"_s) + u" from tselloutsub where fID=7"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 1000.0);
    QCOMPARE(QString::number(q.value(0).toDouble(), 'f', 2), u"1000.00"_s);
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
