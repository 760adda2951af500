// The delivery-note list's statements: its filters, the category tree, the days a note waits
// for its receipt, the waiting notes by age, and the indexes they run on.
#include "data/resultset.h"
#include "tracking/notelistquery.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;

namespace {

// One row of tsellout as addNote inserts it. daysAgo counts back from kToday, so 0 is kToday and 1
// the day before. An unset QVariant column is bound as a null string, not an empty one, which lets
// the filters tell a missing value from a typed one.
struct Note
{
    QString no;
    QVariant customer;
    int daysAgo;
    QString state;
    QVariant orderNo = {};
    QVariant salesman = {};
    QVariant vehicle = {};
    QVariant sendType = {};
    // Bound as given; notes that set none store 0, so they add nothing to any amount in
    // waitingByAge.
    double amount = 0;
};

// The fixed day that every note date and every statement is measured against, so no result depends
// on the clock.
const QDate kToday(2026, 12, 14);

// N1..N7: what the filters and the tree tell apart.
const QList<Note> kNotes = {
    {u"N1"_s, u"甲公司"_s, 0, u"未打印"_s},                                            // every optional column empty
    {u"N2"_s, u"甲公司  "_s, 0, u"已打印"_s, u"D100"_s, u"张三"_s, u"粤A1"_s, u"公司配送"_s, 10.10}, // stored with trailing blanks
    {u"N3"_s, u"O'Neil 100%"_s, 0, u"已签回"_s, u"D200 "_s, {}, {}, u"第三方物流配送"_s, 20.20},
    {u"N4"_s, {}, 0, u"已打印"_s},                                                     // no customer name
    {u"N5"_s, u"乙商行"_s, 1, u"已打印"_s, {}, u"李四"_s, {}, {}, 5.05},                // yesterday
    {u"N6"_s, u"丙超市"_s, 0, u"已作废"_s, {}, {}, {}, u"客户自提"_s},
    {u"N7"_s, u"甲公司分店"_s, 0, u"已打印"_s, u"0"_s},                                   // order number typed as "0"
};

} // namespace

// QtTest runs the private slots in declaration order. waitingByAge adds A1..A5 to the same
// database that initTestCase filled, so filters and waitingDays must run before it to see only
// N1..N7.
class TestNoteListQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filters_data();
    void filters();
    void waitingDays();
    void waitingByAge();
    void indexes_data();
    void indexes();

private:
    // prefix is put in front of the note number; the notes here pass none.
    bool addNote(const Note &n, const QString &prefix = {});
    QStringList numbers(ResultSet &rs);
    TestDatabase m_db;
};

bool TestNoteListQuery::addNote(const Note &n, const QString &prefix)
{
    // Static, so fID stays unique over every call in the run. N1..N7 get 1..7, and the notes
    // waitingByAge adds continue from 8.
    static int id = 0;
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tsellout (fID, fNO, fkhmc, fDate, Fstate, fddh, fseller, fShch, Fsendtype, famountmoney) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.addBindValue(++id);
    q.addBindValue(prefix + n.no);
    // An invalid QVariant becomes a null QString variant, so the column gets a typed SQL null.
    const auto text = [](const QVariant &v) { return v.isValid() ? v : QVariant(QMetaType::fromType<QString>()); };
    q.addBindValue(text(n.customer));
    // Stored as text with a fixed time of 09:30:00. waitingDays relies on it to show that the time
    // of day is not counted.
    q.addBindValue(kToday.addDays(-n.daysAgo).toString(u"yyyy-MM-dd"_s) + u" 09:30:00"_s);
    q.addBindValue(n.state);
    q.addBindValue(text(n.orderNo));
    q.addBindValue(text(n.salesman));
    q.addBindValue(text(n.vehicle));
    q.addBindValue(text(n.sendType));
    q.addBindValue(n.amount);
    // A failed exec only warns; the caller sees the failure because numRowsAffected is then not 1.
    if (!q.exec())
        qWarning() << q.lastError().text();
    return q.numRowsAffected() == 1;
}

void TestNoteListQuery::initTestCase()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    for (const Note &n : kNotes)
        QVERIFY(addNote(n));
}

// Rows are read in the result's order, so each QCOMPARE against the expected list checks the order
// as well as the members.
QStringList TestNoteListQuery::numbers(ResultSet &rs)
{
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, u"fNO"_s).toString();
    return out;
}

void TestNoteListQuery::filters_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("salesman");
    QTest::addColumn<int>("fromDaysAgo");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("expected");

    // A null QString: that filter is left empty.
    const QString none;
    // N4 has no customer and N5 is from the day before, so only the other five remain.
    QTest::newRow("empty filters: today's notes with a customer, empty columns too")
        << none << none << none << 0 << none << QStringList{u"N1"_s, u"N2"_s, u"N3"_s, u"N6"_s, u"N7"_s};
    QTest::newRow("both days included") << none << none << none << 1 << none
                                         << QStringList{u"N1"_s, u"N2"_s, u"N3"_s, u"N5"_s, u"N6"_s, u"N7"_s};
    // "0" selects the notes without an order number, and also N7, whose order number is the text
    // "0".
    QTest::newRow("order number 0 lists the notes without one")
        << none << u"0"_s << none << 0 << none << QStringList{u"N1"_s, u"N6"_s, u"N7"_s};
    // The lower-case "d2" still matches the stored "D200 ", so this prefix match ignores case and
    // the stored trailing blank.
    QTest::newRow("order number prefix, stored blanks trimmed") << none << u"d2"_s << none << 0 << none
                                                                << QStringList{u"N3"_s};
    // The typed blanks around the name are trimmed and the stored trailing blanks ignored. As a
    // prefix, the name also catches N7's longer customer name.
    QTest::newRow("customer prefix over stored trailing blanks")
        << u" 甲公司 "_s << none << none << 0 << none << QStringList{u"N1"_s, u"N2"_s, u"N7"_s};
    QTest::newRow("a typed quote is text") << u"O'Neil"_s << none << none << 0 << none << QStringList{u"N3"_s};
    // "%100" matches "O'Neil 100%" only if the typed % acts as a LIKE wildcard.
    QTest::newRow("a typed % is a wildcard") << u"%100"_s << none << none << 0 << none << QStringList{u"N3"_s};
    QTest::newRow("salesman prefix") << none << none << u"张"_s << 0 << none << QStringList{u"N2"_s};
    // N5 would also qualify but lies outside the range of days; N4 is gone for lack of a customer.
    QTest::newRow("salesman 0: notes without one") << none << none << u"0"_s << 0 << none
                                                   << QStringList{u"N1"_s, u"N3"_s, u"N6"_s, u"N7"_s};
    // fromDaysAgo 1 lets N5 in. N3 (已签回) and N6 (已作废) are left out, because 待签回 means 已打印 only.
    QTest::newRow("待签回 is 已打印 only") << none << none << none << 1 << u"待签回"_s
                                       << QStringList{u"N2"_s, u"N5"_s, u"N7"_s};
    // The category text is trimmed before it is matched.
    QTest::newRow("已打印 is every state but 未打印, 已签回 included")
        << none << none << none << 0 << u" 已打印 "_s << QStringList{u"N2"_s, u"N3"_s, u"N6"_s, u"N7"_s};
    QTest::newRow("已签回") << none << none << none << 0 << u"已签回"_s << QStringList{u"N3"_s};
    QTest::newRow("已作废") << none << none << none << 0 << u"已作废"_s << QStringList{u"N6"_s};
    QTest::newRow("未打印") << none << none << none << 0 << u"未打印"_s << QStringList{u"N1"_s};
    QTest::newRow("客户自提") << none << none << none << 0 << u"客户自提"_s << QStringList{u"N6"_s};
    QTest::newRow("第三方物流配送") << none << none << none << 0 << u"第三方物流配送"_s << QStringList{u"N3"_s};
    // A group node adds no filter of its own, so this gives the same result as the empty filters.
    QTest::newRow("a group node shows all") << none << none << none << 0 << u"送货单状态"_s
                                            << QStringList{u"N1"_s, u"N2"_s, u"N3"_s, u"N6"_s, u"N7"_s};
    // The customer filter and the category narrow together: of 待签回 today, only the two notes whose
    // customer starts with that prefix.
    QTest::newRow("query and category together") << u"甲"_s << none << none << 0 << u"待签回"_s
                                                  << QStringList{u"N2"_s, u"N7"_s};
}

void TestNoteListQuery::filters()
{
    QFETCH(QString, customer);
    QFETCH(QString, orderNo);
    QFETCH(QString, salesman);
    QFETCH(int, fromDaysAgo);
    QFETCH(QString, category);
    QFETCH(QStringList, expected);

    NoteListQuery::Filters f;
    f.customer = customer;
    f.orderNo = orderNo;
    f.salesman = salesman;
    f.from = kToday.addDays(-fromDaysAgo);
    f.to = kToday;
    ResultSet rs(&m_db.db());
    // list builds the statement for f, measured from kToday. applyTo installs it in rs, and
    // applyCategory adds its filter on top before open.
    NoteListQuery::list(f, kToday).applyTo(rs);
    NoteListQuery::applyCategory(rs, category);
    QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
    QCOMPARE(numbers(rs), expected);

    // Back to all: the category filter goes, the query stays.
    NoteListQuery::applyCategory(rs, u"所有送货单"_s);
    // refresh reruns the same statement; only the category filter was dropped.
    QVERIFY(rs.refresh());
    QVERIFY(rs.filterNames().isEmpty());
}

void TestNoteListQuery::waitingDays()
{
    // Only notes waiting for their receipt count days, from their day (the time of day aside).
    NoteListQuery::Filters f;
    f.from = kToday.addDays(-1);
    f.to = kToday;
    ResultSet rs(&m_db.db());
    // Measured three days after kToday: N2, dated kToday, waits 3 days and N5, dated the day
    // before, waits 4. Their 09:30 time does not cut either count.
    NoteListQuery::list(f, kToday.addDays(3)).applyTo(rs);
    QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
    QHash<QString, QVariant> days;
    for (int r = 0; r < rs.rowCount(); ++r)
        days.insert(rs.value(r, u"fNO"_s).toString(), rs.value(r, NoteListQuery::waitDaysField()));
    QCOMPARE(days.value(u"N2"_s).toInt(), 3);
    QCOMPARE(days.value(u"N5"_s).toInt(), 4);
    // The unprinted, signed-back and voided notes get no count. Depending on the engine that
    // arrives as null or as empty text, so either is accepted.
    for (const QString &no : {u"N1"_s, u"N3"_s, u"N6"_s})
        QVERIFY2(days.value(no).isNull() || days.value(no).toString().isEmpty(), qPrintable(no));
}

void TestNoteListQuery::waitingByAge()
{
    // Waiting notes of one customer and one salesman at several ages, one signed back (never
    // counted) — besides the notes of the fixture.
    const QList<Note> aged = {
        {u"A1"_s, u"丁公司"_s, 3, u"已打印"_s, {}, u"王五"_s, {}, {}, 1.10},
        {u"A2"_s, u"丁公司"_s, 10, u"已打印"_s, {}, u"王五"_s, {}, {}, 2.20},
        {u"A3"_s, u"丁公司 "_s, 40, u"已打印"_s, {}, u"王五"_s, {}, {}, 3.30},
        {u"A4"_s, u"丁公司"_s, 100, u"已打印"_s, {}, {}, {}, {}, 4.40},
        {u"A5"_s, u"丁公司"_s, 100, u"已签回"_s, {}, u"王五"_s, {}, {}, 50.00},
    };
    for (const Note &n : aged)
        QVERIFY(addNote(n));

    // Gives the row whose fGroup equals group, or -1 when there is none.
    auto rowOf = [](ResultSet &rs, const QString &group) {
        for (int r = 0; r < rs.rowCount(); ++r)
            if (rs.value(r, u"fGroup"_s).toString() == group)
                return r;
        return -1;
    };
    // Opens the by-age statement for one grouping and finds the group's row. It then compares the
    // four buckets (all waiting, over 7, over 30 and over 90 days) by count and by amount. Amounts
    // are compared in whole cents through qRound, so floating-point noise cannot fail the test.
    auto check = [&](NoteListQuery::AgeGrouping by, const QString &group, const QList<QVariantList> &expected) {
        ResultSet rs(&m_db.db());
        const NoteListQuery::Statement s = NoteListQuery::waitingByAge(by, kToday);
        rs.setSql(s.sql, s.params);
        rs.setKeyField(u"fGroup"_s);
        QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));
        const int r = rowOf(rs, group);
        QVERIFY2(r >= 0, qPrintable(group));
        int i = 0;
        for (const QString &suffix : {u""_s, u"7"_s, u"30"_s, u"90"_s}) {
            QCOMPARE(rs.value(r, u"fCount"_s + suffix).toInt(), expected.at(i).at(0).toInt());
            QCOMPARE(qRound(rs.value(r, u"fAmount"_s + suffix).toDouble() * 100), qRound(expected.at(i).at(1).toDouble() * 100));
            ++i;
        }
    };
    // All four waiting; over 7 days: 10, 40, 100; over 30: 40, 100; over 90: 100.
    check(NoteListQuery::ByCustomer, u"丁公司"_s, {{4, 11.00}, {3, 9.90}, {2, 7.70}, {1, 4.40}});
    // A1 + A2 + A3 = 6.60. Over 7 days: A2 + A3 = 5.50. Over 30: A3 alone, 3.30. Over 90 there is
    // none, since A4, the only note that old, has no salesman.
    check(NoteListQuery::BySalesman, u"王五"_s, {{3, 6.60}, {2, 5.50}, {1, 3.30}, {0, 0}});
    // N4 and N7 wait with amount 0, so the three together hold only A4's 4.40. Only A4 is older
    // than a week.
    check(NoteListQuery::BySalesman, u""_s, {{3, 4.40}, {1, 4.40}, {1, 4.40}, {1, 4.40}}); // A4, N4, N7
    // N2 is the only note with this vehicle. It is dated kToday, so it appears in the first bucket
    // only.
    check(NoteListQuery::ByVehicle, u"粤A1"_s, {{1, 10.10}, {0, 0}, {0, 0}, {0, 0}});
}

void TestNoteListQuery::indexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");

    // The list as the grid runs it: the count, the category narrowing a range of days.
    NoteListQuery::Filters f;
    f.from = kToday.addDays(-30);
    f.to = kToday;
    const NoteListQuery::Statement list = NoteListQuery::list(f, kToday);
    // Drops everything from the last " order by" and wraps the rest in count(*), the way the grid
    // counts rows. The category cases then add their where clause to this outer query.
    const QString outer = u"select count(*) from ("_s + list.sql.left(list.sql.lastIndexOf(u" order by"_s)) + u") q"_s;
    QTest::newRow("range of days") << outer << u"ix_tsellout_fdate"_s;
    QTest::newRow("state and days") << outer + u" where rtrim(Fstate) = ?"_s << u"ix_tsellout_state_date"_s;
    QTest::newRow("delivery type and days") << outer + u" where rtrim(Fsendtype) = ?"_s << u"ix_tsellout_sendtype_date"_s;
    QTest::newRow("waiting notes by age") << NoteListQuery::waitingByAge(NoteListQuery::ByCustomer, kToday).sql
                                          << u"ix_tsellout_state_date"_s;
    // Written out in full rather than built by a service; its rtrim and substr clauses must still
    // read the posting index.
    QTest::newRow("one operator's sign-backs of a day")
        << u"select * from tsellout where rtrim(fpostinguser)=? and substr(fpostingdate,1,10)=? and fpostingflag<>0"_s
        << u"ix_tsellout_posting"_s;
}

void TestNoteListQuery::indexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    // A server folds a constant day while planning: it gets a real one.
    sql.replace(u"cast(? as date)"_s, u"cast('2026-12-14' as date)"_s);
    QString plan;
    // plan receives the plan text and is printed when the index is not used.
    QVERIFY2(m_db.usesIndex(sql, index, &plan), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestNoteListQuery)
#include "tst_notelistquery.moc"
