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
// fails, the rollback takes the lines back out of the database, so the cache holds them again.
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

    // Written inside a transaction that is then rolled back: the lines are pending again.
    QVERIFY(m_testDb.db().beginIfNone());
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QVERIFY(m_testDb.db().rollbackIfOpen());
    QCOMPARE(stored(p), QStringList{u"X×1"_s});
    QVERIFY(lines.hasPendingUpdates());
    QCOMPARE(lines.recordCount(), 2);

    // Saved again, they are stored exactly once; the delete of X was pending again too.
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QVERIFY(!lines.hasPendingUpdates());
    QCOMPARE(stored(p), (QStringList{u"Y×2"_s, u"Z×3.5"_s}));

    // Settled on the outer commit.
    QVERIFY(lines.locate(u"fPartID"_s, y));
    QVERIFY(lines.edit());
    QVERIFY(lines.setValue(u"fQty"_s, 5));
    QVERIFY(lines.post());
    QVERIFY(m_testDb.db().beginIfNone());
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QVERIFY(m_testDb.db().commitIfOpen());
    QVERIFY(!lines.hasPendingUpdates());
    QCOMPARE(stored(p), (QStringList{u"Y×5"_s, u"Z×3.5"_s}));

    // A cancel after a rolled-back batch goes back to what is stored.
    QVERIFY(lines.remove());
    QVERIFY(m_testDb.db().beginIfNone());
    QVERIFY(ProductRules::saveBom(lines).accepted);
    QVERIFY(m_testDb.db().rollbackIfOpen());
    QCOMPARE(lines.recordCount(), 1);
    lines.cancelUpdates();
    QCOMPARE(lines.recordCount(), 2);
    QVERIFY(!lines.hasPendingUpdates());
}

QTEST_GUILESS_MAIN(TestBomRestore)
#include "tst_bomrestore.moc"
