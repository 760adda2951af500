// The detail, statement and monthly statement: rows and footers checked against an independent
// reading of the same rules over a fixture with the traps (trailing blanks, nulls in every key
// column, voided notes, a customer whose name begins another's, products without a type,
// notes on the first and last day, every state).
#include "reports/deliveryreportquery.h"
#include "data/decimal.h"
#include "data/resultset.h"
#include "data/sqldialect.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using shd::DeliveryReportQuery;
using shd::ResultSet;

// QFETCH and the data columns can only carry these types once they are registered as metatypes.
Q_DECLARE_METATYPE(DeliveryReportQuery::Report)
Q_DECLARE_METATYPE(DeliveryReportQuery::Filters)

namespace {

using Text = std::optional<QString>; // nullopt: null in the database

// One tsellout row as it is inserted. A nullopt field is written as NULL. A nonzero cancel marks
// the note voided in noteMatches, and only the first ten characters of date are compared, so a
// time of day never matters.
struct Note
{
    qint64 fid;
    Text customer, vehicle, orderNo, salesman;
    QString date;
    QString state;
    int submit, cancel;
};

// One tselloutsub row. The quantity is kept in ten-thousandths and the money in cents, so every
// expected footer is an exact integer sum. The id stays 0 until initTestCase reads it back.
struct Line
{
    qint64 id = 0; // sub_id, read back
    qint64 fid;
    Text name, spec;
    qint64 qtyUnits;   // four places
    qint64 moneyCents;
};

struct Product
{
    QString name;
    Text typeCode;
};

// Strips trailing spaces only and keeps leading ones, so "螺丝  " becomes "螺丝"; an empty string
// stays empty.
QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// Prefix match as the report reads it: ASCII letters in either case, no wildcards in these tests.
bool startsWith(const QString &stored, const QString &typed)
{
    // Only the typed side is trimmed here, so callers rtrim the stored side first. An empty or
    // blank filter matches every string, which lets unset filters pass everything.
    return stored.startsWith(typed.trimmed(), Qt::CaseInsensitive);
}

// Null reads as "0", so a filter of "0" selects null columns. An empty string stays empty and does
// not start with "0".
QString zeroWhenNull(const Text &t)
{
    return t ? rtrim(*t) : u"0"_s;
}

// Type codes cover a parent and child pair, a code with trailing blanks, a null code and a
// separate root "002".
const QList<Product> kProducts = {
    {u"钢管"_s, u"001001"_s},
    {u"铝板"_s, u"001002  "_s},
    {u"木材"_s, std::nullopt}, // a product without a type code
    {u"螺丝  "_s, u"002"_s},   // stored with trailing blanks
};

// Besides the March notes, the fixture holds notes on 29 February and 1 April with times at the
// range edges, a null customer and an empty customer. It also has state text with trailing blanks,
// and cancel flags that disagree with the state text (note 12 is 已作废 with cancel 0).
const QList<Note> kNotes = {
    {1, u"华联"_s, u"沪A1"_s, u"D1"_s, u"张三"_s, u"2024-03-01"_s, u"未打印"_s, 0, 0},
    {2, u"华联  "_s, std::nullopt, std::nullopt, std::nullopt, u"2024-03-31 18:30:00"_s, u"已打印"_s, 0, 0},
    {3, u"华联超市"_s, u"沪A12"_s, u"D12"_s, u"李四"_s, u"2024-03-15"_s, u"已签回"_s, 0, 0},
    {4, u"华联"_s, u"沪A1"_s, u"D1"_s, u"张三"_s, u"2024-02-29 23:59:59"_s, u"未打印"_s, 0, 0},
    {5, u"华联"_s, u"沪A1"_s, u"D1"_s, u"张三"_s, u"2024-04-01"_s, u"未打印"_s, 0, 0},
    {6, u"华联"_s, u"沪B2"_s, u"D6"_s, u"张三"_s, u"2024-03-10"_s, u"已作废"_s, -1, -1},
    {7, u"华联超市"_s, u"沪B2"_s, u"D7"_s, u"李四"_s, u"2024-03-20"_s, u"已打印"_s, -1, 0},
    {8, std::nullopt, u"沪A1"_s, u"D8"_s, u"张三"_s, u"2024-03-05"_s, u"未打印"_s, 0, 0},
    {9, u"百货'店"_s, u"沪C3"_s, u"D9"_s, u"王五"_s, u"2024-03-12"_s, u"已签回"_s, -1, 0},
    {10, u"华联"_s, u""_s, u"D10"_s, u"张三  "_s, u"2024-03-31"_s, u"已打印  "_s, 0, 0},
    {11, u""_s, u"沪A1"_s, u"D11"_s, u"李四"_s, u"2024-03-06"_s, u"未打印"_s, 0, 0},
    {12, u"华联超市"_s, u"沪A1"_s, u"D12"_s, u"李四"_s, u"2024-03-25"_s, u"已作废"_s, 0, 0},
    {13, u"华联"_s, u"沪A1"_s, u"D13"_s, u"张三"_s, u"2024-03-31"_s, u"已签回"_s, -1, -1},
};

// Line names cycle through the traps: a product with and without a type, one stored with
// blanks, one not in the product table, a null and an empty name.
const QList<Text> kLineNames = {u"钢管"_s, u"铝板  "_s, u"木材"_s, u"螺丝"_s, u"塑料"_s, std::nullopt, u""_s, u"钢管"_s};
// The four specs cycle against eight names, so across the 39 lines every name meets several specs.
const QList<Text> kSpecs = {u"DN20"_s, std::nullopt, u"2mm  "_s, u"M8"_s};

} // namespace

class TestDeliveryReportQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void matchesIndependentReading_data();
    void matchesIndependentReading();
    void statementsNeedACustomer();
    void blanksMakeNoOtherKey();
    void dateRangeUsesTheDateIndex();
    void monthlyRowsOfFour();
    void twoProgramsUnderOneName();

private:
    // Filled by initTestCase in insert order with ids read back, and reused by every later test as
    // the source of expected rows.
    QList<Line> m_lines;
    // One database shared by all test functions. The notes added later are dated 2024-05-02,
    // outside every March filter, so they do not disturb the independent reading.
    shd::TestDatabase m_db;

    // Binds values positionally in list order. On failure it logs the driver's error and returns
    // false, so the caller's QVERIFY fails.
    bool exec(const QString &sql, const QVariantList &values);
    QList<qint64> expectedKeys(DeliveryReportQuery::Report report, const DeliveryReportQuery::Filters &f,
                               qint64 *qtyUnits, qint64 *moneyCents) const;
    bool noteMatches(const Note &n, DeliveryReportQuery::Report report, const DeliveryReportQuery::Filters &f) const;
    bool lineMatches(const Line &l, const DeliveryReportQuery::Filters &f, bool detail) const;
    void addNotes(shd::Database &db, const QString &customer, int count, qint64 firstId);
};

bool TestDeliveryReportQuery::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return false;
    }
    return true;
}

// A nullopt becomes a null QVariant typed as QString, which the driver binds as NULL rather than
// as an empty string.
static QVariant textValue(const Text &t)
{
    return t ? QVariant(*t) : QVariant(QMetaType::fromType<QString>());
}

void TestDeliveryReportQuery::initTestCase()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    for (const Product &p : kProducts)
        QVERIFY(exec(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName) values (1, ?, ?, ?)"_s,
                     {textValue(p.typeCode), p.name.trimmed(), p.name}));
    int k = 0;
    for (const Note &n : kNotes) {
        // fNO pads the fid to four digits, so fid 7 gives XS20240007. famountmoney starts at 0 and
        // is set once the note's lines are in.
        QVERIFY(exec(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fShch, fddh, fseller, fDate, Fstate, "
                     "fSubmitFlag, fCancelFlag, famountmoney, fRemarks) values (?, ?, 'K', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"_s,
                     {n.fid, u"XS2024%1"_s.arg(n.fid, 4, 10, QLatin1Char('0')), textValue(n.customer),
                      textValue(n.vehicle), textValue(n.orderNo), textValue(n.salesman), n.date, n.state, n.submit,
                      n.cancel, u"备注%1"_s.arg(n.fid)}));
        qint64 total = 0;
        // k runs on across all notes rather than restarting per note, so names and specs cycle
        // through all 13 × 3 = 39 lines.
        for (int i = 0; i < 3; ++i, ++k) {
            Line l;
            l.fid = n.fid;
            l.name = kLineNames.at(k % kLineNames.size());
            l.spec = kSpecs.at(k % kSpecs.size());
            // Amounts that add up exactly only in cents (0.10 + 0.20 …), quantities in four places.
            l.qtyUnits = 1250 + 3 * k;
            l.moneyCents = 10 + 10 * (k % 3) + 100 * k;
            total += l.moneyCents;
            QVERIFY(exec(u"insert into tselloutsub (fID, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) "
                         "values (?, ?, ?, '个', ?, 1.5, ?)"_s,
                         {l.fid, textValue(l.name), textValue(l.spec), shd::dec::fromUnits(l.qtyUnits, 4),
                          shd::dec::fromUnits(l.moneyCents, 2)}));
            m_lines.append(l);
        }
        // The note total is the cent sum of its three lines, converted once, so the monthly
        // statement's sum can be checked against the lines.
        QVERIFY(exec(u"update tsellout set famountmoney=? where fID=?"_s, {shd::dec::fromUnits(total, 2), n.fid}));
    }
    // The lines' keys, in the order they were written.
    QSqlQuery q(m_db.db().connection());
    // This pairs ids with m_lines by position, so it relies on ids growing in insert order.
    QVERIFY(q.exec(u"select id from tselloutsub order by id"_s));
    for (Line &l : m_lines) {
        QVERIFY(q.next());
        l.id = q.value(0).toLongLong();
    }
}

// Reads the note-level rules independently of the report query. A null customer never matches,
// even with no customer filter. Detail takes a prefix of the stored name after rtrim, while both
// statements need the exact name: "华联  " equals "华联", but "华联超市" does not.
bool TestDeliveryReportQuery::noteMatches(const Note &n, DeliveryReportQuery::Report report,
                                          const DeliveryReportQuery::Filters &f) const
{
    if (!n.customer)
        return false;
    if (report == DeliveryReportQuery::Detail ? !startsWith(rtrim(*n.customer), f.customer)
                                              : rtrim(*n.customer) != f.customer.trimmed())
        return false;
    if (!startsWith(zeroWhenNull(n.vehicle), f.vehicle) || !startsWith(zeroWhenNull(n.orderNo), f.orderNo)
        || !startsWith(zeroWhenNull(n.salesman), f.salesman))
        return false;
    // The day is compared as ISO text on its first ten characters. So "2024-03-31 18:30:00" is
    // inside a range ending on the 31st, and "2024-02-29 23:59:59" is outside one starting on 1
    // March.
    const QString day = n.date.left(10);
    if (day < f.from.toString(Qt::ISODate) || day > f.to.toString(Qt::ISODate))
        return false;
    const QString state = rtrim(n.state);
    // 已过帐 is judged by the flags alone: submitted and not cancelled. 待签回 means the state 已打印. 所有
    // or an empty choice takes every state; any other choice must equal the state after rtrim, so
    // "已打印  " counts as 已打印.
    if (f.state == u"已过帐"_s) {
        if (n.submit == 0 || n.cancel != 0)
            return false;
    } else if (f.state == u"待签回"_s) {
        if (state != u"已打印"_s)
            return false;
    } else if (f.state != u"所有"_s && !f.state.isEmpty() && state != f.state) {
        return false;
    }
    // Hiding voided notes looks at the cancel flag, not the state text: note 6 (已作废, cancel -1) is
    // dropped, while note 12 (已作废, cancel 0) stays.
    return !(f.hideVoided && n.cancel != 0);
}

// Lines with a null or blank name never appear. Product and spec filters are prefixes, and a null
// spec reads as "0".
bool TestDeliveryReportQuery::lineMatches(const Line &l, const DeliveryReportQuery::Filters &f, bool detail) const
{
    if (!l.name || rtrim(*l.name).isEmpty())
        return false;
    if (!startsWith(zeroWhenNull(l.name), f.product) || !startsWith(zeroWhenNull(l.spec), f.spec))
        return false;
    // Type codes apply to the detail report only. There a line needs a product of the same name
    // with a non-null type code. So even with no type filter, 木材 (no code) and 塑料 (not in the
    // product table) drop out.
    if (!detail)
        return true;
    for (const Product &p : kProducts) {
        if (rtrim(p.name) == rtrim(*l.name) && p.typeCode && startsWith(rtrim(*p.typeCode), f.typeCode))
            return true;
    }
    return false;
}

// For detail and statement this yields the ids of matching lines in matching notes, with their
// quantity and money summed. For the monthly statement it yields note fids and their full totals,
// while the quantity stays 0. The keys come back sorted, and the test compares them in order.
QList<qint64> TestDeliveryReportQuery::expectedKeys(DeliveryReportQuery::Report report,
                                                    const DeliveryReportQuery::Filters &f, qint64 *qtyUnits,
                                                    qint64 *moneyCents) const
{
    QList<qint64> keys;
    *qtyUnits = 0;
    *moneyCents = 0;
    for (const Note &n : kNotes) {
        if (!noteMatches(n, report, f))
            continue;
        qint64 noteTotal = 0;
        for (const Line &l : m_lines) {
            if (l.fid != n.fid)
                continue;
            noteTotal += l.moneyCents;
            if (report != DeliveryReportQuery::MonthlyStatement && lineMatches(l, f, report == DeliveryReportQuery::Detail)) {
                keys.append(l.id);
                *qtyUnits += l.qtyUnits;
                *moneyCents += l.moneyCents;
            }
        }
        // The monthly reading ignores line filters entirely: each matching note contributes all of
        // its lines' money.
        if (report == DeliveryReportQuery::MonthlyStatement) {
            keys.append(n.fid);
            *moneyCents += noteTotal;
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void TestDeliveryReportQuery::matchesIndependentReading_data()
{
    QTest::addColumn<DeliveryReportQuery::Report>("report");
    QTest::addColumn<DeliveryReportQuery::Filters>("filters");
    using R = DeliveryReportQuery;
    R::Filters march;
    march.from = QDate(2024, 3, 1);
    march.to = QDate(2024, 3, 31);
    march.state = u"所有"_s;
    // Each row starts from the March filters and applies one change to its own copy, so rows never
    // share edits.
    auto with = [&](auto change) {
        R::Filters f = march;
        change(f);
        return f;
    };

    QTest::newRow("detail: March") << R::Detail << march;
    QTest::newRow("detail: voided shown") << R::Detail << with([](R::Filters &f) { f.hideVoided = false; });
    QTest::newRow("detail: the last day alone, with and without a time")
        << R::Detail << with([](R::Filters &f) { f.from = f.to; });
    QTest::newRow("detail: the first day alone") << R::Detail << with([](R::Filters &f) { f.to = f.from; });
    QTest::newRow("detail: customer prefix") << R::Detail << with([](R::Filters &f) { f.customer = u" 华联 "_s; });
    QTest::newRow("detail: customer with a quote") << R::Detail << with([](R::Filters &f) { f.customer = u"百货'"_s; });
    QTest::newRow("detail: vehicle prefix") << R::Detail << with([](R::Filters &f) { f.vehicle = u"沪A1"_s; });
    QTest::newRow("detail: empty vehicle reads 0") << R::Detail << with([](R::Filters &f) { f.vehicle = u"0"_s; });
    QTest::newRow("detail: order number 0") << R::Detail << with([](R::Filters &f) { f.orderNo = u"0"_s; });
    QTest::newRow("detail: salesman stored with blanks") << R::Detail << with([](R::Filters &f) { f.salesman = u"张三"_s; });
    QTest::newRow("detail: product") << R::Detail << with([](R::Filters &f) { f.product = u"钢"_s; });
    QTest::newRow("detail: spec 0 (null)") << R::Detail << with([](R::Filters &f) { f.spec = u"0"_s; });
    QTest::newRow("detail: spec stored with blanks") << R::Detail << with([](R::Filters &f) { f.spec = u"2mm"_s; });
    QTest::newRow("detail: parent type") << R::Detail << with([](R::Filters &f) { f.typeCode = u"001"_s; });
    QTest::newRow("detail: child type") << R::Detail << with([](R::Filters &f) { f.typeCode = u"001002"_s; });
    QTest::newRow("detail: type of a product stored with blanks") << R::Detail << with([](R::Filters &f) { f.typeCode = u"002"_s; });
    // Each state choice from the query gives four rows: detail with voided notes hidden and shown,
    // a statement for 华联 and a monthly statement for 华联超市.
    for (const QString &state : R::stateChoices()) {
        QTest::addRow("detail: %s", qPrintable(state)) << R::Detail << with([&](R::Filters &f) { f.state = state; });
        QTest::addRow("detail: %s, voided shown", qPrintable(state))
            << R::Detail << with([&](R::Filters &f) {
                   f.state = state;
                   f.hideVoided = false;
               });
        QTest::addRow("statement: %s", qPrintable(state)) << R::Statement << with([&](R::Filters &f) {
            f.customer = u"华联"_s;
            f.state = state;
            f.hideVoided = false;
        });
        QTest::addRow("monthly: %s", qPrintable(state)) << R::MonthlyStatement << with([&](R::Filters &f) {
            f.customer = u"华联超市"_s;
            f.state = state;
            f.hideVoided = false;
        });
    }
    // These rows exercise the exact-name rule. Blanks typed around the name are trimmed, a name
    // containing a quote must still match, and "华" selects nothing.
    QTest::newRow("statement: exact name, not the longer one") << R::Statement << with([](R::Filters &f) { f.customer = u"华联"_s; });
    QTest::newRow("statement: typed with blanks") << R::Statement << with([](R::Filters &f) { f.customer = u"  华联 "_s; });
    QTest::newRow("statement: the longer name") << R::Statement << with([](R::Filters &f) { f.customer = u"华联超市"_s; });
    QTest::newRow("statement: a quote") << R::Statement << with([](R::Filters &f) { f.customer = u"百货'店"_s; });
    QTest::newRow("statement: a prefix is no customer") << R::Statement << with([](R::Filters &f) { f.customer = u"华"_s; });
    QTest::newRow("statement: product and spec") << R::Statement << with([](R::Filters &f) {
        f.customer = u"华联"_s;
        f.product = u"木"_s;
        f.spec = u"2mm"_s;
    });
    QTest::newRow("statement: vehicle 0") << R::Statement << with([](R::Filters &f) {
        f.customer = u"华联"_s;
        f.vehicle = u"0"_s;
    });
    QTest::newRow("monthly: exact name") << R::MonthlyStatement << with([](R::Filters &f) { f.customer = u"华联"_s; });
    QTest::newRow("monthly: salesman and order number") << R::MonthlyStatement << with([](R::Filters &f) {
        f.customer = u"华联 "_s;
        f.salesman = u"张"_s;
        f.orderNo = u"D1"_s;
    });
}

void TestDeliveryReportQuery::matchesIndependentReading()
{
    QFETCH(DeliveryReportQuery::Report, report);
    QFETCH(DeliveryReportQuery::Filters, filters);
    const DeliveryReportQuery::Query query = DeliveryReportQuery::build(report, filters);
    QVERIFY(!query.isRefused());
    ResultSet rs(&m_db.db());
    query.applyTo(rs);
    // With pages of 7, the 39 lines span several pages, so the keys and footers must cover every
    // page, not just the first one.
    rs.setPageSize(7); // several pages
    QVERIFY2(rs.open(), qPrintable(rs.lastError().text()));

    qint64 qty = 0, money = 0;
    const QList<qint64> expected = expectedKeys(report, filters, &qty, &money);
    // Lines by their key; the monthly statement's notes by their internal id.
    const QString keyField = report == DeliveryReportQuery::MonthlyStatement ? u"fID"_s : query.keyField;
    QList<qint64> keys;
    for (int r = 0; r < rs.rowCount(); ++r)
        keys.append(rs.value(r, keyField).toLongLong());
    // expectedKeys sorts its list, so this needs the report's rows in ascending key order.
    QCOMPARE(keys, expected);

    // The footers: exact sums in whole units, and the monthly statement's note count.
    const QList<DeliveryReportQuery::Column> columns = DeliveryReportQuery::columns(report);
    // Aggregates are numbered in the order their footer columns appear. Every report must have
    // exactly two footers: a count is checked against the number of rows, fqty against
    // ten-thousandths, and any other sum against cents.
    int a = 0;
    for (const DeliveryReportQuery::Column &c : columns) {
        if (c.footer == DeliveryReportQuery::Column::NoFooter)
            continue;
        const QVariant value = rs.aggregate(a++);
        if (c.footer == DeliveryReportQuery::Column::Count)
            QCOMPARE(value.toLongLong(), qint64(expected.size()));
        else if (c.field == u"fqty"_s)
            QCOMPARE(shd::dec::toUnits(value.toDouble(), 4), qty);
        else
            QCOMPARE(shd::dec::toUnits(value.toDouble(), 2), money);
    }
    QCOMPARE(a, 2);
}

void TestDeliveryReportQuery::statementsNeedACustomer()
{
    DeliveryReportQuery::Filters f;
    // A customer of only blanks counts as none. Both statements refuse it with their own message,
    // while the detail report builds anyway.
    f.customer = u"   "_s;
    QCOMPARE(DeliveryReportQuery::build(DeliveryReportQuery::Statement, f).refusal, u"对帐单客户不能为空"_s);
    QCOMPARE(DeliveryReportQuery::build(DeliveryReportQuery::MonthlyStatement, f).refusal, u"月结单客户不能为空"_s);
    QVERIFY(!DeliveryReportQuery::build(DeliveryReportQuery::Detail, f).isRefused());
}

void TestDeliveryReportQuery::blanksMakeNoOtherKey()
{
    // 华联 is stored with and without trailing blanks: one group, shown without them.
    DeliveryReportQuery::Filters f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    f.customer = u"华联"_s;
    ResultSet rs(&m_db.db());
    DeliveryReportQuery::build(DeliveryReportQuery::Detail, f).applyTo(rs);
    QVERIFY(rs.open());
    // Trailing blanks must not split 华联 into two groups. The two group counts must add up to every
    // row, and sellers stored as "张三  " must come back without the blanks.
    const QList<ResultSet::Group> groups = rs.groups(u"fkhmc"_s);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).value.toString(), u"华联"_s);
    QCOMPARE(groups.at(1).value.toString(), u"华联超市"_s);
    QCOMPARE(groups.at(0).count + groups.at(1).count, qint64(rs.rowCount()));
    for (int r = 0; r < rs.rowCount(); ++r)
        QVERIFY(!rs.value(r, u"fseller"_s).toString().endsWith(u' '));
}

void TestDeliveryReportQuery::dateRangeUsesTheDateIndex()
{
    DeliveryReportQuery::Filters f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    const DeliveryReportQuery::Query q = DeliveryReportQuery::build(DeliveryReportQuery::Detail, f);
    QString plan;
    // The plan text is shown on failure, so the report can tell which index the date range used
    // instead.
    QVERIFY2(m_db.usesIndex(q.sql, u"ix_tsellout_fdate"_s, &plan), qPrintable(plan));
}

// Each note gets the number M plus its id and an amount of 1.01, 2.02, 3.03 and so on (101 × (i +
// 1) cents). The notes have no lines. Each insert is re-prepared and bound in placeholder order.
void TestDeliveryReportQuery::addNotes(shd::Database &db, const QString &customer, int count, qint64 firstId)
{
    QSqlQuery q(db.connection());
    for (int i = 0; i < count; ++i) {
        q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, Fstate, famountmoney) "
                  "values (?, ?, 'M', ?, '2024-05-02', '未打印', ?)"_s);
        q.addBindValue(firstId + i);
        q.addBindValue(u"M%1"_s.arg(firstId + i));
        q.addBindValue(customer);
        q.addBindValue(shd::dec::fromUnits(101 * (i + 1), 2));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

// Nine notes fill rows of four number and amount pairs, giving three rows. Notes 0 to 7 fill rows
// 0 and 1, note 8 takes place 0 of row 2, and places 1 to 3 of that row are null.
void TestDeliveryReportQuery::monthlyRowsOfFour()
{
    addNotes(m_db.db(), u"九单客户"_s, 9, 1000);
    DeliveryReportQuery::Filters f;
    f.customer = u"九单客户"_s;
    f.from = f.to = QDate(2024, 5, 2);
    ResultSet rs(&m_db.db());
    DeliveryReportQuery::build(DeliveryReportQuery::MonthlyStatement, f).applyTo(rs);
    QVERIFY(rs.open());
    QCOMPARE(rs.rowCount(), 9);
    QVector<QVariantList> rows;
    QVERIFY(DeliveryReportQuery::monthlyPrintRows(rs, &rows));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(DeliveryReportQuery::monthlyPrintFields(),
             QStringList({u"fdh1"_s, u"fje1"_s, u"fdh2"_s, u"fje2"_s, u"fdh3"_s, u"fje3"_s, u"fdh4"_s, u"fje4"_s}));
    int note = 0;
    for (int r = 0; r < 3; ++r) {
        for (int place = 0; place < 4; ++place) {
            const QVariant no = rows.at(r).at(2 * place);
            const QVariant amount = rows.at(r).at(2 * place + 1);
            if (note < 9) {
                QCOMPARE(no.toString(), u"M%1"_s.arg(1000 + note));
                QCOMPARE(shd::dec::toUnits(amount.toDouble(), 2), qint64(101 * (note + 1)));
            } else {
                QVERIFY(no.isNull());
                QVERIFY(amount.isNull());
            }
            ++note;
        }
    }
    // An empty result gives no rows.
    f.customer = u"没有这个客户"_s;
    // The same result set is rebuilt and reopened and the same vector reused, so monthlyPrintRows
    // must leave it empty when there are no notes.
    DeliveryReportQuery::build(DeliveryReportQuery::MonthlyStatement, f).applyTo(rs);
    QVERIFY(rs.open());
    QVERIFY(DeliveryReportQuery::monthlyPrintRows(rs, &rows));
    QVERIFY(rows.isEmpty());
}

// Both result sets are built before either opens, and the first is printed again after the second.
// So one query's rows can never take the other's notes.
void TestDeliveryReportQuery::twoProgramsUnderOneName()
{
    // Two programs on one database, both signed in as the same operator, each print a monthly
    // statement of its own customer at the same time: each gets only its own notes.
    addNotes(m_db.db(), u"甲"_s, 5, 2000);
    addNotes(m_db.db(), u"乙"_s, 6, 3000);
    shd::Database other;
    QString error;
    QVERIFY2(other.open(m_db.target(), &error), qPrintable(error));
    DeliveryReportQuery::Filters f;
    f.from = f.to = QDate(2024, 5, 2);
    f.customer = u"甲"_s;
    ResultSet first(&m_db.db());
    DeliveryReportQuery::build(DeliveryReportQuery::MonthlyStatement, f).applyTo(first);
    f.customer = u"乙"_s;
    ResultSet second(&other);
    DeliveryReportQuery::build(DeliveryReportQuery::MonthlyStatement, f).applyTo(second);
    QVERIFY(first.open());
    QVERIFY(second.open());
    QVector<QVariantList> a, b;
    QVERIFY(DeliveryReportQuery::monthlyPrintRows(first, &a));
    QVERIFY(DeliveryReportQuery::monthlyPrintRows(second, &b));
    QVector<QVariantList> again;
    QVERIFY(DeliveryReportQuery::monthlyPrintRows(first, &again));
    QCOMPARE(again, a);
    // Five notes of 甲 give two rows, the second holding M2004 in place 0 and null in place 1. Six
    // notes of 乙 put M3004 and M3005 in the second row.
    QCOMPARE(a.size(), 2);
    QCOMPARE(b.size(), 2);
    QCOMPARE(a.at(0).at(0).toString(), u"M2000"_s);
    QCOMPARE(a.at(1).at(0).toString(), u"M2004"_s);
    QVERIFY(a.at(1).at(2).isNull());
    QCOMPARE(b.at(0).at(0).toString(), u"M3000"_s);
    QCOMPARE(b.at(1).at(2).toString(), u"M3005"_s);
    // Nothing is written for the print: the scratch table stays as it was.
    QSqlQuery q(m_db.db().connection());
    // print_yjdtemp must still be empty after three prints on two connections.
    QVERIFY(q.exec(u"select count(*) from print_yjdtemp"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestDeliveryReportQuery)
#include "tst_deliveryreportquery.moc"
