#include "data/dataset.h"
#include "data/decimal.h"
#include "data/resultset.h"
#include "data/sqldialect.h"
#include "data/statementprogress.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::ResultSet;

namespace {

// Lines joined to their notes, under unique result names.
const QString kLines = u"select s.id as lineId, h.fNO, h.fkhmc, h.fDate, s.fcode, s.fQty, s.fMoney "
                       "from tselloutsub s join tsellout h on h.fID = s.fID"_s;

const QStringList kCustomers = {u"张三"_s, u"O'Brien"_s, u"100%纯"_s, u"李四"_s, u"1000纯"_s};

} // namespace

class TestResultSet : public QObject
{
    Q_OBJECT

private:
    shd::TestDatabase m_db;
    int m_lines = 0;

    /// Every row of a plain statement over the same lines, as the model should give them.
    QList<QVariantList> plain(const QString &tail, const QVariantList &values = {}) const
    {
        QSqlQuery q(m_db.db().connection());
        q.prepare(u"select * from ("_s + kLines + u") q "_s + tail);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qWarning() << q.lastError().text();
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < q.record().count(); ++c)
                r.append(shd::SqlDialect::value(q, c));
            rows.append(r);
        }
        return rows;
    }

    static QVariantList rowOf(const ResultSet &rs, int r)
    {
        QVariantList out;
        for (const QVariant &v : rs.row(r))
            out.append(v);
        return out;
    }

    void open(ResultSet &rs, int pageSize = 50)
    {
        rs.setSql(kLines + u" order by lineId"_s);
        rs.setKeyField(u"lineId"_s);
        rs.setPageSize(pageSize);
        rs.setCachedPages(3);
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString err;
        QVERIFY2(m_db.create(&err), qPrintable(err));
        // 40 notes over two years, 30 lines each: amounts with many ties, some null, and cents
        // that a floating-point total gets wrong.
        QSqlDatabase c = m_db.db().connection();
        QVERIFY(c.transaction());
        QSqlQuery h(c), s(c);
        h.prepare(u"insert into tsellout (fID, fNO, fkhmc, fDate) values (?, ?, ?, ?)"_s);
        s.prepare(u"insert into tselloutsub (fID, fcode, fQty, fMoney) values (?, ?, ?, ?)"_s);
        for (int n = 1; n <= 40; ++n) {
            h.addBindValue(n);
            h.addBindValue(u"XS%1"_s.arg(n, 4, 10, QLatin1Char('0')));
            h.addBindValue(kCustomers.at(n % kCustomers.size()));
            h.addBindValue(u"%1-%2-15"_s.arg(n % 2 ? 2025 : 2026).arg(n % 12 + 1, 2, 10, QLatin1Char('0')));
            QVERIFY(h.exec());
            for (int l = 0; l < 30; ++l) {
                s.addBindValue(n);
                s.addBindValue(u"P%1"_s.arg(l % 7));
                s.addBindValue(l % 4 + 1);
                const int cents = (n * 37 + l * 11) % 500 * 7 + 5; // many ties, odd cents
                s.addBindValue(l % 13 == 5 ? QVariant() : QVariant(cents / 100.0));
                QVERIFY(s.exec());
                ++m_lines;
            }
        }
        QVERIFY(c.commit());
    }

    void countAndEveryPage_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::newRow("one row a page") << 1;
        QTest::newRow("uneven pages") << 7;
        QTest::newRow("one page holds all") << 5000;
    }
    void countAndEveryPage()
    {
        QFETCH(int, pageSize);
        ResultSet rs(&m_db.db());
        open(rs, pageSize);
        const QList<QVariantList> expected = plain(u"order by lineId"_s);
        QCOMPARE(rs.rowCount(), m_lines);
        QCOMPARE(expected.size(), m_lines);
        // Backwards, so pages are dropped and fetched again on the way.
        for (int r = rs.rowCount() - 1; r >= 0; --r)
            QCOMPARE(rowOf(rs, r), expected.at(r));
        QVERIFY(rs.value(rs.rowCount(), 0).isNull());
        QVERIFY(rs.value(-1, 0).isNull());
        QCOMPARE(rs.field(rs.fieldIndex(u"FMONEY"_s)).scale, 2);
        QVERIFY(rs.field(rs.fieldIndex(u"fMoney"_s)).isNumeric);
        QVERIFY(!rs.field(rs.fieldIndex(u"fkhmc"_s)).isNumeric);
    }

    void pagesAreFetchedOnlyWhenAsked()
    {
        ResultSet rs(&m_db.db());
        open(rs, 50);
        QCOMPARE(rs.rowsFetched(), 0);
        rs.value(0, 0);
        rs.value(49, 0);
        QCOMPARE(rs.rowsFetched(), 50);
        rs.value(m_lines - 1, 0);
        QCOMPARE(rs.rowsFetched(), 50 + (m_lines - (m_lines - 1) / 50 * 50));
        const int statements = rs.statementsRun();
        rs.value(10, 1);
        QCOMPARE(rs.statementsRun(), statements); // still cached
    }

    void jumpsReadTheRowsOfThePlainStatement_data()
    {
        QTest::addColumn<QString>("statementOrder");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("plainTail");
        const QString byLine = u"lineId"_s;
        QTest::newRow("the statement's order") << byLine << QString() << 0 << QString() << u"order by lineId"_s;
        QTest::newRow("the statement's order, one year")
            << byLine << QString() << 0 << u"2026"_s << u"where substr(fDate,1,4) = '2026' order by lineId"_s;
        // Days down with the key up: the terms run in opposite directions, and each day is a tie
        // of thirty lines or more.
        QTest::newRow("the statement's own terms, days down")
            << u"fDate desc, lineId"_s << QString() << 0 << QString() << u"order by fDate desc nulls last, lineId asc"_s;
        QTest::newRow("amount up, ties and nulls")
            << byLine << u"fMoney"_s << int(Qt::AscendingOrder) << QString() << u"order by fMoney asc nulls first, lineId asc"_s;
        QTest::newRow("amount down, ties and nulls")
            << byLine << u"fMoney"_s << int(Qt::DescendingOrder) << QString() << u"order by fMoney desc nulls last, lineId desc"_s;
        QTest::newRow("amount up, one year")
            << byLine << u"fMoney"_s << int(Qt::AscendingOrder) << u"2025"_s
            << u"where substr(fDate,1,4) = '2025' order by fMoney asc nulls first, lineId asc"_s;
        QTest::newRow("customer up, ties")
            << byLine << u"fkhmc"_s << int(Qt::AscendingOrder) << QString() << u"order by fkhmc asc nulls first, lineId asc"_s;
        QTest::newRow("customer down, one year")
            << byLine << u"fkhmc"_s << int(Qt::DescendingOrder) << u"2025"_s
            << u"where substr(fDate,1,4) = '2025' order by fkhmc desc nulls last, lineId desc"_s;
    }
    void jumpsReadTheRowsOfThePlainStatement()
    {
        QFETCH(QString, statementOrder);
        QFETCH(QString, field);
        QFETCH(int, order);
        QFETCH(QString, filter);
        QFETCH(QString, plainTail);
        ResultSet rs(&m_db.db());
        if (!filter.isEmpty())
            rs.setFilter(u"year"_s, u"substr(fDate,1,4) = ?"_s, {filter});
        rs.setSql(kLines + u" order by "_s + statementOrder);
        rs.setKeyField(u"lineId"_s);
        rs.setPageSize(7);
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
        rs.setCachedPages(1); // every jump a fresh seek
        if (!field.isEmpty())
            rs.sortBy(field, Qt::SortOrder(order));
        const QList<QVariantList> expected = plain(plainTail);
        QCOMPARE(rs.rowCount(), expected.size());
        const int n = rs.rowCount();
        // The end first (as Ctrl+End), the start, then the middle and jumps back and forth:
        // each jump reads one page and nothing else.
        for (int r : {n - 1, 0, n / 2, n / 3, 2 * n / 3 + 1, 8, n - 9, n / 2 - 1, 7 * 11, n - 7 * 11 - 3, n - 8, n - 1}) {
            rs.resetCounters();
            QCOMPARE(rowOf(rs, r), expected.at(r));
            QVERIFY2(rs.rowsFetched() <= rs.pageSize(), qPrintable(u"row %1: %2 rows read"_s.arg(r).arg(rs.rowsFetched())));
            // The rows around it are the statement's too (read from that page or its neighbour).
            for (int k = qMax(0, r - 3); k < qMin(n, r + 4); ++k)
                QCOMPARE(rowOf(rs, k), expected.at(k));
        }
    }

    void aKeyThatIsNullOnOneRow()
    {
        // An outer join's key may be null on one row: a far page holding that row is read in
        // order from its first row's values instead of by its keys.
        const QString lines = u"select case when s.id = 600 then null else s.id end as lineKey, h.fNO, s.fMoney "
                              "from tselloutsub s join tsellout h on h.fID = s.fID"_s;
        ResultSet rs(&m_db.db());
        rs.setSql(lines + u" order by lineKey"_s);
        rs.setKeyField(u"lineKey"_s);
        rs.setPageSize(7);
        rs.setCachedPages(1);
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
        rs.sortBy(u"fMoney"_s, Qt::DescendingOrder);
        QSqlQuery q(m_db.db().connection());
        QVERIFY(q.exec(u"select * from ("_s + lines + u") q order by fMoney desc nulls last, lineKey desc nulls last"_s));
        QList<QVariantList> expected;
        while (q.next())
            expected.append({shd::SqlDialect::value(q, 0), shd::SqlDialect::value(q, 1), shd::SqlDialect::value(q, 2)});
        QCOMPARE(rs.rowCount(), expected.size());
        int nullAt = -1;
        for (int r = 0; r < expected.size() && nullAt < 0; ++r)
            nullAt = expected.at(r).at(0).isNull() ? r : -1;
        QVERIFY(nullAt > 7);
        // Its own page from afar, from either side, then the pages around it.
        for (int r : {nullAt, int(expected.size()) - 1, nullAt + 3, 0, nullAt - 3}) {
            for (int k = qMax(0, r - 7); k < qMin(int(expected.size()), r + 8); ++k)
                QCOMPARE(rowOf(rs, k), expected.at(k));
        }
    }

    void aLineListsOrderIsReadFromTheIndex()
    {
        // A far page of lines of the notes of a period reads the order's values (the note's
        // number, the line's key) without reading the lines themselves: the index on the note's
        // lines holds the line's key on both engines.
        QSqlDatabase c = m_db.db().connection();
        const bool server = shd::SqlDialect::engineOf(c) == shd::SqlDialect::PostgreSQL;
        const QString orderValues = u"select q.fNO, q.lineId from ("_s + kLines
                                    + u") q where substr(fDate,1,10) between '2025-01-01' and '2025-12-31' "
                                      "order by q.fNO desc, q.lineId desc"_s;
        QSqlQuery q(c);
        QStringList plan;
        if (server) {
            // The few rows here would be read whole: the test asks how the lines are found.
            QVERIFY(q.exec(u"begin"_s));
            QVERIFY(q.exec(u"set local enable_seqscan = off"_s));
            QVERIFY(q.exec(u"set local enable_bitmapscan = off"_s));
            QVERIFY(q.exec(u"explain "_s + orderValues));
            while (q.next())
                plan.append(q.value(0).toString());
            QVERIFY(q.exec(u"rollback"_s));
        } else {
            QVERIFY(q.exec(u"explain query plan "_s + orderValues));
            while (q.next())
                plan.append(q.value(3).toString());
        }
        const QString lines = server ? u"Index Only Scan using ix_tselloutsub_fid"_s
                                     : u"USING COVERING INDEX ix_tselloutsub_fid"_s;
        QVERIFY2(plan.join(u'\n').contains(lines), qPrintable(plan.join(u'\n')));
    }

    void sortKeepsCurrentRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("plainOrder");
        QTest::newRow("amount up, ties and nulls")
            << u"fMoney"_s << int(Qt::AscendingOrder) << u"fMoney asc nulls first, lineId asc"_s;
        QTest::newRow("amount down") << u"fmoney"_s << int(Qt::DescendingOrder) << u"fMoney desc nulls last, lineId desc"_s;
        QTest::newRow("customer name") << u"fkhmc"_s << int(Qt::AscendingOrder) << u"fkhmc asc, lineId asc"_s;
    }
    void sortKeepsCurrentRow()
    {
        QFETCH(QString, field);
        QFETCH(int, order);
        QFETCH(QString, plainOrder);
        ResultSet rs(&m_db.db());
        open(rs, 16);
        const QList<QVariantList> expected = plain(u"order by "_s + plainOrder);
        // Rows with a null, a tied amount and a unique one.
        for (int current : {5, 17, 300, m_lines - 1}) {
            const QVariant key = rs.value(current, u"lineId"_s);
            QSignalSpy reset(&rs, &ResultSet::reset);
            const int moved = rs.sortBy(field, Qt::SortOrder(order), current);
            QCOMPARE(reset.count(), 1);
            QVERIFY(moved >= 0);
            QCOMPARE(rs.value(moved, u"lineId"_s), key);
            QCOMPARE(rs.rowOfKey(key), moved);
            for (int r = 0; r < rs.rowCount(); ++r)
                QCOMPARE(rowOf(rs, r), expected.at(r));
            // And back to the statement's own order, still on the same record.
            QCOMPARE(rs.value(rs.clearSort(moved), u"lineId"_s), key);
        }
        QCOMPARE(rs.sortBy(u"no such column"_s, Qt::AscendingOrder, 0), -1);
        QCOMPARE(rs.rowOfKey(-42), -1);
    }

    void footersExactToTheCent()
    {
        ResultSet rs(&m_db.db());
        rs.setAggregates({{ResultSet::Aggregate::Sum, u"fMoney"_s, 2}, {ResultSet::Aggregate::Count, {}, 0},
                          {ResultSet::Aggregate::Sum, u"fQty"_s, 2}});
        open(rs);
        qint64 cents = 0;
        int qty = 0;
        for (const QVariantList &r : plain({})) {
            cents += qRound64(r.at(6).toDouble() * 100);
            qty += r.at(5).toInt();
        }
        QCOMPARE(rs.aggregate(0).toDouble(), shd::dec::fromUnits(cents, 2));
        QCOMPARE(qRound64(rs.aggregate(0).toDouble() * 100), cents);
        QCOMPARE(rs.aggregate(1).toLongLong(), m_lines);
        QCOMPARE(rs.aggregate(2).toDouble(), double(qty));

        // Over a filter, and over no rows at all (a total of nothing is 0).
        rs.setFilter(u"year"_s, u"substr(fDate,1,4) = ?"_s, {u"2025"_s});
        QVERIFY(rs.refresh());
        QCOMPARE(rs.rowCount(), m_lines / 2);
        rs.setFilter(u"year"_s, u"substr(fDate,1,4) = ?"_s, {u"1999"_s});
        QVERIFY(rs.refresh());
        QCOMPARE(rs.rowCount(), 0);
        QCOMPARE(rs.aggregate(0).toDouble(), 0.0);
        QVERIFY(rs.value(0, 0).isNull());
    }

    void groupsAndAnOpenedGroup()
    {
        ResultSet rs(&m_db.db());
        rs.setAggregates({{ResultSet::Aggregate::Sum, u"fMoney"_s, 2}});
        open(rs);
        rs.sortBy(u"fMoney"_s, Qt::DescendingOrder);
        const QList<ResultSet::Group> groups = rs.groups(u"fkhmc"_s);
        QSqlQuery q(m_db.db().connection());
        QVERIFY(q.exec(u"select fkhmc, count(*), sum(fMoney) from ("_s + kLines + u") g group by fkhmc order by fkhmc"_s));
        int i = 0;
        qint64 total = 0;
        while (q.next()) {
            QVERIFY(i < groups.size());
            QCOMPARE(groups.at(i).value, q.value(0));
            QCOMPARE(groups.at(i).count, q.value(1).toLongLong());
            QCOMPARE(qRound64(groups.at(i).aggregates.at(0).toDouble() * 100), qRound64(q.value(2).toDouble() * 100));
            total += groups.at(i).count;
            ++i;
        }
        QCOMPARE(i, groups.size());
        QCOMPARE(total, m_lines);

        // A group opened: its rows only, in the parent's order.
        auto opened = rs.narrowed(u"fkhmc"_s, u"O'Brien"_s);
        QVERIFY(opened->open());
        const QList<QVariantList> expected
            = plain(u"where fkhmc = ? order by fMoney desc nulls last, lineId desc"_s, {u"O'Brien"_s});
        QCOMPARE(opened->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(rowOf(*opened, r), expected.at(r));
        const auto byName = [&](const QString &name) {
            for (const auto &g : groups)
                if (g.value.toString() == name)
                    return g;
            return ResultSet::Group();
        };
        QCOMPARE(opened->aggregate(0), byName(u"O'Brien"_s).aggregates.at(0));
        // Nested: the groups inside an opened group.
        const auto inner = opened->groups(u"fcode"_s);
        QCOMPARE(inner.size(), 7);
    }

    void filtersAreBoundConditions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote is part of the value") << u"O'Brien"_s << QStringList{u"O'Brien"_s};
        QTest::newRow("percent stays a wildcard") << u"100%"_s << QStringList{u"100%纯"_s, u"1000纯"_s};
        QTest::newRow("quote that would end the text") << u"' or 1=1 --"_s << QStringList{};
    }
    void filtersAreBoundConditions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        ResultSet rs(&m_db.db());
        rs.setSql(kLines, {});
        rs.setKeyField(u"lineId"_s);
        rs.setFilter(u"customer"_s, u"rtrim(fkhmc) like ?"_s, {typed.trimmed() + u'%'});
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
        QStringList names;
        for (const auto &g : rs.groups(u"fkhmc"_s))
            names.append(g.value.toString());
        QCOMPARE(names, found);
        int expected = 0;
        for (const auto &g : rs.groups(u"fkhmc"_s))
            expected += int(g.count);
        QCOMPARE(rs.rowCount(), expected);
        rs.removeFilter(u"customer"_s);
        QVERIFY(rs.refresh());
        QCOMPARE(rs.rowCount(), m_lines);
    }

    void streamsEveryRowInOrder()
    {
        ResultSet rs(&m_db.db());
        open(rs, 10);
        rs.sortBy(u"fcode"_s, Qt::AscendingOrder);
        const QList<QVariantList> expected = plain(u"order by fcode, lineId"_s);
        int n = 0;
        rs.resetCounters();
        QVERIFY(rs.forEachRow([&](const QVector<QVariant> &r) {
            QVariantList l(r.begin(), r.end());
            if (l != expected.at(n))
                return false;
            ++n;
            return true;
        }));
        QCOMPARE(n, m_lines);
        QCOMPARE(rs.statementsRun(), 1);
    }

    void stoppedWhileItRuns()
    {
        // A statement that runs for a while: counting to a few million. (On the server the
        // statement waits on a worker thread and a stop cancels it there.)
        const QString counting = u"with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                 "select count(*) as c from n"_s;
        ResultSet rs(&m_db.db());
        int told = 0;
        {
            const shd::StatementProgress watching(&m_db.db(), [&](qint64, qint64 total) {
                ++told;
                return total == 0 && told < 3;
            }, 0);
            rs.setSql(counting, {50000000});
            QVERIFY(!rs.open());
            QVERIFY(watching.stopped());
            QCOMPARE(told, 3);
            // Later statements stop too while it lives.
            QVERIFY(!rs.open());
        }
        // Gone: the same work runs whole, and told nobody.
        rs.setSql(counting, {200000});
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
        QCOMPARE(rs.value(0, 0).toLongLong(), 200000);
        QCOMPARE(told, 3);
        // Stopped while the rows are read: a dataset holding the rows read so far has no result.
        {
            int calls = 0;
            const shd::StatementProgress watching(&m_db.db(), [&](qint64, qint64) { return ++calls < 2; }, 0);
            shd::Dataset rows(&m_db.db());
            // The server sends rows as they come, so there the statement sorts them first:
            // it is stopped before its first row.
            rows.setSql(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000000) "
                        "select i from n"_s
                        + (shd::TestDatabase::onServer() ? u" order by i desc"_s : QString()));
            QVERIFY(!rows.open());
            QVERIFY(rows.lastError().isValid());
            QCOMPARE(rows.recordCount(), 0);
        }
        // Told, not stopped: the result is whole.
        {
            int more = 0;
            const shd::StatementProgress watching(&m_db.db(), [&](qint64, qint64) { return ++more > 0; }, 0);
            rs.setSql(counting, {300000});
            QVERIFY(rs.open());
            QVERIFY(more > 0);
            QVERIFY(!watching.stopped());
            QCOMPARE(rs.value(0, 0).toLongLong(), 300000);
        }
    }

    void errorsAreReported()
    {
        ResultSet rs(&m_db.db());
        rs.setSql(u"select * from no_such_table"_s);
        QVERIFY(!rs.open());
        QVERIFY(!rs.isActive());
        QVERIFY(rs.lastError().text().contains(u"no_such_table"_s));
        QCOMPARE(rs.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestResultSet)
#include "tst_resultset.moc"
