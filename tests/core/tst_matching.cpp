/*
 * Checks the SQL pieces that SqlDialect builds for text matching, null flags and date ranges by
 * running them against a TestDatabase on either engine. initTestCase fills tcustomer with nine
 * named customers plus one null-named row, all with codes padded by blanks, and fills tsellout
 * with four dated rows. Every check goes through count(), which prepares a statement, binds values
 * in order and reads the first column of the first row. The data rows feed textMatches and
 * dateBoundsAreInclusive. The date check also reads the engine's query plan to confirm that an
 * index serves the range.
 */
#include "data/database.h"
#include "data/sqldialect.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::SqlDialect;

// The matching rules every statement keeps: trimmed stored text, prefix like, null as 0,
// inclusive date bounds, and bound values that never change the statement.
class TestMatching : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void textMatches_data();
    void textMatches();
    void nullCountsAsZero();
    void dateBoundsAreInclusive_data();
    void dateBoundsAreInclusive();

private:
    // Returns -1 when prepare, exec or fetching the first row fails, so a broken statement can
    // never pass for a real count of 0 or more.
    int count(const QString &sql, const QVariantList &values);
    // Created in initTestCase and closed in cleanupTestCase; every test function reads the same
    // rows, so no test may change them.
    shd::TestDatabase m_testDb;
};

void TestMatching::initTestCase()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // The first name keeps trailing blanks for the trimmed match. "100%纯棉" and "1000纯棉" both start
    // with "100", so a typed % matches both. "ABC_1" and "abcx1" test letter case and the
    // underscore wildcard. The count of nine is what the empty-prefix row expects.
    const QStringList names = {u"北京华联   "_s, u"北京物美"_s, u"O'Brien\\Co"_s, u"100%纯棉"_s, u"1000纯棉"_s, u"上海"_s,
                               u"ABC_1"_s, u"abcx1"_s, u"Äpfel"_s};
    for (int i = 0; i < names.size(); ++i) {
        q.prepare(u"insert into tcustomer (fCode, fName) values (?, ?)"_s);
        // Codes come out as "C0  ", "C1  " and so on with two trailing blanks, so an untrimmed
        // compare with 'C1' would find nothing.
        q.addBindValue(u"C%1  "_s.arg(i));
        q.addBindValue(names.at(i));
        QVERIFY(q.exec());
    }
    // The null name must match neither like nor =. An empty prefix therefore counts 9 of the 10
    // rows.
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('CN', NULL)"_s));
    // Mixes date-only and date-time text. "2026-01-31 23:59:59" must count as the 31st,
    // "2026-02-01 00:00:00" falls outside January, and the December row is only reached by the
    // across-the-year range.
    const QStringList dates = {u"2026-01-01"_s, u"2026-01-31 23:59:59"_s, u"2026-02-01 00:00:00"_s, u"2025-12-31 23:59:59"_s};
    for (int i = 0; i < dates.size(); ++i) {
        q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fDate, fpostingflag) values (?, ?, 'C0', ?, ?)"_s);
        q.addBindValue(i + 1);
        q.addBindValue(u"SH2026010%1"_s.arg(i));
        q.addBindValue(dates.at(i));
        // Only the first row gets flag 1. The other three hold an Int-typed null, which
        // nullCountsAsZero expects to count as 0.
        q.addBindValue(i == 0 ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
        QVERIFY(q.exec());
    }
}

void TestMatching::cleanupTestCase()
{
    m_testDb.close();
}

int TestMatching::count(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_testDb.db().connection());
    if (!q.prepare(sql))
        return -1;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

void TestMatching::textMatches_data()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    QTest::newRow("stored trailing blanks still match") << false << u"北京华联"_s << 1;
    QTest::newRow("blanks around the input are ignored") << false << u"  北京华联 "_s << 1;
    // Both 北京华联 and 北京物美 begin with 北京, giving 2.
    QTest::newRow("prefix like") << true << u"北京"_s << 2;
    QTest::newRow("empty filter matches every name") << true << u""_s << 9;
    QTest::newRow("quote and backslash are part of the value") << false << u"O'Brien\\Co"_s << 1;
    // The input is bound as a value, so its quotes cannot change the statement, and no stored name
    // equals the text.
    QTest::newRow("quote never ends the statement") << false << u"x' or '1'='1"_s << 0;
    QTest::newRow("a typed % stays a wildcard") << true << u"100%"_s << 2;
    // The underscore stands for the one character after 北, so both 北京 names match.
    QTest::newRow("underscore is a wildcard of like") << true << u"北_"_s << 2;
    QTest::newRow("chinese exact") << false << u"上海"_s << 1;
    QTest::newRow("no match") << true << u"广州"_s << 0;
    // One rule on both engines: like ignores the case of ASCII letters only; = never ignores case.
    QTest::newRow("like: ASCII letters in either case") << true << u"abc"_s << 2;
    // abc_1 matches ABC_1 by case and abcx1 through the underscore, giving 2.
    QTest::newRow("like: underscore matches one character") << true << u"abc_1"_s << 2;
    QTest::newRow("like: a backslash is itself, not an escape") << true << u"o'brien\\c"_s << 1;
    // The backslash stays a literal character, and the % after it still matches the "Co" that
    // follows.
    QTest::newRow("like: a backslash before % keeps the wildcard") << true << u"O'Brien\\%"_s << 1;
    QTest::newRow("like: letters beyond ASCII keep their case") << true << u"äpfel"_s << 0;
    QTest::newRow("like: letters beyond ASCII as stored") << true << u"Äpf"_s << 1;
    QTest::newRow("=: case counts") << false << u"abc_1"_s << 0;
    QTest::newRow("=: as stored") << false << u"ABC_1"_s << 1;
}

void TestMatching::textMatches()
{
    QFETCH(bool, prefix);
    QFETCH(QString, input);
    if (prefix) {
        // The prefix branch binds prefixValue(input) against the prefixLike expression. The
        // equality branch trims the column in SQL and the input here, so blanks on either side
        // never decide a match.
        QTEST(count(u"select count(*) from tcustomer where "_s + SqlDialect::prefixLike(u"fName"_s),
                    {SqlDialect::prefixValue(input)}),
              "expected");
    } else {
        QTEST(count(u"select count(*) from tcustomer where "_s + SqlDialect::trimmed(u"fName"_s) + u"=?"_s,
                    {input.trimmed()}),
              "expected");
    }
}

void TestMatching::nullCountsAsZero()
{
    // Three of the four rows have a null flag, and nullAsZero turns them into 0. A plain =0 finds
    // none because a null compared with 0 is never true in SQL.
    QCOMPARE(count(u"select count(*) from tsellout where "_s + SqlDialect::nullAsZero(u"fpostingflag"_s) + u"=0"_s, {}),
             3);
    QCOMPARE(count(u"select count(*) from tsellout where fpostingflag=0"_s, {}), 0);
    // The stored code "C1  " only equals 'C1' once the column is trimmed.
    QCOMPARE(count(u"select count(*) from tcustomer where "_s + SqlDialect::trimmed(u"fCode"_s) + u"=?"_s, {u"C1"_s}), 1);
}

void TestMatching::dateBoundsAreInclusive_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("expected");
    // A plain text compare would put "2026-01-31 23:59:59" after "2026-01-31". The expected 2 (the
    // 1st and that row) therefore needs dateText to compare by day, and it still leaves out
    // 2026-02-01 00:00:00.
    QTest::newRow("january: date and date-time on both bounds") << u"2026-01-01"_s << u"2026-01-31"_s << 2;
    QTest::newRow("one day") << u"2026-01-31"_s << u"2026-01-31"_s << 1;
    // Picks up 2025-12-31 23:59:59 and 2026-01-01, giving 2.
    QTest::newRow("across the year") << u"2025-12-31"_s << u"2026-01-01"_s << 2;
    QTest::newRow("empty range") << u"2026-03-01"_s << u"2026-03-31"_s << 0;
}

void TestMatching::dateBoundsAreInclusive()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // One expression is used for both bounds through the repeated %1, so the planner can match
    // both to the same expression index.
    const QString d = SqlDialect::dateText(u"fDate"_s);
    QTEST(count(u"select count(*) from tsellout where %1>=? and %1<=?"_s.arg(d), {from, to}), "expected");
    // The expression index on the date keeps these lookups off a full scan.
    QSqlQuery q(m_testDb.db().connection());
    const bool server = SqlDialect::engine() == SqlDialect::PostgreSQL;
    // A server plans a four-row table as a scan whatever its indexes: ask for the index's plan.
    if (server)
        QVERIFY(q.exec(u"set enable_seqscan = off"_s));
    if (server) {
        // A server does not prepare an explain: the test's own dates go in as text.
        QVERIFY(q.exec(u"explain select * from tsellout where %1>='%2' and %1<='%3'"_s.arg(d, from, to)));
    } else {
        // SQLite's explain query plan takes bound values, and its plan text is in the fourth
        // column, which is read below.
        QVERIFY(q.prepare(u"explain query plan select * from tsellout where %1>=? and %1<=?"_s.arg(d)));
        q.addBindValue(from);
        q.addBindValue(to);
        QVERIFY(q.exec());
    }
    QString plan;
    while (q.next())
        plan += q.value(server ? 0 : 3).toString() + u'\n';
    if (server)
        QSqlQuery(m_testDb.db().connection()).exec(u"set enable_seqscan = on"_s);
    // Matches both "USING INDEX" in SQLite and "Index Scan" in PostgreSQL, hence the
    // case-insensitive search.
    QVERIFY2(plan.contains(u"INDEX"_s, Qt::CaseInsensitive), qPrintable(plan));
}

// Builds a main() that runs the test functions under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMatching)
#include "tst_matching.moc"
