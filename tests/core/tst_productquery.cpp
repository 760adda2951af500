/*
 * Checks the SQL statements ProductQuery builds for the product list, the lookup filter, the
 * search and the part picker, by applying each to a Dataset, opening it and comparing the fCode
 * values returned. init seeds seven products chosen to probe edge cases: a sub-type code, a type
 * code with trailing blanks, a null name, a null type code, a quote and a percent sign. The
 * selection test checks how a chosen row is copied into the Session singleton. The index test
 * reads query plans so the list windows' count and first-page statements stay served by an index.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "masterdata/productquery.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::ProductQuery;

class TestProductQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void productList_data();
    void productList();
    void lookupFilter_data();
    void lookupFilter();
    void search_data();
    void search();
    void selection();
    void listsSeekByIndex_data();
    void listsSeekByIndex();

private:
    void product(const QString &code, const QVariant &typeCode, const QVariant &name, const QVariant &spec = {},
                 const QVariant &color = {}, const QVariant &barcode = {});
    QStringList codes(const ProductQuery::Statement &st, bool sorted);

    shd::TestDatabase m_testDb;
};

// A01101 has the sub-type A01-01, and A02001's type code is stored as "A02  ". N1 has no name, T1
// has no type code, and Q'1 and P%1 put a quote and a percent sign in codes and names.
void TestProductQuery::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    product(u"A01001"_s, u"A01"_s, u"螺丝"_s, u"M4"_s, u"银"_s, u"6901234567892"_s);
    product(u"A01101"_s, u"A01-01"_s, u"螺母"_s);
    product(u"A02001"_s, u"A02  "_s, u"电线"_s, u"2.5平方"_s, u"红"_s);
    product(u"N1"_s, u"A01"_s, QVariant());              // no name
    product(u"T1"_s, QVariant(), u"螺丝钉"_s);            // no type code
    product(u"Q'1"_s, u"A02"_s, u"O'Brien 扳手"_s);
    product(u"P%1"_s, u"A02"_s, u"100%纯铜"_s);
}

void TestProductQuery::cleanup()
{
    m_testDb.close();
}

void TestProductQuery::product(const QString &code, const QVariant &typeCode, const QVariant &name,
                               const QVariant &spec, const QVariant &color, const QVariant &barcode)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fSpec, fColor, fbarcode, fUnitsName)"
              " values (1, ?, ?, ?, ?, ?, ?, '个')"_s);
    for (const QVariant &v : {typeCode, QVariant(code), name, spec, color, barcode})
        q.addBindValue(v);
    QVERIFY(q.exec());
}

// Returns the fCode of every row, sorted when the statement's order isn't what's being tested. If
// the dataset fails to open, it returns the single entry "<error>" so the comparison fails
// visibly.
QStringList TestProductQuery::codes(const ProductQuery::Statement &st, bool sorted)
{
    Dataset ds(&m_testDb.db());
    st.applyTo(ds);
    if (!ds.open()) {
        qWarning() << ds.lastError().description;
        return {u"<error>"_s};
    }
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out.append(ds.value(i, u"fCode"_s).toString());
    if (sorted)
        out.sort();
    return out;
}

void TestProductQuery::productList_data()
{
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QStringList>("expected");
    // Matching is by prefix, so A01 takes in A01-01 and also the nameless N1.
    QTest::newRow("type and its sub-types") << u"A01"_s << QStringList{u"A01001"_s, u"A01101"_s, u"N1"_s};
    QTest::newRow("sub-type only") << u"A01-01"_s << QStringList{u"A01101"_s};
    // The stored "A02  " still matches "A02".
    QTest::newRow("stored type code with trailing blanks") << u"A02"_s << QStringList{u"A02001"_s, u"P%1"_s, u"Q'1"_s};
    // An empty type code lists every product with a type code, so only T1 is left out.
    QTest::newRow("empty: all with a type code")
        << u""_s << QStringList{u"A01001"_s, u"A01101"_s, u"A02001"_s, u"N1"_s, u"P%1"_s, u"Q'1"_s};
}

void TestProductQuery::productList()
{
    QFETCH(QString, typeCode);
    QFETCH(QStringList, expected);
    const ProductQuery::Statement st = ProductQuery::productList(typeCode);
    QCOMPARE(codes(st, true), expected);
    Dataset ds(&m_testDb.db());
    st.applyTo(ds);
    QVERIFY(ds.open());
    QVERIFY(!ds.isReadOnly()); // the product window edits this list
}

void TestProductQuery::lookupFilter_data()
{
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // With all criteria blank nothing is filtered, so T1 and N1 appear here as well.
    const QStringList all = {u"A01001"_s, u"A01101"_s, u"A02001"_s, u"N1"_s, u"P%1"_s, u"Q'1"_s, u"T1"_s};
    QTest::newRow("all blank: every product") << u""_s << u""_s << u""_s << all;
    QTest::newRow("blanks only: every product") << u"  "_s << u" "_s << u"   "_s << all;
    QTest::newRow("type prefix") << u"A01"_s << u""_s << u""_s << QStringList{u"A01001"_s, u"A01101"_s, u"N1"_s};
    // Without % the code must match whole, ignoring case and surrounding blanks.
    QTest::newRow("exact code, any case") << u""_s << u" a01001 "_s << u""_s << QStringList{u"A01001"_s};
    QTest::newRow("code without % is no prefix") << u""_s << u"A01"_s << u""_s << QStringList{};
    QTest::newRow("code with % is a pattern") << u""_s << u"A01%"_s << u""_s << QStringList{u"A01001"_s, u"A01101"_s};
    QTest::newRow("exact Chinese name") << u""_s << u""_s << u"螺丝"_s << QStringList{u"A01001"_s};
    QTest::newRow("name pattern") << u""_s << u""_s << u"螺%"_s << QStringList{u"A01001"_s, u"A01101"_s, u"T1"_s};
    // T1's name matches "螺%" but it has no type code, so the type prefix drops it.
    QTest::newRow("type and name together") << u"A01"_s << u""_s << u"螺%"_s << QStringList{u"A01001"_s, u"A01101"_s};
    QTest::newRow("a quote is part of the code") << u""_s << u"Q'1"_s << u""_s << QStringList{u"Q'1"_s};
    QTest::newRow("a quote cannot widen the statement") << u""_s << u"x' or '1'='1"_s << u""_s << QStringList{};
}

void TestProductQuery::lookupFilter()
{
    QFETCH(QString, typeCode);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QCOMPARE(codes(ProductQuery::lookupFilter(typeCode, code, name), true), expected);
}

void TestProductQuery::search_data()
{
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QStringList>("expected"); // in the statement's order

    // Blank criteria still leave out N1 (no name) and T1 (no type code), and rows come back in the
    // statement's own order.
    const QStringList named = {u"A01001"_s, u"A01101"_s, u"A02001"_s, u"P%1"_s, u"Q'1"_s};
    QTest::newRow("blank: all but no name or no type") << u""_s << u""_s << u""_s << u""_s << u""_s << named;
    QTest::newRow("name contained") << u""_s << u"螺"_s << u""_s << u""_s << u""_s << QStringList{u"A01001"_s, u"A01101"_s};
    // The type code is trimmed and matched as a prefix, which excludes N1 only because it has no
    // name.
    QTest::newRow("type prefix") << u" A01 "_s << u""_s << u""_s << u""_s << u""_s << QStringList{u"A01001"_s, u"A01101"_s};
    QTest::newRow("spec, colour, barcode contained")
        << u""_s << u""_s << u"M4"_s << u"银"_s << u"4567"_s << QStringList{u"A01001"_s};
    // Name matching is "contains", so a lone quote finds the one name holding one.
    QTest::newRow("a quote in the name") << u""_s << u"'"_s << u""_s << u""_s << u""_s << QStringList{u"Q'1"_s};
    QTest::newRow("% alone matches every name") << u""_s << u"%"_s << u""_s << u""_s << u""_s << named;
    QTest::newRow("% inside a name is a wildcard") << u""_s << u"100%铜"_s << u""_s << u""_s << u""_s << QStringList{u"P%1"_s};
    QTest::newRow("trimmed Chinese input") << u""_s << u"  扳手 "_s << u""_s << u""_s << u""_s << QStringList{u"Q'1"_s};
    // Only A02001 has the colour 红; rows whose colour is null are not matched.
    QTest::newRow("null colour does not match a colour") << u""_s << u""_s << u""_s << u"红"_s << u""_s << QStringList{u"A02001"_s};
}

void TestProductQuery::search()
{
    QFETCH(QString, typeCode);
    QFETCH(QString, name);
    QFETCH(QString, spec);
    QFETCH(QString, color);
    QFETCH(QString, barcode);
    QFETCH(QStringList, expected);
    ProductQuery::SearchCriteria c;
    c.typeCode = typeCode;
    c.name = name;
    c.spec = spec;
    c.color = color;
    c.barcode = barcode;
    QCOMPARE(codes(ProductQuery::search(c), false), expected);
}

// resetSelection zeroes selectedId. takeSelection copies the current row's fid into selectedId and
// its text form into selectedIdText, and joins name and spec with a space into
// selectedProductName.
void TestProductQuery::selection()
{
    shd::Session &s = shd::Session::instance();
    s.selectedId = 99;
    ProductQuery::resetSelection();
    QCOMPARE(s.selectedId, 0);

    Dataset ds(&m_testDb.db());
    ProductQuery::SearchCriteria c;
    c.name = u"螺丝"_s;
    // "螺丝" also occurs in T1's "螺丝钉", but T1 has no type code, so A01001 is the only row.
    ProductQuery::search(c).applyTo(ds);
    QVERIFY(ds.open());
    QVERIFY(ProductQuery::takeSelection(ds));
    QCOMPARE(s.selectedId, ds.value(u"fid"_s).toLongLong());
    QCOMPARE(s.selectedIdText, QString::number(s.selectedId));
    QCOMPARE(s.selectedProductName, u"螺丝 M4"_s);

    // No rows: nothing chosen, the earlier choice is left as it is.
    c.name = u"不存在"_s;
    ProductQuery::search(c).applyTo(ds);
    QVERIFY(ds.open());
    const qint64 before = s.selectedId;
    QVERIFY(!ProductQuery::takeSelection(ds));
    QCOMPARE(s.selectedId, before);
}

QTEST_GUILESS_MAIN(TestProductQuery)
#include "tst_productquery.moc"

void TestProductQuery::listsSeekByIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("onServerToo");
    // As the list windows run them: the count over the statement, a page in the list's order.
    QTest::newRow("count of a type's products")
        << u"select count(*) from ("_s + ProductQuery::productList(u"A01"_s).sql + u") q"_s
        << u"ix_tproduct_ftypecode_nocase"_s << false;
    QTest::newRow("count in the lookup by type")
        << u"select count(*) from ("_s + ProductQuery::lookupFilter(u"A01"_s, {}, {}).sql + u") q"_s
        << u"ix_tproduct_ftypecode_nocase"_s << false;
    // The first page is ordered by fCode then fID with limit 40, so ix_tproduct_fcode_order can
    // deliver the rows already in order.
    QTest::newRow("part picker's first page")
        << u"select * from ("_s + ProductQuery::partsSql() + u") q order by fCode asc nulls first, fID asc nulls first limit 40"_s
        << u"ix_tproduct_fcode_order"_s << true;
}

void TestProductQuery::listsSeekByIndex()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QFETCH(bool, onServerToo);
    if (shd::TestDatabase::onServer() && !onServerToo)
        QSKIP("the server matches the type code with ilike, which a plain index does not serve");
    QString plan;
    // usesIndex fills plan with the query plan, which is printed if the index is not used.
    QVERIFY2(m_testDb.usesIndex(sql, index, &plan), qPrintable(plan));
    // "TEMP B-TREE" in an SQLite plan marks an extra sort step, which the index is meant to make
    // unnecessary.
    QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
}
