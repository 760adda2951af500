// The summaries and annual summaries: each report's rows against an independent reading of the
// same rules over a fixture with the traps (keys stored with trailing blanks, nulls in every key
// column, voided notes, one product in two units, a product whose quantities sum to 0 and one
// whose quantities are all empty, notes on the first and last day of the year, two customer
// codes sharing one name, a quote in a name).
#include "reports/summaryreportquery.h"
#include "data/decimal.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using shd::SummaryReportQuery;
using SQ = shd::SummaryReportQuery;

// Registering both types lets them be columns of the QTest data tables and be read back with
// QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(SummaryReportQuery::Report)
Q_DECLARE_METATYPE(SummaryReportQuery::Filters)

namespace {

using Text = std::optional<QString>; // nullopt: null in the database

// One row of tsellout as initTestCase inserts it. The date is kept as raw text, some with a time
// of day, and a nonzero cancel marks the note voided.
struct Note
{
    // Joins the note to its lines in kLines by equal fid.
    qint64 fid;
    Text code, customer, salesman, vehicle;
    QString date;
    // Either 0 or -1 here; any nonzero value is written to both fSubmitFlag and fCancelFlag and
    // sets the state text to 已作废.
    int cancel;
};

// One row of tselloutsub. Its fid must be the fid of some note in kNotes, or noteOf cannot find
// the note.
struct Line
{
    qint64 fid;
    Text code, name, spec, colour, unit;
    std::optional<qint64> qtyUnits; // four places; nullopt: no quantity
    // Money in hundredths, kept as an integer so the expected sums add exactly; for example, 10010
    // is inserted as 100.10.
    qint64 moneyCents;
};

// Notes 7 and 8 lie just outside 2024, so every 2024 filter drops them. Notes 5 and 9 are voided.
// Note 2 stores every key with trailing blanks, and note 6 has a null customer.
const QList<Note> kNotes = {
    {1, u"K1"_s, u"华联"_s, u"张三"_s, u"沪A1"_s, u"2024-01-01 08:00:00"_s, 0},
    {2, u"K1  "_s, u"华联  "_s, u"张三  "_s, u"沪A1  "_s, u"2024-03-15"_s, 0},
    {3, u"K2"_s, u"华联"_s, std::nullopt, std::nullopt, u"2024-03-20"_s, 0}, // another code, the same name
    {4, u"K3"_s, u"百货'店"_s, u"李四"_s, u""_s, u"2024-12-31 23:59:59"_s, 0},
    {5, u"K1"_s, u"华联"_s, u"张三"_s, u"沪A1"_s, u"2024-06-10"_s, -1},
    {6, u"K9"_s, std::nullopt, u"李四"_s, u"沪B2"_s, u"2024-05-05"_s, 0},
    {7, u"K4"_s, u"永辉"_s, u"王五"_s, u"沪C3"_s, u"2023-12-31 18:00:00"_s, 0},
    {8, u"K4"_s, u"永辉"_s, u"王五"_s, std::nullopt, u"2025-01-01"_s, 0},
    {9, u"K5"_s, u"家乐"_s, u"李四"_s, u"沪C3"_s, u"2024-07-07"_s, -1},
};

// Quantities carry four places, so 100000 stands for 10.0000. The totals per note are summed from
// these same rows by initTestCase and expectedSummary.
const QList<Line> kLines = {
    {1, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s, 100000, 10010},
    {1, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"箱"_s, 20000, 5020}, // the same product in a second unit
    {1, u"P2"_s, u"螺丝  "_s, std::nullopt, std::nullopt, u"个"_s, 15000, 10},
    {1, u"P7"_s, u"纸箱"_s, u"大"_s, u"白"_s, u"个"_s, std::nullopt, 0}, // no quantity at all
    {2, u"P1  "_s, u"钢管  "_s, u"DN20  "_s, u"红"_s, u"根 "_s, 50000, 5005},
    {2, u"P3"_s, u"铝板"_s, u"2mm"_s, std::nullopt, std::nullopt, 30000, 3030},
    {3, u"P4"_s, u"胶带"_s, u""_s, std::nullopt, u"卷"_s, 40000, 1000},
    {3, u"P4"_s, u"胶带"_s, u""_s, std::nullopt, u"卷"_s, -40000, -1000}, // sums to 0
    {3, u"P2"_s, u"螺丝"_s, std::nullopt, std::nullopt, u"个"_s, 10000, 20},
    {4, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s, 10000, 1001},
    {4, u"P5"_s, u"O'Ring"_s, u"M8"_s, u"黑"_s, u"个"_s, 20000, 30},
    {5, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s, 1000000, 100000},
    {6, u"P3"_s, u"铝板"_s, u"2mm"_s, std::nullopt, std::nullopt, 10000, 1010},
    {7, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s, 70000, 7000},
    {8, u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s, 80000, 8000},
    {9, u"P6"_s, u"木材"_s, std::nullopt, std::nullopt, std::nullopt, 20000, 2000}, // only on a voided note
    {9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10000, 100},
};

// Only trailing U+0020 characters are removed; leading blanks and other whitespace stay. This way
// a key read here equals what the rtrim calls in the SQL below give.
QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// A null column becomes a null QString. Null and empty QStrings compare equal, so a null key and
// an empty key fall into the same group or match.
QString key(const Text &t)
{
    return t ? rtrim(*t) : QString();
}

// The typed prefix is trimmed on both sides, while the stored text is only trimmed on the right,
// and the match ignores case. A null stored value matches only when whenNull is given: for a null
// salesman with whenNull "0", the typed "0" matches. A null customer never matches, not even an
// empty prefix.
bool startsWith(const Text &stored, const QString &typed, const QString &whenNull = {})
{
    if (!stored && whenNull.isNull())
        return false;
    return (stored ? rtrim(*stored) : whenNull).startsWith(typed.trimmed(), Qt::CaseInsensitive);
}

// A linear search. Every fid in kLines appears in kNotes, so the loop always returns before
// Q_UNREACHABLE.
const Note &noteOf(const Line &l)
{
    for (const Note &n : kNotes) {
        if (n.fid == l.fid)
            return n;
    }
    Q_UNREACHABLE();
}

// What the filters of a summary let count (the days, the voided notes, the salesman as "0" when
// the note has none, the customer or product prefix).
bool noteCounts(const Note &n, const SQ::Filters &f, bool byCustomer)
{
    // The first ten characters cut "2024-12-31 23:59:59" down to "2024-12-31". ISO text sorts in
    // date order, so both bounds are inclusive and the last second of the year still counts.
    const QString day = n.date.left(10);
    if (day < f.from.toString(Qt::ISODate) || day > f.to.toString(Qt::ISODate))
        return false;
    if (f.hideVoided && n.cancel != 0)
        return false;
    // A note without a salesman is tested as if its salesman were "0".
    if (!startsWith(n.salesman, f.salesman, u"0"_s))
        return false;
    // The goods summary passes false, so the customer prefix does not limit it. In the other
    // summaries, note 6 with its null customer never counts, because startsWith gets no whenNull.
    return !byCustomer || startsWith(n.customer, f.customer);
}

using Row = QStringList; // the row as texts, keys first, then the numbers to their places

// Writes v, held with scale decimal places, as text with exactly that many decimals; for example,
// units(15000, 4) gives "1.5000".
QString units(qint64 v, int scale)
{
    return QString::number(shd::dec::fromUnits(v, scale), 'f', scale);
}

// Binds the parameters by position and reads each column by its field name. It formats each value
// the way expectedSummary does, so the rows can be compared as text. If the statement fails, it
// warns and returns an empty list, which the callers' comparisons then reject.
QList<Row> readRows(QSqlDatabase c, const SQ::Query &q, const QList<SQ::Column> &columns)
{
    QSqlQuery s(c);
    s.prepare(q.sql);
    for (const QVariant &v : q.params)
        s.addBindValue(v);
    if (!s.exec()) {
        qWarning() << s.lastError().text() << q.sql;
        return {};
    }
    QList<Row> rows;
    while (s.next()) {
        Row r;
        for (const SQ::Column &c : columns) {
            const QVariant v = s.value(s.record().indexOf(c.field));
            // The field sl is kept as plain text even if the column is numeric, so a count reads
            // "2" and not "2.00". Null numbers become "null", matching expectedSummary. Fields
            // starting with n, fqty and funitprice get four places, and every other number gets
            // two.
            if (c.field == u"sl"_s || !c.isNumber())
                r << v.toString();
            else if (v.isNull())
                r << u"null"_s;
            else
                r << QString::number(v.toDouble(), 'f', c.field.startsWith(u'n') || c.field == u"fqty"_s ? 4
                                                        : c.field == u"funitprice"_s                 ? 4
                                                                                                     : 2);
        }
        rows << r;
    }
    return rows;
}

QSqlDatabase connection(shd::TestDatabase &db)
{
    return db.db().connection();
}

} // namespace

// Checks SummaryReportQuery's statements by running them on a fixture database and comparing each
// row with sums computed in C++ from kNotes and kLines.
class TestSummaryReportQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void summariesMatchIndependentReading_data();
    void summariesMatchIndependentReading();
    void annualMatchesPerKeyStatements_data();
    void annualMatchesPerKeyStatements();
    void annualKeysOfTheSoundForms();
    void yearMustBeFourDigits_data();
    void yearMustBeFourDigits();
    void everyReportReadsTheDateIndex();

private:
    // Works out, without SQL, the rows a summary report should return under the given filters.
    QList<Row> expectedSummary(SQ::Report report, const SQ::Filters &f) const;
    bool exec(const QString &sql, const QVariantList &values);

    // Created and filled once in initTestCase; every test function afterwards reads the same rows.
    shd::TestDatabase m_db;
};

// Prepares the statement and binds values in order. On failure it warns and returns false, so
// callers can wrap it in QVERIFY.
bool TestSummaryReportQuery::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(connection(m_db));
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return false;
    }
    return true;
}

// A nullopt becomes a null QVariant of type QString, so the column gets SQL NULL rather than empty
// text.
static QVariant textValue(const Text &t)
{
    return t ? QVariant(*t) : QVariant(QMetaType::fromType<QString>());
}

// For each note, its lines are inserted first while their money is summed in hundredths. The note
// is inserted afterwards with famountmoney set to that sum, so the header total always equals its
// lines exactly. A missing quantity is bound as a null double. Each note number is built as XS
// followed by the fid.
void TestSummaryReportQuery::initTestCase()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    for (const Note &n : kNotes) {
        qint64 total = 0;
        for (const Line &l : kLines) {
            if (l.fid != n.fid)
                continue;
            total += l.moneyCents;
            QVERIFY(exec(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FCOLOR, FUNITS, fQty, fMoney) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         {l.fid, textValue(l.code), textValue(l.name), textValue(l.spec), textValue(l.colour),
                          textValue(l.unit),
                          l.qtyUnits ? QVariant(shd::dec::fromUnits(*l.qtyUnits, 4)) : QVariant(QMetaType::fromType<double>()),
                          shd::dec::fromUnits(l.moneyCents, 2)}));
        }
        QVERIFY(exec(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fseller, fShch, fDate, Fstate, fSubmitFlag, "
                     "fCancelFlag, famountmoney) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     {n.fid, u"XS%1"_s.arg(n.fid), textValue(n.code), textValue(n.customer), textValue(n.salesman),
                      textValue(n.vehicle), n.date, n.cancel ? u"已作废"_s : u"未打印"_s, n.cancel, n.cancel,
                      shd::dec::fromUnits(total, 2)}));
    }
}

QList<Row> TestSummaryReportQuery::expectedSummary(SQ::Report report, const SQ::Filters &f) const
{
    // anyQty tells apart a group whose quantities are all null, such as P7, from one whose
    // quantities sum to 0, such as P4. Both are hidden by hideZero, but only the second has a
    // quantity to print.
    struct Sum
    {
        qint64 qty = 0, money = 0, notes = 0;
        bool anyQty = false;
    };
    // Keys in the report's order: the goods by name, 规格, colour, unit, code; the others by key.
    std::map<QStringList, Sum> groups;
    // Goods are counted line by line. Lines with a null or blank name are skipped, which drops the
    // all-null line of note 9.
    if (report == SQ::Goods) {
        for (const Line &l : kLines) {
            const Note &n = noteOf(l);
            if (!noteCounts(n, f, false) || !l.name || rtrim(*l.name).isEmpty() || !startsWith(l.name, f.product))
                continue;
            // The map sorts by name, 规格, colour, unit, then code. Trailing blanks are removed, so
            // note 2's "P1  … 根 " line joins the same group as note 1's P1 in 根, while P1 in 箱
            // remains a group of its own.
            Sum &s = groups[{key(l.name), key(l.spec), key(l.colour), key(l.unit), key(l.code)}];
            if (l.qtyUnits) {
                s.qty += *l.qtyUnits;
                s.anyQty = true;
            }
            s.money += l.moneyCents;
        }
    } else {
        // The other reports are counted note by note. A note's money is the sum of its lines, and
        // every counted note adds 1 to its group's note count.
        for (const Note &n : kNotes) {
            if (!noteCounts(n, f, true))
                continue;
            qint64 total = 0;
            for (const Line &l : kLines)
                total += l.fid == n.fid ? l.moneyCents : 0;
            // Customers are keyed by code and name together, so K1 and K2, which share 华联, remain
            // two rows.
            const QStringList k = report == SQ::Customers ? QStringList{key(n.code), key(n.customer)}
                                  : report == SQ::Salesmen ? QStringList{key(n.salesman)}
                                                           : QStringList{key(n.vehicle)};
            groups[k].money += total;
            ++groups[k].notes;
        }
    }
    QList<Row> rows;
    for (const auto &[k, s] : groups) {
        if (report == SQ::Goods) {
            if (f.hideZero && (!s.anyQty || s.qty == 0))
                continue;
            // Price is money divided by quantity, rounded to four places. In 2024, P1 in 根 has
            // 10.0000 + 5.0000 + 1.0000 = 16.0000 for 100.10 + 50.05 + 10.01 = 160.16, so the
            // price is 10.0100. With no quantity, or a quantity of zero, the price is "null".
            const QString price = s.anyQty && s.qty != 0
                                      ? QString::number(shd::dec::round(double(s.money) / 100 / (double(s.qty) / 10000), 4),
                                                        'f', 4)
                                      : u"null"_s;
            // The code is moved to the front, then come the name, 规格, colour and unit, then
            // quantity, price and money. This is the column order readRows produces for the goods
            // summary.
            rows << Row{k.at(4), k.at(0), k.at(1), k.at(2), k.at(3), s.anyQty ? units(s.qty, 4) : u"null"_s, price,
                        units(s.money, 2)};
        } else {
            // Keys first, then money with two places, then the note count.
            rows << (k + Row{units(s.money, 2), QString::number(s.notes)});
        }
    }
    return rows;
}

// Each of the four summaries gets five filter sets: the plain year, voided and zero rows included,
// prefixes, a single day, and prefixes with a quote plus the salesman "0".
void TestSummaryReportQuery::summariesMatchIndependentReading_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::addColumn<SummaryReportQuery::Filters>("filters");
    SQ::Filters year;
    year.from = QDate(2024, 1, 1);
    year.to = QDate(2024, 12, 31);
    for (SQ::Report r : {SQ::Goods, SQ::Customers, SQ::Salesmen, SQ::Vehicles}) {
        const QString name = SQ::commandName(r);
        SQ::Filters f = year;
        QTest::addRow("%s, the year", qPrintable(name)) << r << f;
        f.hideVoided = false;
        f.hideZero = false;
        QTest::addRow("%s, voided and zero too", qPrintable(name)) << r << f;
        f = year;
        // The blank before 张 and the blank after 华联 check that the typed prefixes are trimmed.
        f.salesman = u" 张"_s;
        f.customer = u"华联 "_s;
        f.product = u"钢"_s;
        QTest::addRow("%s, salesman and first filter", qPrintable(name)) << r << f;
        f = year;
        f.from = QDate(2024, 3, 15);
        f.to = QDate(2024, 3, 15);
        QTest::addRow("%s, one day", qPrintable(name)) << r << f;
        f = year;
        f.customer = u"百货'"_s;
        f.product = u"O'"_s;
        // "0" picks the notes stored with no salesman, such as note 3, as well as any salesman
        // whose name starts with 0.
        f.salesman = u"0"_s;
        QTest::addRow("%s, a quote, the salesman nobody", qPrintable(name)) << r << f;
    }
}

void TestSummaryReportQuery::summariesMatchIndependentReading()
{
    QFETCH(SummaryReportQuery::Report, report);
    QFETCH(SummaryReportQuery::Filters, filters);
    const SQ::Query q = SQ::build(report, filters);
    QVERIFY(!q.isRefused());
    const QList<Row> rows = readRows(connection(m_db), q, SQ::columns(report));
    const QList<Row> expected = expectedSummary(report, filters);
    // The whole lists are compared, so the row order must match the map's order as well as the
    // values.
    QCOMPARE(rows, expected);
}

void TestSummaryReportQuery::annualMatchesPerKeyStatements_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::addColumn<SummaryReportQuery::Filters>("filters");
    for (SQ::Report r : {SQ::AnnualGoods, SQ::AnnualCustomers, SQ::AnnualSalesmen}) {
        const QString name = SQ::commandName(r);
        SQ::Filters f;
        f.year = u"2024"_s;
        QTest::addRow("%s", qPrintable(name)) << r << f;
        f.hideVoided = false;
        QTest::addRow("%s, voided too", qPrintable(name)) << r << f;
        f.hideVoided = true;
        f.customer = u"华"_s;
        f.salesman = u"张"_s;
        QTest::addRow("%s, customer and salesman", qPrintable(name)) << r << f;
        f = {};
        // The blanks around the year check that the year is trimmed, and resetting f drops the
        // customer and salesman prefixes.
        f.year = u" 2023 "_s;
        QTest::addRow("%s, another year", qPrintable(name)) << r << f;
    }
}

// The one pass against the months summed key by key and month by month, as separate statements,
// for every row whose key has no empty part (those are checked in annualKeysOfTheSoundForms).
void TestSummaryReportQuery::annualMatchesPerKeyStatements()
{
    QFETCH(SummaryReportQuery::Report, report);
    QFETCH(SummaryReportQuery::Filters, filters);
    const QList<SQ::Column> columns = SQ::columns(report);
    const QList<Row> rows = readRows(connection(m_db), SQ::build(report, filters), columns);
    QVERIFY(!rows.isEmpty());
    const QStringList keyFields = report == SQ::AnnualGoods       ? QStringList{u"fcode"_s, u"FNAME"_s, u"FSPEC"_s, u"FCOLOR"_s, u"FUNITS"_s}
                                  : report == SQ::AnnualCustomers ? QStringList{u"fkhbh"_s, u"fkhmc"_s}
                                                                  : QStringList{u"fseller"_s};
    // Salesman rows have one column before the key, so their key starts at index 1.
    const int firstKey = report == SQ::AnnualSalesmen ? 1 : 0;
    int compared = 0;
    QStringList keysSeen;
    for (const Row &row : rows) {
        const QStringList k = row.mid(firstKey, keyFields.size());
        keysSeen << k.join(u'|');
        // Empty QStrings compare equal to null ones, so this skips any key with a null or blank
        // part.
        if (k.contains(QString()))
            continue;
        ++compared;
        for (int m = 1; m <= 12; ++m) {
            QString sql = u"select sum(fQty), sum(fMoney), count(fQty) from view_cpfh_mx where substr(fDate,1,4)=? "
                          "and cast(substr(fDate,6,2) as integer)=? and rtrim(fkhmc) like ? "
                          "and rtrim(coalesce(fseller,'0')) like ?"_s;
            // As in the report, a null salesman is matched as '0', and both prefixes are used
            // trimmed.
            QVariantList values{filters.year.trimmed(), m, filters.customer.trimmed() + u'%', filters.salesman.trimmed() + u'%'};
            if (filters.hideVoided)
                sql += u" and fCancelFlag=0"_s;
            for (int i = 0; i < keyFields.size(); ++i) {
                sql += u" and rtrim(%1)=?"_s.arg(keyFields.at(i));
                values << k.at(i);
            }
            QSqlQuery q(connection(m_db));
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            // A month with no matching lines sums to NULL and is written "null", which is how the
            // report's empty months read back.
            const QString money = q.value(1).isNull() ? u"null"_s : QString::number(q.value(1).toDouble(), 'f', 2);
            // Goods rows have five key columns followed by a quantity and money pair per month, so
            // January money is at 6 and December money at 28. The other reports hold one money
            // column per month, with January at 2.
            const int mAt = report == SQ::AnnualGoods ? 5 + (m - 1) * 2 + 1 : 1 + m;
            QCOMPARE(row.at(mAt), money);
            if (report == SQ::AnnualGoods) {
                const QString qty = q.value(0).isNull() ? u"null"_s : QString::number(q.value(0).toDouble(), 'f', 4);
                QCOMPARE(row.at(mAt - 1), qty);
            }
        }
    }
    // Fails if every row was skipped, since the loop above would then have checked nothing.
    QVERIFY(compared > 0);
    // Every key the year's lines have is listed once, whatever the filters and voided notes.
    QSqlQuery all(connection(m_db));
    QStringList trimmed;
    for (const QString &f : keyFields)
        trimmed << u"coalesce(rtrim(%1),'')"_s.arg(f);
    // Nulls and blanks are folded to '' and the voided notes are not excluded. The count is
    // therefore the number of distinct keys among the year's lines, which the report's row count
    // must equal.
    QVERIFY2(all.exec(u"select count(*) from (select distinct %1 from view_cpfh_mx where substr(%3,1,4)='%2') k"_s.arg(
                 trimmed.join(u", "_s), filters.year.trimmed(), shd::SqlDialect::dateText(u"fDate"_s))),
             qPrintable(all.lastError().text()));
    QVERIFY(all.next());
    QCOMPARE(rows.size(), all.value(0).toInt());
    // No key may appear on two rows.
    QCOMPARE(QSet<QString>(keysSeen.cbegin(), keysSeen.cend()).size(), rows.size());
}

// What the per-key statements of the old form got wrong, row by row.
void TestSummaryReportQuery::annualKeysOfTheSoundForms()
{
    SQ::Filters f;
    f.year = u"2024"_s;
    // Finds the first row whose leading columns equal k. When there is none it gives an empty row,
    // whose value() calls return empty text and make the comparisons fail.
    const auto rowOf = [&](SQ::Report report, const QStringList &k) -> Row {
        const QList<SQ::Column> columns = SQ::columns(report);
        for (const Row &r : readRows(connection(m_db), SQ::build(report, f), columns)) {
            if (r.mid(0, k.size()) == k)
                return r;
        }
        return {};
    };
    // Twelve months, each with a quantity and a money column.
    QStringList empty(24, u"null"_s);
    // A product without 规格 and colour gets its figures (January and March), written as one key
    // with the line stored with trailing blanks.
    Row screws = rowOf(SQ::AnnualGoods, {u"P2"_s, u"螺丝"_s, QString(), QString(), u"个"_s});
    QCOMPARE(screws.value(5), u"1.5000"_s);
    QCOMPARE(screws.value(6), u"0.10"_s);
    QCOMPARE(screws.value(9), u"1.0000"_s);
    // The pipe stored with blanks on 15 March adds to the same row as the others.
    Row pipe = rowOf(SQ::AnnualGoods, {u"P1"_s, u"钢管"_s, u"DN20"_s, u"红"_s, u"根"_s});
    // March holds only note 2's 5.0000; the June line belongs to voided note 5 and stays out.
    QCOMPARE(pipe.value(9), u"5.0000"_s);
    QCOMPARE(pipe.value(6), u"100.10"_s);
    QCOMPARE(pipe.value(28), u"10.01"_s); // 31 December, the last minute
    // Listed only because of a voided note: every month empty.
    QCOMPARE(rowOf(SQ::AnnualGoods, {u"P6"_s, u"木材"_s, QString(), QString(), QString()}).mid(5), empty);
    // Two codes under one name keep their own figures.
    QCOMPARE(rowOf(SQ::AnnualCustomers, {u"K1"_s, u"华联"_s}).value(2), u"150.40"_s);
    // K2's March money is 10.00 − 10.00 + 0.20 from note 3, so the product that sums to 0 still
    // leaves its money in its month.
    QCOMPARE(rowOf(SQ::AnnualCustomers, {u"K2"_s, u"华联"_s}).value(4), u"0.20"_s);
    QCOMPARE(rowOf(SQ::AnnualCustomers, {u"K1"_s, u"华联"_s}).value(4), u"80.35"_s);
    // Notes without a salesman are a row of their own with their figures.
    QCOMPARE(rowOf(SQ::AnnualSalesmen, {QString(), QString()}).value(4), u"0.20"_s);
}

void TestSummaryReportQuery::yearMustBeFourDigits_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("valid");
    QTest::newRow("listed") << u"2024"_s << true;
    // Blanks around four digits are accepted even for a year with no notes.
    QTest::newRow("typed, not listed, blanks") << u" 2009 "_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("three digits") << u"202"_s << false;
    QTest::newRow("five digits") << u"20245"_s << false;
    QTest::newRow("a letter") << u"20x4"_s << false;
    // Text that could close the SQL string literal must be refused like any other non-digit.
    QTest::newRow("a statement") << u"2024' or '1'='1"_s << false;
}

void TestSummaryReportQuery::yearMustBeFourDigits()
{
    QFETCH(QString, year);
    QFETCH(bool, valid);
    SQ::Filters f;
    f.year = year;
    for (SQ::Report r : {SQ::AnnualGoods, SQ::AnnualCustomers, SQ::AnnualSalesmen}) {
        const SQ::Query q = SQ::build(r, f);
        // A refused query has no statement and carries the message shown to the user.
        QCOMPARE(q.isRefused(), !valid);
        QCOMPARE(q.sql.isEmpty(), !valid);
        if (!valid)
            QCOMPARE(q.refusal, u"请输入正确的年份!"_s);
    }
}

// Every report, the annual ones included, must let the plan use the fDate index on tsellout.
void TestSummaryReportQuery::everyReportReadsTheDateIndex()
{
    SHD_SKIP_ON_SERVER("the embedded engine's plan");
    SQ::Filters f;
    f.from = QDate(2024, 1, 1);
    f.to = QDate(2024, 12, 31);
    f.year = u"2024"_s;
    for (SQ::Report r : SQ::all()) {
        const SQ::Query q = SQ::build(r, f);
        QSqlQuery plan(connection(m_db));
        plan.prepare(u"explain query plan "_s + q.sql);
        for (const QVariant &v : q.params)
            plan.addBindValue(v);
        QVERIFY(plan.exec());
        QString text;
        while (plan.next())
            text += plan.value(3).toString() + u'\n';
        QVERIFY2(text.contains(u"ix_tsellout_fdate"_s), qPrintable(SQ::commandName(r) + u":\n"_s + text));
    }
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSummaryReportQuery)
#include "tst_summaryreportquery.moc"
