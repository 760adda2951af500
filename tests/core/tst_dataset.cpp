#include "data/database.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;

class TestDataset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cursorMarks_data();
    void cursorMarks();
    void refusedValidationKeepsOldValue();
    void postWritesAndRounds();
    void failedPostStaysEditingWithoutTransaction();
    void cachedBatchIsAllOrNothing();
    void cachedCancelDiscards();
    void batchWritesEachRowWithItsOwnValues();
    void keyLeftOutOfTheStatementIsReadHidden();
    void tableWithoutAKeyIsNeverWritten();
    void staleLineNeverOverwritesAnother();
    void parameterNames_data();
    void parameterNames();
    void columnLimits_data();
    void columnLimits();
    void storedTextBeyondTheLimitIsKept();
    void tableMadeAgainIsReadAgain();
    void rowFilterAndLocate();
    void joinIsReadOnly();
    void writeThatHitsNoRowFails_data();
    void writeThatHitsNoRowFails();
    void failedCommitRestoresTheRow_data();
    void failedCommitRestoresTheRow();
    void rereadingNeverDropsWhatWasTyped_data();
    void rereadingNeverDropsWhatWasTyped();

private:
    void fill(int rows);
    shd::TestDatabase m_testDb;
};

void TestDataset::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table titem (fID INTEGER PRIMARY KEY AUTOINCREMENT, fCode VARCHAR(20) UNIQUE, "
                   "fQty DECIMAL(10,2) DEFAULT 0, fOn BOOLEAN NOT NULL DEFAULT 0, fState VARCHAR(10) DEFAULT '未打印', "
                   "fN INTEGER)"_s)));
}

void TestDataset::cleanup()
{
    m_testDb.close();
}

void TestDataset::fill(int rows)
{
    QSqlQuery q(m_testDb.db().connection());
    for (int i = 1; i <= rows; ++i)
        QVERIFY(q.exec(u"insert into titem (fCode) values ('C%1')"_s.arg(i)));
}

void TestDataset::cursorMarks_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::newRow("after open") << 3 << "" << 0 << true << false;
    QTest::newRow("next") << 3 << "n" << 1 << false << false;
    QTest::newRow("next to the last") << 3 << "nn" << 2 << false << false;
    QTest::newRow("next past the last") << 3 << "nnn" << 2 << false << true;
    QTest::newRow("last") << 3 << "l" << 2 << false << true;
    QTest::newRow("last then first") << 3 << "lf" << 0 << true << false;
    QTest::newRow("prior before the first") << 3 << "npp" << 0 << true << false;
    QTest::newRow("one row") << 1 << "" << 0 << true << false;
    QTest::newRow("one row, last") << 1 << "l" << 0 << false << true;
    QTest::newRow("empty") << 0 << "" << -1 << true << true;
    QTest::newRow("empty, last") << 0 << "l" << -1 << true << true;
}

void TestDataset::cursorMarks()
{
    QFETCH(int, rows);
    QFETCH(QString, moves);
    fill(rows);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem order by fID"_s);
    QVERIFY(ds.open());
    QCOMPARE(ds.state(), Dataset::Browse);
    for (QChar c : moves) {
        if (c == u'n') ds.next();
        if (c == u'p') ds.prior();
        if (c == u'f') ds.first();
        if (c == u'l') ds.last();
    }
    QTEST(ds.currentRow(), "row");
    QTEST(ds.bof(), "bof");
    QTEST(ds.eof(), "eof");
}

void TestDataset::refusedValidationKeepsOldValue()
{
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    ds.setValidator(u"FCODE"_s, [](const QVariant &v, QString *msg) {
        if (v.toString() == u"BAD"_s) {
            *msg = u"编码重复"_s;
            return false;
        }
        return true;
    });
    QVERIFY(ds.open());
    QString msg;
    QVERIFY(!ds.setValue(u"fCode"_s, u"X"_s, &msg)); // browse state: no typing into a row
    QVERIFY(ds.edit());
    QVERIFY(!ds.setValue(u"fcode"_s, u"BAD"_s, &msg));
    QCOMPARE(msg, u"编码重复"_s);
    QCOMPARE(ds.text(u"fCode"_s), u"C1"_s);
    QVERIFY(ds.setValue(u"fCode"_s, u"GOOD"_s));
    QCOMPARE(ds.text(u"fCode"_s), u"GOOD"_s);
}

void TestDataset::postWritesAndRounds()
{
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    QVERIFY(ds.open());
    QSignalSpy states(&ds, &Dataset::stateChanged);
    QVERIFY(ds.append());
    QCOMPARE(ds.state(), Dataset::Insert);
    QVERIFY(ds.setValue(u"fCode"_s, u"N1"_s));
    QVERIFY(ds.setValue(u"fQty"_s, 2.675));
    QVERIFY(ds.setValue(u"fOn"_s, true));
    QVERIFY(ds.post());
    QCOMPARE(ds.state(), Dataset::Browse);
    QCOMPARE(states.count(), 2);
    // The autonumber and the table's defaults come back into the row.
    QVERIFY(ds.toInt(u"fID"_s) > 0);
    QCOMPARE(ds.text(u"fState"_s), u"未打印"_s);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fQty, fOn from titem where fCode='N1'"_s) && q.next());
    QCOMPARE(q.value(0).toDouble(), 2.68);
    QCOMPARE(q.value(1).toInt(), -1);

    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fQty"_s, 3));
    ds.cancel();
    QCOMPARE(ds.toDouble(u"fQty"_s), 2.68);
    QVERIFY(ds.remove());
    QVERIFY(ds.isEmpty());
    QVERIFY(q.exec(u"select count(*) from titem"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestDataset::failedPostStaysEditingWithoutTransaction()
{
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    QString shown;
    // The bracket the windows put around a save.
    ds.beforePost = [&] { return m_testDb.db().beginIfNone(); };
    ds.afterPost = [&] { m_testDb.db().commitIfOpen(); };
    ds.onPostError = [&](const shd::DbError &e) {
        shown = u"删除失败!"_s + e.text();
        m_testDb.db().rollbackIfOpen();
    };
    QVERIFY(ds.open());
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fCode"_s, u"C1"_s));
    QVERIFY(!ds.post());
    QCOMPARE(ds.state(), Dataset::Insert);
    QCOMPARE(ds.text(u"fCode"_s), u"C1"_s);
    QVERIFY(!m_testDb.db().inTransaction());
    QVERIFY2(shown.startsWith(u"删除失败!\n\r"_s), qPrintable(shown));
    QVERIFY(shown.contains(u" (错误码:"_s));
    QVERIFY(shown.endsWith(u")"_s));
    QVERIFY(ds.setValue(u"fCode"_s, u"C2"_s));
    QVERIFY(ds.post());
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(ds.recordCount(), 2);
}

void TestDataset::cachedBatchIsAllOrNothing()
{
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    ds.setCachedUpdates(true);
    QVERIFY(ds.open());
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fCode"_s, u"A"_s));
    QVERIFY(ds.post());
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fCode"_s, u"C1"_s)); // collides with the stored row
    QVERIFY(ds.post());
    QVERIFY(ds.hasPendingUpdates());
    QVERIFY(!ds.applyUpdates());
    QVERIFY(!ds.lastError().description.isEmpty());
    QVERIFY(!m_testDb.db().inTransaction());
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select count(*) from titem"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // The pending changes survive the failed batch and can be mended.
    QCOMPARE(ds.recordCount(), 3);
    QVERIFY(ds.locate(u"fCode"_s, u"C1 "_s));
    QCOMPARE(ds.currentRow(), 0);
    ds.last();
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fCode"_s, u"B"_s));
    QVERIFY(ds.post());
    QVERIFY(ds.applyUpdates());
    QVERIFY(!ds.hasPendingUpdates());
    QVERIFY(q.exec(u"select count(*) from titem"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
}

void TestDataset::cachedCancelDiscards()
{
    fill(2);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem order by fID"_s);
    ds.setCachedUpdates(true);
    QVERIFY(ds.open());
    QVERIFY(ds.remove());
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fCode"_s, u"Z"_s));
    QVERIFY(ds.post());
    QCOMPARE(ds.recordCount(), 2);
    ds.cancelUpdates();
    QVERIFY(!ds.hasPendingUpdates());
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.value(0, u"fCode"_s).toString(), u"C1"_s);
    QVERIFY(ds.applyUpdates());
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select count(*) from titem"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

// One batch runs each statement for many rows: every row must get its own key and defaults back
// and be written with its own values.
void TestDataset::batchWritesEachRowWithItsOwnValues()
{
    fill(3);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem order by fID"_s);
    ds.setCachedUpdates(true);
    QVERIFY(ds.open());
    // Two rows changed in the same column, one in another, one deleted.
    QVERIFY(ds.moveTo(0) && ds.edit() && ds.setValue(u"fQty"_s, 1.5) && ds.post());
    QVERIFY(ds.moveTo(1) && ds.edit() && ds.setValue(u"fQty"_s, 2.5) && ds.post());
    QVERIFY(ds.moveTo(2) && ds.edit() && ds.setValue(u"fN"_s, 7) && ds.post());
    QVERIFY(ds.moveTo(0) && ds.remove());
    // New rows, two alike and one with a default of its own given.
    for (const QString &code : {u"N1"_s, u"N2"_s, u"N3"_s}) {
        QVERIFY(ds.append());
        QVERIFY(ds.setValue(u"fCode"_s, code));
        if (code == u"N3"_s)
            QVERIFY(ds.setValue(u"fState"_s, u"已打印"_s));
        QVERIFY(ds.post());
    }
    QVERIFY(ds.applyUpdates());

    QSet<int> keys;
    for (int r = 0; r < ds.recordCount(); ++r)
        keys.insert(ds.value(r, u"fID"_s).toInt());
    QCOMPARE(keys.size(), 5);
    QVERIFY(!keys.contains(0));
    QVERIFY(ds.locate(u"fCode"_s, u"N2"_s));
    QCOMPARE(ds.text(u"fState"_s), u"未打印"_s);
    QCOMPARE(ds.toInt(u"fOn"_s), 0);
    QVERIFY(ds.locate(u"fCode"_s, u"N3"_s));
    QCOMPARE(ds.text(u"fState"_s), u"已打印"_s);

    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fCode, fQty, fN, fState from titem order by fCode"_s));
    QStringList stored;
    while (q.next())
        stored.append(QStringList{q.value(0).toString(), q.value(1).toString(),
                                  q.isNull(2) ? QString() : q.value(2).toString(), q.value(3).toString()}
                          .join(u'|'));
    QCOMPARE(stored, (QStringList{u"C2|2.5||未打印"_s, u"C3|0|7|未打印"_s, u"N1|0||未打印"_s, u"N2|0||未打印"_s,
                                  u"N3|0||已打印"_s}));
    // The keys the rows hold are the stored ones.
    for (int r = 0; r < ds.recordCount(); ++r) {
        QVERIFY(q.exec(u"select fCode from titem where fID=%1"_s.arg(ds.value(r, u"fID"_s).toInt())) && q.next());
        QCOMPARE(q.value(0).toString(), ds.value(r, u"fCode"_s).toString());
    }
}

void TestDataset::keyLeftOutOfTheStatementIsReadHidden()
{
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select fcode,fname,fnotes from tseller order by fname"_s);
    QVERIFY(ds.open());
    QCOMPARE(ds.fieldNames(), (QStringList{u"fcode"_s, u"fname"_s, u"fnotes"_s}));
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fcode"_s, u"01"_s));
    QVERIFY(ds.setValue(u"fname"_s, u"张三"_s));
    QVERIFY(ds.post());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fname"_s, u"李四"_s));
    QVERIFY(ds.post());
    QVERIFY(ds.refresh());
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(u"fname"_s), u"李四"_s);
    QVERIFY(ds.remove());
    QVERIFY(ds.refresh());
    QVERIFY(ds.isEmpty());
}

void TestDataset::rowFilterAndLocate()
{
    fill(5);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem order by fID"_s);
    QVERIFY(ds.open());
    ds.setRowFilter([](const Dataset &d, int row) { return d.sourceValue(row, u"fCode"_s).toString() > u"C2"_s; });
    QCOMPARE(ds.recordCount(), 3);
    QVERIFY(!ds.locate(u"fCode"_s, u"C1"_s));
    QVERIFY(ds.locate(u"fCode"_s, u"C4"_s));
    QCOMPARE(ds.currentRow(), 1);
    ds.setRowFilter({});
    QCOMPARE(ds.recordCount(), 5);
}

void TestDataset::joinIsReadOnly()
{
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select a.fCode, b.fCode as other from titem a join titem b on a.fID=b.fID"_s);
    QVERIFY(ds.open());
    QVERIFY(ds.isReadOnly());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fCode"_s, u"X"_s));
    QVERIFY(!ds.post());
    ds.cancel();
    QCOMPARE(ds.text(u"fCode"_s), u"C1"_s);
}

void TestDataset::writeThatHitsNoRowFails_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("remove");
    QTest::newRow("edit of a row deleted elsewhere") << u"delete from titem"_s << false;
    QTest::newRow("delete of a row deleted elsewhere") << u"delete from titem"_s << true;
    QTest::newRow("edit of a value changed elsewhere") << u"update titem set fQty=7"_s << false;
}

void TestDataset::writeThatHitsNoRowFails()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, remove);
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    QString shown;
    ds.onPostError = ds.onDeleteError = [&](const shd::DbError &e) { shown = e.text(); };
    QVERIFY(ds.open());
    // Another workstation gets there first.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(elsewhere));
    if (remove) {
        QVERIFY(!ds.remove());
        QCOMPARE(ds.recordCount(), 1);
    } else {
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue(u"fQty"_s, 3));
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), Dataset::Edit);
    }
    QVERIFY2(shown.contains(u"已被其他用户修改或删除"_s), qPrintable(shown));
    QVERIFY(q.exec(u"select count(*), max(fQty) from titem"_s) && q.next());
    QVERIFY(q.value(1).toDouble() != 3); // the other change is not overwritten
}

void TestDataset::failedCommitRestoresTheRow_data()
{
    QTest::addColumn<bool>("insert");
    QTest::newRow("new row") << true;
    QTest::newRow("edited row") << false;
}

void TestDataset::failedCommitRestoresTheRow()
{
    QFETCH(bool, insert);
    // A reference checked only at the commit makes the commit fail after the row was written.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(m_testDb.enforceForeignKeys());
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table tref (fID INTEGER PRIMARY KEY)"_s)));
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table tuse (fID INTEGER PRIMARY KEY AUTOINCREMENT, fCode VARCHAR(10), "
                   "fRef INTEGER REFERENCES tref(fID) DEFERRABLE INITIALLY DEFERRED)"_s)));
    QVERIFY(q.exec(u"insert into tref values (1)"_s));
    QVERIFY(q.exec(u"insert into tuse (fCode, fRef) values ('old', 1)"_s));
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from tuse"_s);
    shd::Database &db = m_testDb.db();
    bool commitFailed = false;
    ds.beforePost = [&] { return db.beginIfNone(); };
    ds.afterPost = [&] { commitFailed = !db.commitIfOpen(); };
    QVERIFY(ds.open());
    QVERIFY(insert ? ds.append() : ds.edit());
    QVERIFY(ds.setValue(u"fCode"_s, u"new"_s));
    QVERIFY(ds.setValue(u"fRef"_s, 2));
    ds.post();
    QVERIFY(commitFailed);
    QVERIFY(!db.inTransaction());
    // Back in the state it was posted from, with what the user typed and no rolled-back id.
    QCOMPARE(ds.state(), insert ? Dataset::Insert : Dataset::Edit);
    QCOMPARE(ds.text(u"fCode"_s), u"new"_s);
    QCOMPARE(ds.isNull(u"fID"_s), insert);

    // Mended, the next save writes every column the user changed.
    QVERIFY(ds.setValue(u"fRef"_s, 1));
    QVERIFY(ds.post());
    QVERIFY(!commitFailed);
    QVERIFY(q.exec(u"select fCode, fRef from tuse order by fID desc"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"new"_s);
    QCOMPARE(q.value(1).toInt(), 1);
    QVERIFY(q.exec(u"select count(*) from tuse"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), insert ? 2 : 1);
    if (!insert) {
        // A cancel of a later edit goes back to what is stored now.
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue(u"fCode"_s, u"x"_s));
        ds.cancel();
        QCOMPARE(ds.text(u"fCode"_s), u"new"_s);
    }
}

void TestDataset::rereadingNeverDropsWhatWasTyped_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("reread");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("refresh posts an edit") << false << u"refresh"_s << true;
    QTest::newRow("open posts an edit") << false << u"open"_s << true;
    QTest::newRow("a row filter posts an edit") << false << u"filter"_s << true;
    QTest::newRow("refresh with cached changes is refused") << true << u"refresh"_s << false;
    QTest::newRow("open with cached changes is refused") << true << u"open"_s << false;
}

void TestDataset::rereadingNeverDropsWhatWasTyped()
{
    QFETCH(bool, cached);
    QFETCH(QString, reread);
    QFETCH(bool, allowed);
    fill(2);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem order by fID"_s);
    ds.setCachedUpdates(cached);
    QVERIFY(ds.open());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fCode"_s, u"typed"_s));
    bool done = false;
    if (reread == u"refresh"_s)
        done = ds.refresh();
    else if (reread == u"open"_s)
        done = ds.open();
    else
        done = ds.setRowFilter([](const Dataset &, int) { return true; });
    QCOMPARE(done, allowed);
    QVERIFY(ds.locate(u"fCode"_s, u"typed"_s));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select count(*) from titem where fCode='typed'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), cached ? 0 : 1);
    QCOMPARE(ds.hasPendingUpdates(), cached);
}

void TestDataset::tableWithoutAKeyIsNeverWritten()
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(shd::TestDatabase::ddl(u"create table tloose (fCode VARCHAR(10), fName VARCHAR(10))"_s)));
    QVERIFY(q.exec(u"insert into tloose values ('a', 'b')"_s));
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from tloose"_s);
    QVERIFY(ds.open());
    QVERIFY(ds.isReadOnly());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fName"_s, u"x"_s));
    QVERIFY(!ds.post());
    QVERIFY2(ds.lastError().description.contains(u"tloose"_s), qPrintable(ds.lastError().description));
    ds.cancel();
    QVERIFY(!ds.remove());
    QVERIFY(q.exec(u"select count(*) from tloose where fName='b'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestDataset::staleLineNeverOverwritesAnother()
{
    // P's line is the newest row; another workstation deletes it and adds a line to Q.
    const qint64 p = m_testDb.addProduct(u"P"_s), q1 = m_testDb.addProduct(u"Q"_s);
    const qint64 part = m_testDb.addProduct(u"X"_s);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (%1, %2, 1)"_s.arg(p).arg(part)));
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select fParentID, fPartID, fQty from tBOM where fParentID=?"_s);
    ds.setParams({p});
    QVERIFY(ds.open());
    QVERIFY(q.exec(u"delete from tBOM"_s));
    QVERIFY(q.exec(u"vacuum"_s));
    QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (%1, %2, 5)"_s.arg(q1).arg(part)));

    QVERIFY(ds.edit());
    QVERIFY(ds.setValue(u"fQty"_s, 9));
    QVERIFY(!ds.post());
    QVERIFY(q.exec(u"select fParentID, fQty from tBOM"_s) && q.next());
    QCOMPARE(q.value(0).toLongLong(), q1);
    QCOMPARE(q.value(1).toDouble(), 5.0);
}

void TestDataset::parameterNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("named") << u"select * from t where a=:Code and b=:id2"_s << QStringList{u"Code"_s, u"id2"_s};
    QTest::newRow("each once") << u"select * from t where a=:x or b=:x"_s << QStringList{u"x"_s};
    QTest::newRow("cast") << u"select a::int from t where b=:y::text"_s << QStringList{u"y"_s};
    QTest::newRow("in quotes") << u"select '10:30', \"a:b\" from t where c=:z"_s << QStringList{u"z"_s};
    QTest::newRow("none") << u"select * from t"_s << QStringList{};
}

void TestDataset::parameterNames()
{
    QFETCH(QString, sql);
    QTEST(shd::SqlDialect::parameterNames(sql), "names");
}

void TestDataset::columnLimits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored"); // empty: refused, and the message names field and limit
    QTest::addColumn<QString>("message");
    const QString twenty(20, u'码');
    QTest::newRow("text at the length") << u"fCode"_s << QVariant(twenty) << twenty << QString();
    QTest::newRow("text beyond the length") << u"fCode"_s << QVariant(twenty + u'x') << QString() << u"产品编码 最多 20 个字符"_s;
    QTest::newRow("decimal within its digits") << u"fQty"_s << QVariant(99999999.994) << u"99999999.99"_s << QString();
    QTest::newRow("decimal beyond its digits") << u"fQty"_s << QVariant(99999999999.0) << QString() << u"数量 超出范围：最多 8 位整数"_s;
    QTest::newRow("decimal text beyond its digits") << u"fQty"_s << QVariant(u"123456789"_s) << QString() << u"最多 8 位整数"_s;
    QTest::newRow("2.555 rounds up like a price") << u"fQty"_s << QVariant(2.555) << u"2.56"_s << QString();
    QTest::newRow("1.005 rounds up") << u"fQty"_s << QVariant(1.005) << u"1.01"_s << QString();
    QTest::newRow("typed text rounds from its digits") << u"fQty"_s << QVariant(u" 2.345 "_s) << u"2.35"_s << QString();
    QTest::newRow("negative rounds away from zero") << u"fQty"_s << QVariant(-2.345) << u"-2.35"_s << QString();
    QTest::newRow("no number") << u"fQty"_s << QVariant(u"12a"_s) << QString() << u"数量 必须是数字"_s;
    QTest::newRow("integer column takes a whole number") << u"fN"_s << QVariant(u" 2.00 "_s) << u"2"_s << QString();
    QTest::newRow("integer column refuses a fraction") << u"fN"_s << QVariant(3.7) << QString() << u"件数 必须是整数"_s;
    QTest::newRow("integer column, typed half") << u"fN"_s << QVariant(u"0.35"_s) << QString() << u"件数 必须是整数"_s;
}

void TestDataset::columnLimits()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    fill(1);
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    ds.setDisplayLabel(u"fCode"_s, u"产品编码"_s);
    ds.setDisplayLabel(u"fQty"_s, u"数量"_s);
    ds.setDisplayLabel(u"fN"_s, u"件数"_s);
    QVERIFY(ds.open());
    QVERIFY(ds.edit());
    const QVariant before = ds.value(field);
    QString shown;
    QCOMPARE(ds.setValue(field, value, &shown), !stored.isEmpty());
    if (stored.isEmpty()) {
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QCOMPARE(ds.value(field), before);
        return;
    }
    QVERIFY(ds.post());
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select %1 from titem"_s.arg(field)) && q.next());
    QCOMPARE(q.value(0).toString(), stored);
}

// What a table's catalogue said is kept between openings only while the schema stays as it was.
void TestDataset::tableMadeAgainIsReadAgain()
{
    fill(1);
    {
        Dataset ds(&m_testDb.db());
        ds.setSql(u"select * from titem"_s);
        QVERIFY(ds.open());
        QVERIFY(ds.checkValue(u"fCode"_s, u"ABCDEFGH"_s));
        QVERIFY(!ds.hasField(u"fNote"_s));
    }
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"drop table titem"_s));
    QVERIFY(q.exec(shd::TestDatabase::ddl(
        u"create table titem (fID INTEGER PRIMARY KEY AUTOINCREMENT, fCode VARCHAR(5), fNote VARCHAR(10) DEFAULT 'x')"_s)));
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    QVERIFY(ds.open());
    QVERIFY(ds.hasField(u"fNote"_s));
    QString why;
    QVERIFY(!ds.checkValue(u"fCode"_s, u"ABCDEFGH"_s, &why));
    QVERIFY2(why.contains(u'5'), qPrintable(why));
    // A new row takes the new table's default.
    QVERIFY(ds.append());
    QVERIFY(ds.setValue(u"fCode"_s, u"A1"_s));
    QVERIFY(ds.post());
    QCOMPARE(ds.value(u"fNote"_s).toString(), u"x"_s);
}

void TestDataset::storedTextBeyondTheLimitIsKept()
{
    SHD_SKIP_ON_SERVER("a server refuses text beyond a column's size when it is stored");
    const QString longText(30, u'长');
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into titem (fCode, fState) values ('A', ?)"_s);
    q.addBindValue(longText);
    QVERIFY(q.exec());
    Dataset ds(&m_testDb.db());
    ds.setSql(u"select * from titem"_s);
    QVERIFY(ds.open());
    QVERIFY(ds.edit());
    // Given back as it is (a box committing what it showed), it stays whole.
    QVERIFY(ds.setValue(u"fState"_s, longText));
    QVERIFY(ds.setValue(u"fCode"_s, u"B"_s));
    QVERIFY(ds.post());
    QVERIFY(q.exec(u"select fState, fCode from titem"_s) && q.next());
    QCOMPARE(q.value(0).toString(), longText);
    QCOMPARE(q.value(1).toString(), u"B"_s);
    // Changed, it must fit.
    QVERIFY(ds.edit());
    QVERIFY(!ds.setValue(u"fState"_s, longText + u'x'));
    QVERIFY(ds.setValue(u"fState"_s, u"已打印"_s));
}

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
