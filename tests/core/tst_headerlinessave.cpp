#include "data/database.h"
#include "data/dataset.h"
#include "data/headerlinessave.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::HeaderLinesSave;

// A header and its cached lines saved as one unit: every way it can fail leaves the header and
// the lines exactly as the user had them, and a second save stores everything exactly once.
class TestHeaderLinesSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newHeaderWithLines();
    void failureLeavesEverythingAsTyped_data();
    void failureLeavesEverythingAsTyped();
    void refusedHeaderWritesNothing();
    void insideAnOuterTransaction();

private:
    void openPair(Dataset &head, Dataset &lines, qint64 headId);
    /// The stored lines of a header as "code×qty", in code order.
    QStringList storedLines(qint64 headId) const;
    QString storedNote(qint64 headId) const;
    void typeLines(Dataset &lines);

    shd::TestDatabase m_testDb;
};

void TestHeaderLinesSave::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // A line must name a stored header, checked at the commit: the way to make a commit fail.
    QVERIFY(m_testDb.enforceForeignKeys());
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table thead (fID INTEGER PRIMARY KEY AUTOINCREMENT, fNote VARCHAR(20))"_s)));
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table tline (fID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "fHeadID INTEGER REFERENCES thead(fID) DEFERRABLE INITIALLY DEFERRED, "
                   "fCode VARCHAR(10) NOT NULL UNIQUE, fQty DECIMAL(10,2))"_s)));
    QVERIFY(q.exec(u"insert into thead (fID, fNote) values (1, 'old')"_s));
    QVERIFY(q.exec(u"insert into tline (fHeadID, fCode, fQty) values (1, 'A', 1), (1, 'B', 2)"_s));
    QVERIFY(shd::SqlDialect::syncKeys(m_testDb.db().connection(), QString(), nullptr));
}

void TestHeaderLinesSave::cleanup()
{
    m_testDb.close();
}

void TestHeaderLinesSave::openPair(Dataset &head, Dataset &lines, qint64 headId)
{
    head.setDatabase(&m_testDb.db());
    head.setSql(u"select * from thead where fID=:id"_s);
    head.setParam(u"id"_s, headId);
    QVERIFY(head.open());
    lines.setDatabase(&m_testDb.db());
    lines.setSql(u"select * from tline where fHeadID=:id order by fCode"_s);
    lines.setParam(u"id"_s, headId);
    lines.setCachedUpdates(true);
    QVERIFY(lines.open());
}

QStringList TestHeaderLinesSave::storedLines(qint64 headId) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select fCode, fQty from tline where fHeadID=? order by fCode"_s);
    q.addBindValue(headId);
    QStringList out;
    if (q.exec()) {
        while (q.next())
            out.append(q.value(0).toString() + u'×' + QString::number(q.value(1).toDouble()));
    }
    return out;
}

QString TestHeaderLinesSave::storedNote(qint64 headId) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select fNote from thead where fID=?"_s);
    q.addBindValue(headId);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// One line deleted (A), one changed (B to 5), one added (C).
void TestHeaderLinesSave::typeLines(Dataset &lines)
{
    QVERIFY(lines.locate(u"fCode"_s, u"A"_s));
    QVERIFY(lines.remove());
    QVERIFY(lines.locate(u"fCode"_s, u"B"_s));
    QVERIFY(lines.edit());
    QVERIFY(lines.setValue(u"fQty"_s, 5));
    QVERIFY(lines.post());
    QVERIFY(lines.append());
    QVERIFY(lines.setValue(u"fHeadID"_s, 1));
    QVERIFY(lines.setValue(u"fCode"_s, u"C"_s));
    QVERIFY(lines.setValue(u"fQty"_s, 3));
    QVERIFY(lines.post());
}

void TestHeaderLinesSave::newHeaderWithLines()
{
    Dataset head, lines;
    openPair(head, lines, 0);
    QVERIFY(head.append());
    QVERIFY(head.setValue(u"fNote"_s, u"new"_s));
    for (const QString &code : {u"X"_s, u"Y"_s}) {
        QVERIFY(lines.append());
        QVERIFY(lines.setValue(u"fCode"_s, code));
        QVERIFY(lines.setValue(u"fQty"_s, 1.5));
    }
    // Line Y is still being typed: it belongs to the save.
    HeaderLinesSave save(head);
    save.addLines(lines);
    save.setAfterHeader([&](shd::DbError *) {
        for (int r = 0; r < lines.recordCount(); ++r) {
            lines.moveTo(r);
            lines.edit();
            lines.setValue(u"fHeadID"_s, head.value(u"fID"_s));
            lines.post();
        }
        return true;
    });
    QCOMPARE(save.save(), HeaderLinesSave::Saved);
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(head.state(), Dataset::Browse);
    const qint64 id = head.value(u"fID"_s).toLongLong();
    QVERIFY(id > 1);
    QCOMPARE(storedNote(id), u"new"_s);
    QCOMPARE(storedLines(id), (QStringList{u"X×1.5"_s, u"Y×1.5"_s}));
    QVERIFY(!lines.hasPendingUpdates());
}

void TestHeaderLinesSave::failureLeavesEverythingAsTyped_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("a line cannot be written") << u"line"_s;
    QTest::newRow("an extra step fails") << u"step"_s;
    QTest::newRow("the commit fails") << u"commit"_s;
}

void TestHeaderLinesSave::failureLeavesEverythingAsTyped()
{
    QFETCH(QString, failure);
    Dataset head, lines;
    openPair(head, lines, 1);
    QVERIFY(head.edit());
    QVERIFY(head.setValue(u"fNote"_s, u"typed"_s));
    typeLines(lines);
    // The cause: a second line C (duplicate code), a step that fails, or a line of a header
    // that does not exist (refused only at the commit).
    bool stepFails = failure == u"step"_s;
    QVERIFY(lines.append());
    QVERIFY(lines.setValue(u"fHeadID"_s, failure == u"commit"_s ? 99 : 1));
    QVERIFY(lines.setValue(u"fCode"_s, failure == u"line"_s ? u"C"_s : u"D"_s));
    QVERIFY(lines.post());

    HeaderLinesSave save(head);
    save.addLines(lines);
    save.addStep([&](shd::DbError *e) {
        if (stepFails)
            e->description = u"磁盘已满"_s;
        return !stepFails;
    });
    QCOMPARE(save.save(), HeaderLinesSave::Failed);
    QVERIFY(save.lastError().isValid());
    QVERIFY(!save.headerFailed());
    QVERIFY(!m_testDb.db().inTransaction());

    // Nothing stored; the header is still being edited with the typed note; every line change
    // is still pending.
    QCOMPARE(storedNote(1), u"old"_s);
    QCOMPARE(storedLines(1), (QStringList{u"A×1"_s, u"B×2"_s}));
    QCOMPARE(head.state(), Dataset::Edit);
    QCOMPARE(head.text(u"fNote"_s), u"typed"_s);
    QVERIFY(lines.hasPendingUpdates());
    QCOMPARE(lines.recordCount(), 3);

    // Mended, the same save stores everything exactly once.
    stepFails = false;
    lines.last();
    QVERIFY(lines.edit());
    QVERIFY(lines.setValue(u"fHeadID"_s, 1));
    QVERIFY(lines.setValue(u"fCode"_s, u"D"_s));
    QVERIFY(lines.post());
    QCOMPARE(save.save(), HeaderLinesSave::Saved);
    QCOMPARE(storedNote(1), u"typed"_s);
    QCOMPARE(storedLines(1), (QStringList{u"B×5"_s, u"C×3"_s, u"D×0"_s}));
    QVERIFY(!lines.hasPendingUpdates());
    QCOMPARE(head.state(), Dataset::Browse);

    // And a cancel afterwards has nothing left to take back.
    lines.cancelUpdates();
    QCOMPARE(lines.recordCount(), 3);
}

void TestHeaderLinesSave::refusedHeaderWritesNothing()
{
    Dataset head, lines;
    openPair(head, lines, 1);
    int told = 0;
    head.beforePost = [&] {
        ++told; // the check tells the user itself
        return false;
    };
    QVERIFY(head.edit());
    QVERIFY(head.setValue(u"fNote"_s, u"typed"_s));
    typeLines(lines);
    HeaderLinesSave save(head);
    save.addLines(lines);
    QCOMPARE(save.save(), HeaderLinesSave::Refused);
    QCOMPARE(told, 1);
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(head.state(), Dataset::Edit);
    QCOMPARE(storedLines(1), (QStringList{u"A×1"_s, u"B×2"_s}));
    QVERIFY(lines.hasPendingUpdates());
}

void TestHeaderLinesSave::insideAnOuterTransaction()
{
    Dataset head, lines;
    openPair(head, lines, 1);
    QVERIFY(head.edit());
    QVERIFY(head.setValue(u"fNote"_s, u"typed"_s));
    typeLines(lines);
    QVERIFY(m_testDb.db().beginIfNone());
    HeaderLinesSave save(head);
    save.addLines(lines);
    QCOMPARE(save.save(), HeaderLinesSave::Saved);
    QVERIFY(m_testDb.db().inTransaction()); // the opener ends it
    QCOMPARE(storedLines(1), (QStringList{u"B×5"_s, u"C×3"_s}));

    // The opener rolls back: header and lines are as the user had them before the save.
    QVERIFY(m_testDb.db().rollbackIfOpen());
    QCOMPARE(storedLines(1), (QStringList{u"A×1"_s, u"B×2"_s}));
    QCOMPARE(head.state(), Dataset::Edit);
    QCOMPARE(head.text(u"fNote"_s), u"typed"_s);
    QVERIFY(lines.hasPendingUpdates());
    QCOMPARE(lines.recordCount(), 2);
    QCOMPARE(save.save(), HeaderLinesSave::Saved);
    QCOMPARE(storedLines(1), (QStringList{u"B×5"_s, u"C×3"_s}));
    QCOMPARE(storedNote(1), u"typed"_s);
}

QTEST_GUILESS_MAIN(TestHeaderLinesSave)
#include "tst_headerlinessave.moc"
