/*
 * Tests how a detail Dataset follows its master Dataset, using a thead table with two rows and a
 * tline table whose rows point to them by fHeadID. openPair() sets the detail's SQL with an :fID
 * parameter, links it to the master, and opens only the master. The detail's rows then follow
 * whichever master row is current. The tests check that unsaved or refused detail edits stop the
 * master from moving, refreshing or deleting. They also check that detaching the link around a
 * HeaderLinesSave keeps the lines of the same record whether the save succeeds or fails.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "data/headerlinessave.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;

// A detail follows its master's row; lines not yet saved are never dropped by a move, a
// re-open or a save around which the link is detached.
class TestMasterDetail : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void detailReopensWhenTheMasterMoves();
    void pendingLinesHoldTheMaster();
    void editedLineIsPostedBeforeTheMasterMoves();
    void detachedAroundASave_data();
    void detachedAroundASave();

private:
    void openPair(bool cachedLines);
    QStringList codes(const Dataset &ds) const;
    int storedLines() const;

    shd::TestDatabase m_testDb;
    std::unique_ptr<Dataset> m_head;
    std::unique_ptr<Dataset> m_lines;
};

void TestMasterDetail::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table thead (fID INTEGER PRIMARY KEY, fNote VARCHAR(20))"_s)));
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table tline (fID INTEGER PRIMARY KEY AUTOINCREMENT, fHeadID INTEGER, "
                   "fCode VARCHAR(10) UNIQUE)"_s)));
    QVERIFY(q.exec(u"insert into thead values (1, 'one'), (2, 'two')"_s));
    QVERIFY(q.exec(u"insert into tline (fHeadID, fCode) values (1, 'A'), (1, 'B'), (2, 'C')"_s));
}

void TestMasterDetail::cleanup()
{
    // The detail is released before the master because setMaster() was handed the master's raw
    // pointer.
    m_lines.reset();
    m_head.reset();
    m_testDb.close();
}

void TestMasterDetail::openPair(bool cachedLines)
{
    m_head = std::make_unique<Dataset>(&m_testDb.db());
    m_head->setSql(u"select * from thead order by fID"_s);
    m_lines = std::make_unique<Dataset>(&m_testDb.db());
    // The :fID parameter is filled from the master's current fID through the link set up just
    // below.
    m_lines->setSql(u"select * from tline where fHeadID=:fID order by fCode"_s);
    // With cached updates, posted lines stay in memory until applyUpdates(). Without them, each
    // post writes to the table at once.
    m_lines->setCachedUpdates(cachedLines);
    m_lines->setMaster(m_head.get(), u"fID"_s, u"fID"_s);
    // Only the master is opened. The detail already holds rows A and B right after, showing that
    // it opens along with the master's first row.
    QVERIFY(m_head->open());
}

QStringList TestMasterDetail::codes(const Dataset &ds) const
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out.append(ds.value(r, u"fCode"_s).toString());
    return out;
}

int TestMasterDetail::storedLines() const
{
    QSqlQuery q(m_testDb.db().connection());
    // Returns -1 when the count cannot be read, which never matches a real count.
    return q.exec(u"select count(*) from tline"_s) && q.next() ? q.value(0).toInt() : -1;
}

void TestMasterDetail::detailReopensWhenTheMasterMoves()
{
    openPair(true);
    QCOMPARE(codes(*m_lines), (QStringList{u"A"_s, u"B"_s}));
    m_head->next();
    QCOMPARE(codes(*m_lines), QStringList{u"C"_s});
    m_head->first();
    QCOMPARE(codes(*m_lines), (QStringList{u"A"_s, u"B"_s}));
}

void TestMasterDetail::pendingLinesHoldTheMaster()
{
    openPair(true);
    QVERIFY(m_lines->append());
    QVERIFY(m_lines->setValue(u"fHeadID"_s, 1));
    QVERIFY(m_lines->setValue(u"fCode"_s, u"N"_s));
    QVERIFY(m_lines->post());

    // Neither a move, nor a re-read, nor a delete of the master drops the new line.
    m_head->next();
    // The refused move leaves the master on row 0 and records a reason in lastError().
    QCOMPARE(m_head->currentRow(), 0);
    QVERIFY(!m_head->lastError().description.isEmpty());
    QVERIFY(!m_head->moveTo(1));
    QVERIFY(!m_head->refresh());
    QVERIFY(!m_head->remove());
    // Reopening the detail directly is refused too, since that would also discard the posted line
    // N.
    QVERIFY(!m_lines->open());
    QCOMPARE(m_head->recordCount(), 2);
    QCOMPARE(codes(*m_lines), (QStringList{u"A"_s, u"B"_s, u"N"_s}));
    QVERIFY(m_lines->hasPendingUpdates());

    // Saved, the master moves again.
    QVERIFY(m_lines->applyUpdates());
    m_head->next();
    QCOMPARE(m_head->currentRow(), 1);
    QCOMPARE(codes(*m_lines), QStringList{u"C"_s});
    QCOMPARE(storedLines(), 4);
}

void TestMasterDetail::editedLineIsPostedBeforeTheMasterMoves()
{
    openPair(false);
    // This pair is not cached, so the edit below is written by a post, not held until
    // applyUpdates().
    QVERIFY(m_lines->edit());
    QVERIFY(m_lines->setValue(u"fCode"_s, u"A2"_s));
    // Moving the master first posts the open edit on the detail. The query below finds A2 stored.
    m_head->next();
    QCOMPARE(m_head->currentRow(), 1);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select count(*) from tline where fCode='A2'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // A line whose post is refused holds the master where it is.
    m_lines->beforePost = [] { return false; };
    QVERIFY(m_lines->edit());
    QVERIFY(m_lines->setValue(u"fCode"_s, u"C2"_s));
    m_head->prior();
    QCOMPARE(m_head->currentRow(), 1);
    QCOMPARE(m_lines->text(u"fCode"_s), u"C2"_s);
    // The detail stays in Edit and keeps C2, so nothing typed is lost.
    QCOMPARE(m_lines->state(), Dataset::Edit);
}

void TestMasterDetail::detachedAroundASave_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("saved") << false;
    QTest::newRow("save fails") << true;
}

void TestMasterDetail::detachedAroundASave()
{
    QFETCH(bool, fails);
    openPair(true);
    QVERIFY(m_head->edit());
    QVERIFY(m_head->setValue(u"fNote"_s, u"edited"_s));
    QVERIFY(m_lines->append());
    QVERIFY(m_lines->setValue(u"fHeadID"_s, 1));
    // fCode is UNIQUE and C already belongs to head 2, so the "save fails" row makes the line
    // insert fail.
    QVERIFY(m_lines->setValue(u"fCode"_s, fails ? u"C"_s : u"N"_s)); // C is taken
    QVERIFY(m_lines->post());

    // The link is detached for the save, so the master's state changes during the save do not
    // reopen or block the detail. It is attached again afterwards.
    m_lines->detachMaster();
    shd::HeaderLinesSave save(*m_head);
    save.addLines(*m_lines);
    QCOMPARE(save.save(), fails ? shd::HeaderLinesSave::Failed : shd::HeaderLinesSave::Saved);
    QVERIFY(m_lines->attachMaster());

    // The lines of the same record: after a save as stored, after a failure still pending.
    QCOMPARE(codes(*m_lines), (QStringList{u"A"_s, u"B"_s, fails ? u"C"_s : u"N"_s}));
    QCOMPARE(m_lines->hasPendingUpdates(), fails);
    // After a failure, the master stays in Edit with its edited note kept, so the user can correct
    // the record and save again.
    QCOMPARE(m_head->state(), fails ? Dataset::Edit : Dataset::Browse);
    QCOMPARE(m_head->text(u"fNote"_s), u"edited"_s);
    // 3 means neither the line nor the master edit reached the table, and 4 means the new line was
    // stored.
    QCOMPARE(storedLines(), fails ? 3 : 4);
}

QTEST_GUILESS_MAIN(TestMasterDetail)
#include "tst_masterdetail.moc"
