/*
 * Seeds every searchable table with one row per stored text plus a null. For each hostile input,
 * each query service builds its SQL and bound parameters. The rows it returns are compared, by
 * key, with the rows a C++ rule picks from a plain select of the same table. The same inputs are
 * then typed into a note's fields and saved through BillService, imported as a customer name
 * through MasterDataImport, and numbers are tried against numeric columns. The fixture is built
 * once in initTestCase and shared by all rows.
 */
#include "admin/syslogquery.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "data/textrules.h"
#include "delivery/billservice.h"
#include "delivery/customerpricebook.h"
#include "delivery/deliverynotequery.h"
#include "masterdata/customerquery.h"
#include "masterdata/masterdataimport.h"
#include "masterdata/productquery.h"
#include "reports/deliveryreportquery.h"
#include "testdatabase.h"
#include "tracking/notelistquery.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringConverter>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using shd::SqlDialect;

// Whatever a clerk types into a box (quotes, wildcards, a backslash, a page of text, CJK, emoji,
// blanks, something that reads like SQL) goes through every query service as a value: no
// statement fails, and each finds exactly the rows its box's rule says, checked here against the
// rule written out in C++ over the stored rows. What is typed into a stored field is kept as
// typed, or refused with a message naming the field; never cut.
namespace {

// A thousand CJK characters: past every 50-character column, so only refusal or no match is
// expected.
QString hostileLong()
{
    return QString(1000, u'长');
}

// The name becomes the data row's tag.
struct Typed
{
    const char *name;
    QString text;
};

QList<Typed> hostileInputs()
{
    return {
        {"quote", u"O'Brien"_s},
        {"double quote", u"他说\"好\""_s},
        {"percent", u"100%"_s},
        {"lone percent", u"%"_s},
        {"underscore", u"a_b"_s},
        {"lone underscore", u"_"_s},
        {"backslash", u"C:\\路径\\"_s},
        {"thousand characters", hostileLong()},
        {"CJK", u"北京华联"_s},
        {"emoji", u"🚚送货🙂"_s},
        {"forty emoji: 80 UTF-16 units, 40 characters", QString(u"🚚"_s).repeated(40)},
        {"surrounding blanks", u"  北京华联  "_s},
        {"empty", QString()},
        {"statement-like", u"x'); drop table tsellout; --"_s},
        {"always-true-like", u"' or '1'='1"_s},
    };
}

// Characters as a VARCHAR(n) counts them: code points.
qsizetype characters(const QString &s)
{
    // A surrogate pair counts once: forty truck emoji are 80 QString units but 40 characters, so
    // they fit 50.
    return s.toUcs4().size();
}

// Stored values: every typed text that fits a 50-character column, and near misses for the
// wildcards and the case rules. The null is added by each fixture.
QStringList storedTexts()
{
    // Empty and over-50 texts are left out, so the thousand-character text is never stored. The
    // trailing-blank, lower-case and lookalike entries are the near misses the existing comment
    // names.
    QStringList s;
    for (const Typed &t : hostileInputs()) {
        if (!t.text.isEmpty() && characters(t.text) <= 50)
            s << t.text;
    }
    s << u"北京华联超市"_s << u"北京华联   "_s << u"o'brien"_s << u"AxB"_s << u"A_B"_s << u"100元"_s
      << u"C:\\路径\\文件"_s << u"🚚"_s << u"北京"_s;
    return s;
}

QString asciiUpper(QString s)
{
    // Only a–z change, so non-ASCII letters keep their case.
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return s;
}

// What the engines' rtrim() and trim() take off: blanks only.
QString rtrimBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

QString trimBlanks(QString s)
{
    while (s.startsWith(u' '))
        s.remove(0, 1);
    return rtrimBlanks(s);
}

// The statements' like: '%' any run, '_' one character, no escape, ASCII letters in either case.
bool likeMatch(const QVariant &stored, const QString &pattern)
{
    // A null never matches, as in SQL.
    if (stored.isNull())
        return false;
    QString rx;
    // Walks by code point, so '_' becomes one '.' and matches a whole emoji such as "🚚". Every
    // other point is escaped and taken literally, including the backslash.
    const QList<uint> points = asciiUpper(pattern).toUcs4();
    for (uint p : points) {
        if (p == '%')
            rx += u".*"_s;
        else if (p == '_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString::fromUcs4(reinterpret_cast<const char32_t *>(&p), 1));
    }
    // Anchored at both ends so the whole stored value must match; DotMatchesEverything lets '%'
    // and '_' cover newlines too.
    const QRegularExpression re(u"\\A(?:"_s + rx + u")\\z"_s, QRegularExpression::DotMatchesEverythingOption);
    return re.match(asciiUpper(stored.toString())).hasMatch();
}

bool prefixMatch(const QVariant &stored, const QString &typed)
{
    // Trailing blanks are taken off the stored value before it is matched against the pattern
    // SqlDialect::prefixValue builds from the typed text.
    return !stored.isNull() && likeMatch(rtrimBlanks(stored.toString()), SqlDialect::prefixValue(typed));
}

bool containsMatch(const QVariant &stored, const QString &typed)
{
    // The stored value as it stands, matched against the pattern SqlDialect::containsValue builds.
    return likeMatch(stored, SqlDialect::containsValue(typed));
}

using Rule = std::function<bool(const QSqlRecord &)>;

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void queriesMatchTheirRule_data();
    void queriesMatchTheirRule();
    void typedFieldsKeptOrRefused_data();
    void typedFieldsKeptOrRefused();
    void importKeepsOrRefuses_data();
    void importKeepsOrRefuses();
    void numbersOutOfRangeRefused_data();
    void numbersOutOfRangeRefused();

private:
    // Returns {-1} when prepare or exec fails, so a failing statement shows up as a wrong result
    // set.
    QSet<qint64> keys(const QString &sql, const QVariantList &params, const QString &keyField);
    // Returns {-2} when the plain table select fails.
    QSet<qint64> expected(const QString &sql, const QString &keyField, const Rule &rule);
    void exec(const QString &sql, const QVariantList &params = {});
    shd::TestDatabase m_testDb;
};

// A failing QVERIFY here returns from this helper only; the test is marked failed while the caller
// goes on.
void TestHostileInput::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : params)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + u" — "_s + sql));
}

void TestHostileInput::initTestCase()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    const QStringList texts = storedTexts();
    // A null typed as a string, so it binds as a text null rather than an untyped one.
    const QVariant null{QMetaType(QMetaType::QString)};
    QVariantList values;
    for (const QString &t : texts)
        values << t;
    values << null;
    // The product the price lookup names; it has no spec, so it stays out of the spec searches
    // only by its fSpec.
    exec(u"insert into tproduct (fTypeCode, fCode, fName, fUnitsName) values ('01', 'SCREW', '螺丝', '个')"_s);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        exec(u"insert into tproduct (fTypeCode, fCode, fName, fSpec) values ('01', ?, ?, ?)"_s, {v, v, v});
        exec(u"insert into tcustomer (fAreaCode, fCode, fName) values ('01', ?, ?)"_s, {v, v});
        // fID 1000+i ties each note to its one line, so report rows can be traced back to their
        // text.
        const int id = 1000 + i;
        // Note numbers are unique: each stored text with its own ending.
        const QVariant no = v.isNull() ? v : QVariant(v.toString() + u'#' + QString::number(i));
        exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fseller, fShch, fddh, fMaker, fDate) "
             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-12-10')"_s,
             {id, no, v, v, v, v, v, v, v});
        exec(u"insert into tselloutsub (fID, FNAME, FSPEC, fQty, fUnitPrice, fMoney) values (?, '螺丝', ?, 1, 2, 2)"_s,
             {id, v});
        exec(u"insert into tsyslog (Log_Date, User_id, up_name) values ('2026-12-10 09:00:00', ?, 'x')"_s, {v});
        // Unit price 10+i, so the price a lookup returns tells which quote row it took.
        exec(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice) "
             "values (?, 'K', 'SCREW', '螺丝', '', '', '个', ?)"_s,
             {v, 10 + i});
    }
}

void TestHostileInput::cleanupTestCase()
{
    m_testDb.close();
}

QSet<qint64> TestHostileInput::keys(const QString &sql, const QVariantList &params, const QString &keyField)
{
    QSet<qint64> found;
    QSqlQuery q(m_testDb.db().connection());
    if (!q.prepare(sql)) {
        qWarning().noquote() << q.lastError().text() << sql;
        return {-1};
    }
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning().noquote() << q.lastError().text() << sql;
        return {-1};
    }
    // The key column's position in the service's own result.
    const int key = q.record().indexOf(keyField);
    while (q.next())
        found.insert(q.value(key).toLongLong());
    return found;
}

QSet<qint64> TestHostileInput::expected(const QString &sql, const QString &keyField, const Rule &rule)
{
    QSet<qint64> want;
    QSqlQuery q(m_testDb.db().connection());
    if (!q.exec(sql))
        return {-2};
    while (q.next()) {
        if (rule(q.record()))
            want.insert(q.record().value(keyField).toLongLong());
    }
    return want;
}

void TestHostileInput::queriesMatchTheirRule_data()
{
    QTest::addColumn<QString>("typed");
    for (const Typed &t : hostileInputs())
        QTest::newRow(t.name) << t.text;
}

void TestHostileInput::queriesMatchTheirRule()
{
    QFETCH(QString, typed);
    // The exact-match rules compare against the typed text trimmed: "  北京华联  " matches stored
    // "北京华联" and, after rtrim, "北京华联   ".
    const QString v = typed.trimmed();
    const auto val = [](const QSqlRecord &r, const char *f) { return r.value(QString::fromLatin1(f)); };
    struct Case
    {
        const char *box;
        QString sql;
        QVariantList params;
        QString key;
        QString table;
        Rule rule;
    };
    QList<Case> cases;

    // Product window 检索: blank boxes take no part; a box with '%' is a pattern, else exact
    // (codes as codes compare, names regardless of ASCII case).
    {
        // Third argument is the name box; the other boxes are left blank so they take no part.
        const auto s = shd::ProductQuery::lookupFilter(QString(), QString(), typed);
        cases.append({"product name box", s.sql, s.params, u"fID"_s, u"select * from tproduct"_s, [&](const QSqlRecord &r) {
                          const QVariant n = val(r, "fName");
                          if (v.isEmpty())
                              return true;
                          if (v.contains(u'%'))
                              return likeMatch(n.isNull() ? n : QVariant(rtrimBlanks(n.toString())), v);
                          return !n.isNull() && asciiUpper(rtrimBlanks(n.toString())) == asciiUpper(v);
                      }});
    }
    {
        const auto s = shd::ProductQuery::lookupFilter(QString(), typed, QString());
        cases.append({"product code box", s.sql, s.params, u"fID"_s, u"select * from tproduct"_s, [&](const QSqlRecord &r) {
                          const QVariant c = val(r, "fCode");
                          if (v.isEmpty())
                              return true;
                          if (v.contains(u'%'))
                              return likeMatch(c.isNull() ? c : QVariant(rtrimBlanks(c.toString())), v);
                          // Stored code trimmed on both sides and upper-cased, against
                          // TextRules::codeKey of the untrimmed text.
                          return !c.isNull() && asciiUpper(trimBlanks(c.toString())) == shd::TextRules::codeKey(typed);
                      }});
    }
    // 产品检索: the name box is "contained in"; the spec box takes the same text.
    {
        shd::ProductQuery::SearchCriteria c;
        c.name = typed;
        c.spec = typed;
        const auto s = shd::ProductQuery::search(c);
        cases.append({"product search", s.sql, s.params, u"fid"_s, u"select * from tproduct"_s, [&](const QSqlRecord &r) {
                          const QVariant spec = val(r, "fSpec");
                          // Rows without a type code are expected to be left out; a null spec
                          // counts as empty text.
                          return !val(r, "fTypeCode").isNull() && containsMatch(val(r, "fName"), typed)
                                 && containsMatch(spec.isNull() ? QVariant(QString()) : spec, typed);
                      }});
    }
    // Customer window 检索 and 客户检索: code and name "contained in".
    for (bool search : {false, true}) {
        // Both customer services take the same text in the code and name boxes and must keep to
        // the same rule.
        const auto s = search ? shd::CustomerQuery::search(QString(), typed, typed)
                              : shd::CustomerQuery::lookupFilter(QString(), typed, typed);
        cases.append({search ? "customer search" : "customer box", s.sql, s.params, u"fID"_s,
                      u"select * from tcustomer"_s, [&](const QSqlRecord &r) {
                          const auto trimmed = [](const QVariant &x) { return x.isNull() ? x : QVariant(rtrimBlanks(x.toString())); };
                          return !val(r, "fAreaCode").isNull() && containsMatch(trimmed(val(r, "fCode")), typed)
                                 && containsMatch(trimmed(val(r, "fName")), typed);
                      }});
    }
    // Note search: number and hand number are prefixes, the maker exact.
    {
        shd::DeliveryNoteQuery::Search s;
        s.number = typed;
        s.handNumber = typed;
        s.maker = typed;
        QVariantList params;
        const QString sql = shd::DeliveryNoteQuery::search(s, &params);
        cases.append({"note search", sql, params, u"fID"_s, u"select * from tsellout"_s, [&](const QSqlRecord &r) {
                          // A null hand number counts as empty text, so only an empty prefix
                          // matches it.
                          const QVariant hand = val(r, "fHandWorkNO");
                          return prefixMatch(val(r, "fNO"), typed)
                                 && prefixMatch(hand.isNull() ? QVariant(QString()) : hand, typed)
                                 && (v.isEmpty() || (!val(r, "fMaker").isNull() && rtrimBlanks(val(r, "fMaker").toString()) == v));
                      }});
    }
    // Note list: prefixes; an empty column reads "0" except the customer's.
    {
        shd::NoteListQuery::Filters f;
        f.customer = f.salesman = f.vehicle = f.orderNo = typed;
        f.from = QDate(2026, 12, 1);
        f.to = QDate(2026, 12, 31);
        const auto s = shd::NoteListQuery::list(f, QDate(2026, 12, 14));
        cases.append({"note list", s.sql, s.params, u"fID"_s, u"select * from tsellout"_s, [&](const QSqlRecord &r) {
                          const auto zero = [](const QVariant &x) { return x.isNull() ? QVariant(u"0"_s) : x; };
                          return prefixMatch(val(r, "fkhmc"), typed) && prefixMatch(zero(val(r, "fseller")), typed)
                                 && prefixMatch(zero(val(r, "fShch")), typed) && prefixMatch(zero(val(r, "fddh")), typed);
                      }});
    }
    // Reports: the detail takes the customer as a prefix, a statement the exact name.
    for (auto report : {shd::DeliveryReportQuery::Detail, shd::DeliveryReportQuery::Statement}) {
        shd::DeliveryReportQuery::Filters f;
        f.from = QDate(2026, 12, 1);
        f.to = QDate(2026, 12, 31);
        f.customer = typed;
        f.spec = typed;
        const auto q = shd::DeliveryReportQuery::build(report, f);
        // A refused statement adds no case; the assertions allow refusal only for a statement
        // whose typed customer trims to empty.
        if (!q.refusal.isEmpty()) {
            // Only a statement without a customer is refused, and with the rule's message.
            QVERIFY(report != shd::DeliveryReportQuery::Detail && v.isEmpty());
            QCOMPARE(q.refusal, shd::DeliveryReportQuery::missingCustomerMessage(report));
            continue;
        }
        const bool detail = report == shd::DeliveryReportQuery::Detail;
        cases.append({detail ? "detail report" : "statement", q.sql, q.params, u"sub_id"_s,
                      u"select s.id as sub_id, t.fkhmc, s.FSPEC from tselloutsub s join tsellout t on t.fID = s.fID"_s,
                      [&, detail](const QSqlRecord &r) {
                          const QVariant spec = val(r, "FSPEC");
                          // A null spec reads "0" for both reports.
                          const bool specOk = prefixMatch(spec.isNull() ? QVariant(u"0"_s) : spec, typed);
                          if (detail)
                              return prefixMatch(val(r, "fkhmc"), typed) && specOk;
                          // A statement wants the exact name, trimmed on the stored side against
                          // v.
                          return !val(r, "fkhmc").isNull() && rtrimBlanks(val(r, "fkhmc").toString()) == v && specOk;
                      }});
    }
    // The log: the operator's code as a prefix.
    {
        const auto s = shd::SysLogQuery::build(typed, QDate(2026, 12, 1), QDate(2026, 12, 31));
        cases.append({"log", s.sql, s.params, u"id1"_s, u"select * from tsyslog"_s,
                      [&](const QSqlRecord &r) { return prefixMatch(val(r, "User_id"), typed); }});
    }
    // Price quotes: every box "contained in".
    {
        shd::CustomerPriceBook::Search s;
        s.customerName = typed;
        QVariantList params;
        const QString sql = shd::CustomerPriceBook::search(s, &params);
        cases.append({"price quotes", sql, params, u"id"_s, u"select * from tproduct_customprice"_s, [&](const QSqlRecord &r) {
                          const auto trimmed = [](const QVariant &x) { return x.isNull() ? x : QVariant(rtrimBlanks(x.toString())); };
                          return containsMatch(trimmed(val(r, "fkhNAME")), typed);
                      }});
    }

    // Each service's keys must equal the rule's exactly; on a mismatch the message lists extra and
    // missing keys.
    for (const Case &c : std::as_const(cases)) {
        const QSet<qint64> got = keys(c.sql, c.params, c.key);
        QVERIFY2(!got.contains(-1), c.box);
        const QSet<qint64> want = expected(c.table, c.key, c.rule);
        QVERIFY2(!want.contains(-2), c.box);
        if (got != want) {
            QList<qint64> extra = (got - want).values(), missing = (want - got).values();
            QFAIL(qPrintable(u"%1: %2 rows found, %3 expected; extra %4, missing %5"_s.arg(QString::fromLatin1(c.box))
                                 .arg(got.size())
                                 .arg(want.size())
                                 .arg(QVariant::fromValue(extra).toStringList().join(u','), QVariant::fromValue(missing).toStringList().join(u','))));
        }
    }

    // The note editor's price lookup: exactly the customer's name, trimmed; the first quote.
    shd::CustomerPriceBook book(m_testDb.db());
    shd::DbError error;
    // The product tuple names SCREW with an empty spec and colour.
    const QVariant price = book.lookup(typed, {u"SCREW"_s, u"螺丝"_s, u""_s, u""_s, u"个"_s}, &error);
    QVERIFY2(!error.isValid(), qPrintable(error.description));
    // The rule-side answer: quote rows whose trimmed customer name equals v. The smallest id among
    // them is the first quote; none means a null price.
    const QSet<qint64> ids = expected(u"select * from tproduct_customprice order by id"_s, u"id"_s, [&](const QSqlRecord &r) {
        return !r.value(u"fkhNAME"_s).isNull() && rtrimBlanks(r.value(u"fkhNAME"_s).toString()) == v;
    });
    if (ids.isEmpty()) {
        QVERIFY(price.isNull());
    } else {
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"select funitprice from tproduct_customprice where id = %1"_s.arg(*std::min_element(ids.begin(), ids.end()))));
        QVERIFY(q.next());
        QCOMPARE(price.toDouble(), q.value(0).toDouble());
    }
}

void TestHostileInput::typedFieldsKeptOrRefused_data()
{
    queriesMatchTheirRule_data();
}

// Typed into the note editor's fields and saved through the note's rules: kept exactly as the
// field holds it, or refused at once with the field's caption, before anything is stored.
void TestHostileInput::typedFieldsKeptOrRefused()
{
    QFETCH(QString, typed);
    shd::Dataset master(&m_testDb.db()), detail(&m_testDb.db());
    // Opens on id -1 so the master starts empty before newBill().
    master.setSql(shd::DeliveryNoteQuery::noteById());
    master.setParams({-1});
    detail.setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
    shd::BillService svc(m_testDb.db(), &master, &detail);
    svc.setOperatorName(u"王五"_s);
    QVERIFY(master.open());
    QVERIFY(detail.open());
    QVERIFY(svc.newBill().accepted);
    QVERIFY(svc.fillCustomer(svc.customerByCode(u"北京"_s)));
    master.setParams({master.value(u"fID"_s)});
    QHash<QString, QVariant> given;
    bool refused = false;
    for (const QString &field : {u"fRemarks"_s, u"fShch"_s, u"fddh"_s}) {
        QString why;
        // A refusal must name the field's caption and contain 最多; an accepted value is kept to
        // check against the database after the save.
        if (master.setValue(field, typed, &why)) {
            given.insert(field, master.value(field));
        } else {
            refused = true;
            QVERIFY2(why.contains(master.displayLabel(field), Qt::CaseInsensitive) && why.contains(u"最多"_s), qPrintable(why));
        }
    }
    QVERIFY(svc.addLine().accepted);
    QVERIFY(detail.setValue(u"FNAME"_s, u"螺丝"_s));
    QString why;
    if (detail.setValue(u"FSPEC"_s, typed, &why)) {
        given.insert(u"FSPEC"_s, detail.value(u"FSPEC"_s));
    } else {
        refused = true;
        QVERIFY2(why.contains(detail.displayLabel(u"FSPEC"_s), Qt::CaseInsensitive), qPrintable(why));
    }
    QVERIFY(detail.setValue(u"fQty"_s, 2));
    QVERIFY(detail.setValue(u"fUnitPrice"_s, 3));
    QVERIFY(detail.post());
    // Only the page of text is too long for these fields.
    QCOMPARE(refused, characters(typed) > 50);
    // What the fields hold is what was typed (the editor's fields keep blanks and quotes).
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        QCOMPARE(it.value().toString(), typed);
    // Every accepted value must reach the database exactly as the field held it.
    const shd::RuleVerdict v = svc.save();
    QVERIFY2(v.accepted, qPrintable(v.message));
    const qint64 id = svc.savedNoteId();
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select t.fRemarks, t.fShch, t.fddh, s.FSPEC from tsellout t join tselloutsub s on s.fID = t.fID "
                   "where t.fID = %1"_s.arg(id)));
    QVERIFY(q.next());
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        QCOMPARE(q.record().value(it.key()).toString(), it.value().toString());
}

void TestHostileInput::importKeepsOrRefuses_data()
{
    queriesMatchTheirRule_data();
}

// An imported customer's name: stored as the import's rule keeps it (trimmed), or the whole
// file refused with the line and the column's caption.
void TestHostileInput::importKeepsOrRefuses()
{
    QFETCH(QString, typed);
    // A static counter gives each data row its own customer code, since all rows share one
    // database.
    static int serial = 0;
    const QString code = u"IMP%1"_s.arg(++serial);
    QString quoted = typed;
    // CSV quoting: embedded double quotes are doubled inside the quoted field.
    quoted.replace(u'"', u"\"\""_s);
    const QByteArray csv = (u"客户编号,客户名称\n%1,\"%2\"\n"_s.arg(code, quoted)).toUtf8();
    shd::MasterDataImport import(m_testDb.db(), shd::MasterDataImport::Customers);
    const shd::MasterDataImport::Report r = import.run(csv);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.prepare(u"select fName from tcustomer where fCode = ?"_s));
    q.addBindValue(code);
    QVERIFY(q.exec());
    if (typed.trimmed().isEmpty() || characters(typed) > 50) {
        QVERIFY2(!r.ok(), "an empty or too long name must be refused");
        QVERIFY(r.error.isEmpty());
        QVERIFY2(r.problemText().contains(u"客户名称"_s) && r.problemText().contains(u"第 2 行"_s), qPrintable(r.problemText()));
        QVERIFY(!q.next());
    } else {
        QVERIFY2(r.ok(), qPrintable(r.problemText() + r.error));
        QVERIFY(q.next());
        // Kept names are stored trimmed.
        QCOMPARE(q.value(0).toString(), typed.trimmed());
    }
}

void TestHostileInput::numbersOutOfRangeRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept"); // empty: refused with the field's caption
    QTest::newRow("quantity beyond its digits") << u"fQty"_s << u"123456789012"_s << QString();
    QTest::newRow("quantity 1e20") << u"fQty"_s << u"1e20"_s << QString();
    QTest::newRow("negative beyond its digits") << u"fQty"_s << u"-99999999999"_s << QString();
    QTest::newRow("not a number") << u"fQty"_s << u"abc"_s << QString();
    QTest::newRow("NaN") << u"fQty"_s << u"nan"_s << QString();
    QTest::newRow("infinity") << u"fUnitPrice"_s << u"inf"_s << QString();
    QTest::newRow("SQL in a number") << u"fUnitPrice"_s << u"1; delete from tsellout"_s << QString();
    // A decimal column keeps its places: a fifth place rounds, in the cell the clerk sees.
    QTest::newRow("price with five places") << u"fUnitPrice"_s << u"1.23456"_s << u"1.2346"_s;
    QTest::newRow("price with four places") << u"fUnitPrice"_s << u"1.2345"_s << u"1.2345"_s;
    QTest::newRow("largest quantity") << u"fQty"_s << u"99999999.99"_s << u"99999999.99"_s;
    // A floating column (the freight): no engine keeps "nan" or "inf" as typed.
    QTest::newRow("freight nan") << u"fwlfy"_s << u"nan"_s << QString();
    QTest::newRow("freight inf") << u"fwlfy"_s << u"-inf"_s << QString();
    QTest::newRow("freight") << u"fwlfy"_s << u"12.5"_s << u"12.5"_s;
}

void TestHostileInput::numbersOutOfRangeRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    shd::Dataset lines(&m_testDb.db());
    // The freight lives on the note table, the other fields on the line table; fID = -1 opens an
    // empty set to append to.
    lines.setSql(field == u"fwlfy"_s ? u"select * from tsellout where fID = -1"_s
                                     : u"select * from tselloutsub where fID = -1"_s);
    QVERIFY(lines.open());
    QVERIFY(lines.append());
    QString why;
    QCOMPARE(lines.setValue(field, typed, &why), !kept.isEmpty());
    if (!kept.isEmpty()) {
        // Compared at four places: 1.23456 is held so that it reads 1.2346.
        QCOMPARE(QString::number(lines.value(field).toDouble(), 'f', 4).toDouble(), kept.toDouble());
    } else {
        QVERIFY2(why.contains(lines.displayLabel(field), Qt::CaseInsensitive), qPrintable(why));
        // A refused value leaves the field null or zero.
        QVERIFY(lines.value(field).isNull() || lines.value(field).toDouble() == 0);
    }
    // Drops the appended row, so nothing is written.
    lines.cancel();
}

QTEST_GUILESS_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
