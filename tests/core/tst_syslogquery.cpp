// The system log's statement: operator prefix, inclusive days, bound values.
#include "admin/syslogquery.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::SysLogQuery;

// One database, filled once in initTestCase, serves every data row of matches. clearEmptiesTheLog
// is declared last because QtTest runs slots in declaration order, and running it earlier would
// leave matches with no rows to find.
class TestSysLogQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void matches_data();
    void matches();
    void clearEmptiesTheLog();

private:
    void addRow(const QString &code, const QString &when);
    shd::TestDatabase m_db;
};

void TestSysLogQuery::addRow(const QString &code, const QString &when)
{
    QSqlQuery q(m_db.db().connection());
    // The code goes into both User_name and User_id. up_name is fixed so that clearEmptiesTheLog
    // can count these rows with logRows.
    q.prepare(u"insert into tsyslog (Log_Date, User_name, User_id, up_name, obj_name) values (?, ?, ?, '登录系统', '登录')"_s);
    q.addBindValue(when);
    q.addBindValue(code);
    q.addBindValue(code);
    QVERIFY(q.exec());
}

void TestSysLogQuery::initTestCase()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    // The rows cover both ends of 2024-05-01 (00:00:00 and 23:59:59), a code with trailing blanks,
    // a longer code that starts with 001, a code with a quote, and the last second of the day
    // before.
    addRow(u"001"_s, u"2024-05-01 00:00:00"_s);
    addRow(u"001  "_s, u"2024-05-01 23:59:59"_s);
    addRow(u"0011"_s, u"2024-05-01 12:00:00"_s);
    addRow(u"002"_s, u"2024-05-01 08:30:00"_s);
    addRow(u"002"_s, u"2024-05-02 08:30:00"_s);
    addRow(u"O'1"_s, u"2024-05-01 09:00:00"_s);
    addRow(u"001"_s, u"2024-04-30 23:59:59"_s);
}

void TestSysLogQuery::matches_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("rows");
    const QDate day(2024, 5, 1);
    // The five May 1 rows are 001, "001  ", 0011, 002 at 08:30 and O'1. The 002 row on May 2 and
    // the 001 row on April 30 fall outside.
    QTest::newRow("all operators, one day at any hour") << QString() << day << day << 5;
    // The code works as a prefix: 001 matches 001, "001  " and 0011, which gives 3.
    QTest::newRow("001 also lists 0011") << u"001"_s << day << day << 3;
    QTest::newRow("0011 alone") << u"0011"_s << day << day << 1;
    // Both bounds are whole days, so from May 1 to May 2 finds both 002 rows.
    QTest::newRow("both bounds included") << u"002"_s << day << day.addDays(1) << 2;
    QTest::newRow("from after to") << QString() << day.addDays(1) << day << 0;
    // The code reaches the statement only as a bound value. O'1 therefore matches its own row, and
    // a lone quote still gives a valid statement that finds nothing.
    QTest::newRow("a quote is plain text") << u"O'1"_s << day << day << 1;
    QTest::newRow("a quote that matches nothing") << u"'"_s << day << day << 0;
    QTest::newRow("earlier day") << u"001"_s << day.addDays(-1) << day.addDays(-1) << 1;
}

void TestSysLogQuery::matches()
{
    QFETCH(QString, code);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, rows);
    const SysLogQuery sq = SysLogQuery::build(code, from, to);
    QSqlQuery q(m_db.db().connection());
    // build returns placeholder SQL and its parameters in order, which are bound here by position.
    QVERIFY(q.prepare(sq.sql));
    for (const QVariant &v : sq.params)
        q.addBindValue(v);
    QVERIFY(q.exec());
    int n = 0;
    while (q.next())
        ++n;
    QCOMPARE(n, rows);
}

void TestSysLogQuery::clearEmptiesTheLog()
{
    shd::DbError error;
    // After matches has run, clear must leave no row with the up_name every row was written with,
    // which is all seven.
    QVERIFY(SysLogQuery::clear(m_db.db(), &error));
    QCOMPARE(m_db.logRows(u"登录系统"_s), 0);
}

QTEST_GUILESS_MAIN(TestSysLogQuery)
#include "tst_syslogquery.moc"
