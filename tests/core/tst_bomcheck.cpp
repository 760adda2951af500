/*
 * Tests BomPartCheck, which decides whether a product may be added as a part to a product's bill
 * of materials, and the copying and saving of those bill lines. init builds a fresh test database
 * before each test function, adds the fifteen products and the tBOM rows drawn in the class
 * comment, and records each product's id by code in m_id. Every test then works on product P,
 * whose only stored line is L1. openLines opens P's lines as a cached Dataset whose fPartID
 * validator asks the same check, so appended, copied or removed lines stay in memory until
 * ProductRules::saveBom writes them.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "masterdata/bompartcheck.h"
#include "masterdata/productquery.h"
#include "masterdata/productrules.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::BomPartCheck;
using shd::Dataset;
using shd::RuleVerdict;

// Products and their lines (parent: parts):
//   G: GP     GP: PAR     PAR: P     D: X, E     E: P        (P has the parents PAR and E)
//   P: L1     L1: K       M: N       N: M (already a cycle)  S1: X, K     S2: X, L1, K
//   S3: X, G, K           S4: P
class TestBomCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void partCheck_data();
    void partCheck();
    void cachedLinesCount();
    void copy_data();
    void copy();
    void failedBomSaveKeepsTheCache();

private:
    // Inserts one tBOM row given the two product codes; a code missing from m_id would bind id 0.
    void line(const QString &parent, const QString &part, double qty = 1);
    // Opens the bill lines of productId with cached updates and the part validator attached;
    // returns nullptr when the open fails, so callers stop on QVERIFY(lines).
    std::unique_ptr<Dataset> openLines(qint64 productId, const BomPartCheck &check);

    shd::TestDatabase m_testDb;
    // Product code to id, filled by init; cleared there because each test function gets a new
    // database with new ids.
    QHash<QString, qint64> m_id;
};

void TestBomCheck::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_id.clear();
    const QStringList codes = {u"G"_s, u"GP"_s, u"PAR"_s, u"P"_s, u"D"_s, u"E"_s, u"X"_s, u"L1"_s, u"K"_s,
                               u"M"_s, u"N"_s, u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s};
    for (const QString &c : codes)
        m_id.insert(c, m_testDb.addProduct(c));
    line(u"G"_s, u"GP"_s);
    line(u"GP"_s, u"PAR"_s);
    line(u"PAR"_s, u"P"_s);
    line(u"D"_s, u"X"_s);
    line(u"D"_s, u"E"_s);
    line(u"E"_s, u"P"_s);
    line(u"P"_s, u"L1"_s);
    line(u"L1"_s, u"K"_s);
    line(u"M"_s, u"N"_s);
    // M and N are parts of each other, and the "bill of a cycle elsewhere" row in partCheck still
    // expects a result of 0 when M is checked against P.
    line(u"N"_s, u"M"_s);
    // These quantities are checked by copy() after S1's lines are copied into P.
    line(u"S1"_s, u"X"_s, 2.5);
    line(u"S1"_s, u"K"_s, 3);
    line(u"S2"_s, u"X"_s);
    line(u"S2"_s, u"L1"_s);
    line(u"S2"_s, u"K"_s);
    line(u"S3"_s, u"X"_s);
    line(u"S3"_s, u"G"_s);
    line(u"S3"_s, u"K"_s);
    // S4's only line is P itself, so copying S4 into P is refused at its first line and adds
    // nothing.
    line(u"S4"_s, u"P"_s);
}

void TestBomCheck::cleanup()
{
    m_testDb.close();
}

void TestBomCheck::line(const QString &parent, const QString &part, double qty)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tBOM (fParentID, fPartID, fQty) values (?, ?, ?)"_s);
    q.addBindValue(m_id.value(parent));
    q.addBindValue(m_id.value(part));
    q.addBindValue(qty);
    QVERIFY(q.exec());
}

std::unique_ptr<Dataset> TestBomCheck::openLines(qint64 productId, const BomPartCheck &check)
{
    auto ds = std::make_unique<Dataset>(&m_testDb.db());
    ds->setSql(shd::ProductQuery::bomLinesSql());
    ds->setParam(u"fID"_s, productId);
    // With cached updates, append, edit, remove and copy change only the dataset; tBOM changes
    // only when saveBom writes the pending rows.
    ds->setCachedUpdates(true);
    // The validator is given the dataset itself, so it judges a new part against the lines in
    // memory; the lambda supplies the parent id whenever the validator runs.
    ds->setValidator(u"fPartID"_s, check.partValidator(*ds, [productId] { return productId; }));
    if (!ds->open())
        return nullptr;
    return ds;
}

void TestBomCheck::partCheck_data()
{
    QTest::addColumn<QString>("part");
    // As the rows show: 0 means the part is accepted, 1 means it is already a line, and 2 means it
    // is a parent of the product or the product itself.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const QString parent = u"选择的子件是当前产品的父类！"_s;
    QTest::newRow("free part") << u"X"_s << 0 << QString();
    // K sits below P (P: L1: K) but is accepted: only products above P, and lines already present,
    // are refused.
    QTest::newRow("part of a line's own bill") << u"K"_s << 0 << QString();
    QTest::newRow("already a line") << u"L1"_s << 1 << u"当前子件已经存在！"_s;
    QTest::newRow("direct parent") << u"PAR"_s << 2 << parent;
    // G reaches P through GP and PAR, three levels up.
    QTest::newRow("three levels up") << u"G"_s << 2 << parent;
    // D's first line X does not lead to P; its second line E does, so D counts as a parent.
    QTest::newRow("bill reaching the product through its second line") << u"D"_s << 2 << parent;
    QTest::newRow("bill of a cycle elsewhere") << u"M"_s << 0 << QString();
    QTest::newRow("the product itself") << u"P"_s << 2 << u"不能与父件相同！"_s;
}

void TestBomCheck::partCheck()
{
    QFETCH(QString, part);
    QFETCH(int, result);
    QFETCH(QString, message);

    const BomPartCheck check(m_testDb.db());
    const qint64 p = m_id.value(u"P"_s);
    // The database path: check() takes both ids and returns the numeric result.
    QCOMPARE(check.check(p, m_id.value(part)), result);

    // The window's path: the lines it holds, here as stored.
    auto lines = openLines(p, check);
    QVERIFY(lines);
    // The window path: lineParts collects the part ids held by the dataset, here only L1, and
    // checkPart returns a verdict with a message.
    const RuleVerdict v = check.checkPart(p, m_id.value(part), BomPartCheck::lineParts(*lines));
    QCOMPARE(v.message, message);
    // A verdict is accepted exactly when it carries no message; every refusal is shown as an error
    // box.
    QCOMPARE(v.accepted, message.isEmpty());
    if (!v.accepted)
        QCOMPARE(v.box, RuleVerdict::Error);
}

void TestBomCheck::cachedLinesCount()
{
    const BomPartCheck check(m_testDb.db());
    const qint64 p = m_id.value(u"P"_s);
    auto lines = openLines(p, check);
    QVERIFY(lines);
    QCOMPARE(lines->recordCount(), 1);

    // An unwritten line with X: a second X is refused although tBOM has none.
    QVERIFY(lines->append());
    QVERIFY(lines->setValue(u"fPartID"_s, m_id.value(u"X"_s)));
    // The posted X line lives only in the cache; tBOM still holds P's single L1 row.
    QVERIFY(lines->post());
    QVERIFY(lines->append());
    QString shown;
    // The refused value is not written: the message comes back through shown and fPartID stays
    // null on the appended row.
    QVERIFY(!lines->setValue(u"fPartID"_s, m_id.value(u"X"_s), &shown));
    QCOMPARE(shown, u"当前子件已经存在！"_s);
    QVERIFY(lines->isNull(u"fPartID"_s));
    // Discards the half-filled appended row so that the L1 row can be located next.
    lines->cancel();

    // Re-choosing a line's own part is no duplicate of itself.
    QVERIFY(lines->locate(u"fPartID"_s, m_id.value(u"L1"_s)));
    QVERIFY(lines->edit());
    QVERIFY(lines->setValue(u"fPartID"_s, m_id.value(u"L1"_s)));
    QVERIFY(lines->post());

    // The stored L1 line removed from the cache: L1 may be chosen again.
    QVERIFY(lines->remove());
    QVERIFY(lines->append());
    QVERIFY(lines->setValue(u"fPartID"_s, m_id.value(u"L1"_s)));
}

void TestBomCheck::copy_data()
{
    QTest::addColumn<QString>("source");
    // The part codes the copy should have appended, in order, before it stopped.
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("message");

    QTest::newRow("all lines new") << u"S1"_s << QStringList{u"X"_s, u"K"_s} << QString();
    // X is appended, then L1 is refused because P already has it; K, which follows it in S2, is
    // never reached.
    QTest::newRow("a line already there ends the copy")
        << u"S2"_s << QStringList{u"X"_s} << u"当前子件已经存在！"_s;
    // X is appended, then G is refused as a parent of P (G: GP: PAR: P); K is not copied.
    QTest::newRow("a parent of the product ends the copy")
        << u"S3"_s << QStringList{u"X"_s} << u"选择的子件是当前产品的父类！"_s;
    QTest::newRow("the product itself ends the copy") << u"S4"_s << QStringList{} << u"不能与父件相同！"_s;
}

void TestBomCheck::copy()
{
    QFETCH(QString, source);
    QFETCH(QStringList, added);
    QFETCH(QString, message);

    const BomPartCheck check(m_testDb.db());
    const qint64 p = m_id.value(u"P"_s);
    auto lines = openLines(p, check);
    QVERIFY(lines);

    // copyInto appends the source's lines one by one through the same checks, stops at the first
    // refusal, and reports how many it added and the refusing verdict in stop.
    const BomPartCheck::CopyResult r = check.copyInto(*lines, p, m_id.value(source));
    QCOMPARE(r.added, int(added.size()));
    QCOMPARE(r.stop.message, message);
    // Even when the copy stops part-way, no row is left in append or edit state.
    QCOMPARE(lines->state(), Dataset::Browse);

    QStringList expected = {u"L1"_s};
    expected += added;
    QStringList parts;
    for (int i = 0; i < lines->recordCount(); ++i)
        parts.append(m_id.key(lines->value(i, u"fPartID"_s).toLongLong()));
    QCOMPARE(parts, expected);
    if (source == u"S1"_s) {
        // Row 1 is the copied X and row 2 the copied K; their quantities come from S1's lines, 2.5
        // and 3.
        QCOMPARE(lines->value(1, u"fQty"_s).toDouble(), 2.5);
        QCOMPARE(lines->value(2, u"fQty"_s).toDouble(), 3.0);
    }

    // Cached until the BOM save.
    QSqlQuery q(m_testDb.db().connection());
    // Before saveBom, tBOM still has only P's L1 row, whatever was copied.
    QVERIFY(q.exec(u"select count(*) from tBOM where fParentID = %1"_s.arg(p)) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(shd::ProductRules::saveBom(*lines).accepted);
    QVERIFY(q.exec(u"select count(*) from tBOM where fParentID = %1"_s.arg(p)) && q.next());
    // After the save the stored count equals L1 plus the added lines, e.g. 3 for S1.
    QCOMPARE(q.value(0).toInt(), int(expected.size()));
}

void TestBomCheck::failedBomSaveKeepsTheCache()
{
    const BomPartCheck check(m_testDb.db());
    const qint64 p = m_id.value(u"P"_s);
    auto lines = openLines(p, check);
    QVERIFY(lines);
    QVERIFY(lines->append());
    QVERIFY(lines->setValue(u"fParentID"_s, p));
    QVERIFY(lines->setValue(u"fPartID"_s, m_id.value(u"X"_s)));
    QVERIFY(lines->post());

    QSqlQuery q(m_testDb.db().connection());
    // With the table renamed away, saveBom's write fails.
    QVERIFY(q.exec(u"alter table tBOM rename to tBOM_away"_s));
    const RuleVerdict v = shd::ProductRules::saveBom(*lines);
    QVERIFY(!v.accepted);
    // "存盘失败！\n" is six characters, so a size above 6 means some error text follows the prefix.
    QVERIFY2(v.message.startsWith(u"存盘失败！\n"_s) && v.message.size() > 6, qPrintable(v.message));
    QCOMPARE(v.box, RuleVerdict::Error);
    // The failed save leaves the X line pending, so it can be saved again once the table is back.
    QVERIFY(lines->hasPendingUpdates());

    QVERIFY(q.exec(u"alter table tBOM_away rename to tBOM"_s));
    QVERIFY(shd::ProductRules::saveBom(*lines).accepted);
    QVERIFY(q.exec(u"select count(*) from tBOM where fParentID = %1"_s.arg(p)) && q.next());
    // Two rows: the stored L1 and the X that was kept in the cache through the failed save.
    QCOMPARE(q.value(0).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestBomCheck)
#include "tst_bomcheck.moc"
