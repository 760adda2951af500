#include "data/database.h"
#include "data/dataset.h"
#include "masterdata/bompartcheck.h"
#include "masterdata/productquery.h"
#include "masterdata/productrules.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::ProductRules;

// A product save writes the cached lines inside its transaction; when the product row then
// fails, the rollback takes the lines back out of the database, so the cache must hold them again.
class TestBomRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void linesRolledBackAreCachedAgain();

private:
    QStringList stored(qint64 parent) const;

    shd::TestDatabase m_testDb;
};

void TestBomRestore::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
}

void TestBomRestore::cleanup()
{
    m_testDb.close();
}

QStringList TestBomRestore::stored(qint64 parent) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select p.fCode, b.fQty from tBOM b join tproduct p on p.fID = b.fPartID where b.fParentID = ?"
              " order by p.fCode"_s);
    q.addBindValue(parent);
    QStringList lines;
    if (q.exec()) {
        while (q.next())
            lines.append(q.value(0).toString() + u'×' + QString::number(q.value(1).toDouble()));
    }
    return lines;
}

void TestBomRestore::linesRolledBackAreCachedAgain()
{
    const qint64 p = m_testDb.addProduct(u"P"_s), x = m_testDb.addProduct(u"X"_s);
    const qint64 y = m_testDb.addProduct(u"Y"_s), z = m_testDb.addProduct(u"Z"_s);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (%1, %2, 1)"_s.arg(p).arg(x)));

    const shd::BomPartCheck check(m_testDb.db());
    Dataset lines(&m_testDb.db());
    lines.setSql(shd::ProductQuery::bomLinesSql());
    lines.setParam(u"fID"_s, p);
    lines.setCachedUpdates(true);
    lines.setValidator(u"fPartID"_s, check.partValidator(lines, [p] { return p; }));
    QVERIFY(lines.open());
    QVERIFY(lines.remove());
    for (const auto &[part, qty] : {std::pair{y, 2.0}, std::pair{z, 3.5}}) {
        QVERIFY(lines.append());
        QVERIFY(lines.setValue(u"fParentID"_s, p));
        QVERIFY(lines.setValue(u"fPartID"_s, part));
        QVERIFY(lines.setValue(u"fQty"_s, qty));
        QVERIFY(lines.post());
    }
    const auto snapshot = ProductRules::bomSnapshot(lines);
    QCOMPARE(snapshot.size(), 2);

    // Written inside a transaction that is then rolled back: the cache believes them stored.
    QVERIFY(m_testDb.db().beginIfNone());
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QVERIFY(m_testDb.db().rollbackIfOpen());
    QVERIFY(!lines.hasPendingUpdates());
    QCOMPARE(stored(p), QStringList{u"X×1"_s});

    QVERIFY(ProductRules::restoreBom(lines, p, snapshot));
    QVERIFY(lines.hasPendingUpdates());
    QCOMPARE(lines.recordCount(), 2);
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QCOMPARE(stored(p), (QStringList{u"Y×2"_s, u"Z×3.5"_s}));

    // Restored lines are still only cached: a cancel goes back to what is stored.
    QVERIFY(ProductRules::restoreBom(lines, p, {{x, 4}}));
    lines.cancelUpdates();
    QCOMPARE(lines.recordCount(), 2);
    QCOMPARE(stored(p), (QStringList{u"Y×2"_s, u"Z×3.5"_s}));
}

QTEST_GUILESS_MAIN(TestBomRestore)
#include "tst_bomrestore.moc"
