/*
 * Checks that product, customer, operator, region and type codes are looked up and checked for
 * duplicates trimmed and with ASCII letters compared in either case. initTestCase creates one
 * database for the whole class and stores a row per table whose code has blanks or another letter
 * case. lookups picks the service or rules class by the lookup name in each data row and records
 * whether the typed code matched; for the duplicate checks a match means the code is refused.
 * lookupsUseTheCodeIndex asks the engine's planner for the plan of the SqlDialect::codeEquals
 * condition and expects an index named with "_fcode_key".
 */
#include "admin/operatoradmin.h"
#include "admin/operatorservice.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "data/textrules.h"
#include "delivery/billservice.h"
#include "masterdata/codetreerules.h"
#include "masterdata/customerrules.h"
#include "masterdata/productrules.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::SqlDialect;

// Codes compare trimmed and without regard to ASCII letter case in every lookup and duplicate
// check: products, customers, operators, regions and types, on both engines.
class TestCodeLookups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lookups_data();
    void lookups();
    void lookupsUseTheCodeIndex_data();
    void lookupsUseTheCodeIndex();

private:
    shd::TestDatabase m_testDb;
};

void TestCodeLookups::initTestCase()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // Stored codes as old data may hold them: blanks around, lower case.
    for (const QString &sql : {
             u"insert into tproduct (fCode, fName, fUnitsName, fTypeID, fTypeCode, fStatus) values (' Q01 ', '螺丝', '个', 1, '001', -1)"_s,
             u"insert into tcustomer (fCode, fName) values (' C004 ', '华联')"_s,
             u"insert into tcustomer (fCode, fName) values ('Äx1', '苹果')"_s,
             u"insert into tArea (fParentID, fParentCode, fCode, fName) values (1, '001', 'a01', '华南')"_s,
             u"insert into tProductType (fParentID, fParentCode, fCode, fName) values (1, '001', 'T01 ', '五金')"_s,
             u"insert into tuser (fcode, fname, fpwd) values ('OpA', '王', '')"_s,
         })
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

void TestCodeLookups::cleanupTestCase()
{
    m_testDb.close();
}

void TestCodeLookups::lookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("typed");
    // For the plain lookups, true means a record was found.
    QTest::addColumn<bool>("found"); // a duplicate check: refused as a duplicate
    QTest::newRow("note line: product in lower case") << u"product"_s << u"q01"_s << true;
    QTest::newRow("note line: product with blanks") << u"product"_s << u"  Q01 "_s << true;
    QTest::newRow("note line: a longer code is another") << u"product"_s << u"Q011"_s << false;
    QTest::newRow("note header: customer stored with blanks") << u"customer"_s << u"c004"_s << true;
    // Only ASCII letters fold: the stored Ä and the typed ä differ, so nothing is found.
    QTest::newRow("letters beyond ASCII keep their case") << u"customer"_s << u"äx1"_s << false;
    // Ä matches as stored, X matches x by ASCII folding, and the trailing blank is trimmed, so "
    // Äx1 " is found.
    QTest::newRow("letters beyond ASCII as stored, ASCII in any case") << u"customer"_s << u"ÄX1 "_s << true;
    QTest::newRow("sign-in: operator code") << u"operator"_s << u" opa "_s << true;
    QTest::newRow("customer: region by code") << u"region"_s << u"A01"_s << true;
    QTest::newRow("product window: look-alike code") << u"productDuplicate"_s << u" q01"_s << true;
    QTest::newRow("product window: new code") << u"productDuplicate"_s << u"Q02"_s << false;
    QTest::newRow("customer window: look-alike code") << u"customerDuplicate"_s << u"c004 "_s << true;
    QTest::newRow("region window: look-alike code") << u"regionDuplicate"_s << u"A01"_s << true;
    QTest::newRow("type window: look-alike code") << u"typeDuplicate"_s << u"t01"_s << true;
    QTest::newRow("operator window: look-alike code") << u"operatorDuplicate"_s << u"opa"_s << true;
}

void TestCodeLookups::lookups()
{
    QFETCH(QString, lookup);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    shd::Database &db = m_testDb.db();
    bool got = false;
    if (lookup == u"product"_s || lookup == u"customer"_s) {
        // BillService is built over two empty datasets; only its by-code lookups are used here.
        shd::Dataset master(&db), detail(&db);
        shd::BillService svc(db, &master, &detail);
        // An empty hash means no record matched the typed code.
        const QVariantHash row = lookup == u"product"_s ? svc.productByCode(typed) : svc.customerByCode(typed);
        got = !row.isEmpty();
        // The stored code, e.g. " Q01 ", must still be the same code as the typed "q01" under
        // TextRules::sameCode.
        if (got) // the record as stored is what fills the note
            QVERIFY(shd::TextRules::sameCode(row.value(u"fcode"_s).toString(), typed));
    } else if (lookup == u"operator"_s) {
        got = shd::OperatorService(&db).findByCode(typed).has_value();
    } else if (lookup == u"region"_s) {
        got = !shd::CustomerRules(db).areaIdOf(typed).isNull();
    } else if (lookup == u"productDuplicate"_s) {
        // Called with a null QVariant as its second argument; a refusal carries the duplicate
        // message checked below.
        const shd::RuleVerdict v = shd::ProductRules(db).checkCode(typed, QVariant());
        got = !v.accepted;
        if (got)
            QCOMPARE(v.message, u"产品编码重复，请重新输入"_s);
    } else if (lookup == u"customerDuplicate"_s) {
        const shd::RuleVerdict v = shd::CustomerRules(db).checkCode(typed, QVariant());
        got = !v.accepted;
        if (got)
            QCOMPARE(v.message, u"供应商编码重复，请重新输入"_s);
    } else if (lookup == u"regionDuplicate"_s) {
        got = !shd::CodeTreeRules(db, shd::CodeTreeRules::areas()).isUnique(typed);
    } else if (lookup == u"typeDuplicate"_s) {
        got = !shd::CodeTreeRules(db, shd::CodeTreeRules::productTypes()).isUnique(typed);
    } else if (lookup == u"operatorDuplicate"_s) {
        // checkCode returns a non-empty message when the code is taken, which counts as found
        // here.
        got = !shd::OperatorAdmin(&db).checkCode(0, typed).isEmpty();
    } else {
        QFAIL("unknown lookup");
    }
    QCOMPARE(got, found);
}

void TestCodeLookups::lookupsUseTheCodeIndex_data()
{
    QTest::addColumn<QString>("table");
    for (const char *t : {"tproduct", "tcustomer", "tArea", "tProductType", "tuser"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

// The code lookups stay off a full scan of the table.
void TestCodeLookups::lookupsUseTheCodeIndex()
{
    QFETCH(QString, table);
    // tuser names its code column in lower case; the other tables use fCode.
    const QString column = table == u"tuser"_s ? u"fcode"_s : u"fCode"_s;
    QSqlQuery q(m_testDb.db().connection());
    const bool server = SqlDialect::engine() == SqlDialect::PostgreSQL;
    if (server) {
        // A server plans a tiny table as a scan whatever its indexes: ask for the index's plan.
        QVERIFY(q.exec(u"set enable_seqscan = off"_s));
        // The condition from codeEquals holds a single ? placeholder; on the server it is replaced
        // by the quoted literal 'Q01' and the statement is run as plain text.
        QVERIFY(q.exec(u"explain select * from %1 where %2"_s.arg(table, SqlDialect::codeEquals(column))
                           .replace(u"?"_s, u"'Q01'"_s)));
    } else {
        QVERIFY(q.prepare(u"explain query plan select * from %1 where %2"_s.arg(table, SqlDialect::codeEquals(column))));
        q.addBindValue(u"Q01"_s);
        QVERIFY(q.exec());
    }
    QString plan;
    while (q.next())
        plan += q.value(server ? 0 : 3).toString() + u'\n';
    if (server)
        QSqlQuery(m_testDb.db().connection()).exec(u"set enable_seqscan = on"_s);
    // The plan must name the code index, whose name contains "_fcode_key", on either engine.
    QVERIFY2(plan.contains(u"_fcode_key"_s, Qt::CaseInsensitive), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestCodeLookups)
#include "tst_codelookups.moc"
