/*
 * Drives the note-tracking services against a fresh TestDatabase for every test: init builds the
 * schema, two customers and a master/detail Dataset pair edited through BillService, and cleanup
 * tears them down. Notes are made through the editor's save in newNote. They are then changed by
 * NoteBatch (by fID), SignBackService (by scanned number) or the editor's audit, void and remove.
 * Results are checked by reading tsellout, tselloutsub and the history tables directly through
 * small query helpers. Triggers created during a test force an update or delete to fail, to show
 * that a refused batch leaves every note and its history untouched.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "delivery/billservice.h"
#include "delivery/noteprintstate.h"
#include "testdatabase.h"
#include "tracking/notebatch.h"
#include "tracking/notehistory.h"
#include "tracking/signbackservice.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using shd::BillService;
using shd::Dataset;
using shd::NoteBatch;
using shd::NoteHistory;
using shd::SignBackService;

/// Following the paper: batch processing of notes by id, sign-back by number, and each note's
/// history — on both engines.
class TestNoteTracking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void batchDeletesTickedNotesWithTheirLines();
    void batchStateChanges_data();
    void batchStateChanges();
    void unprintedOnVoidedNote();
    void batchVoidStampsTheVoider();
    void failureMidBatchLeavesEveryNote();
    void auditedNoteIsNotBatchDeleted();
    void listMatching_data();
    void listMatching();

    void scanningTwiceRefusesTheSecond();
    void scannedInput_data();
    void scannedInput();
    void signBacksListedByOperatorAndDate();
    void twoConnectionsScanOneNumber();

    void historyOfANote();
    void historyOfADeletedNote();

private:
    /// A note with two lines, saved through the editor's service; its fID.
    qint64 newNote(const QString &customer = u"C1"_s);
    QString numberOf(qint64 id) const;
    QVariant valueOf(qint64 id, const QString &column) const;
    int count(const QString &sql, const QVariantList &values = {}) const;
    void exec(const QString &sql) const;
    QStringList events(qint64 id) const;
    /// Makes every update of tsellout that sets the note `id` fail.
    void refuseUpdatesOf(qint64 id) const;

    shd::TestDatabase m_testDb;
    // Held by unique_ptr so that cleanup can destroy the service first, then the datasets, and
    // only then close the database they use.
    std::unique_ptr<Dataset> m_master;
    std::unique_ptr<Dataset> m_detail;
    std::unique_ptr<BillService> m_svc;
};

// QtTest calls this before each test, so every test starts on a newly created database. Here fID 7
// or a fixed set of rows cannot clash with an earlier test.
void TestNoteTracking::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s);
    exec(u"insert into tcustomer (fCode, fName) values ('C2', '乙公司')"_s);
    m_master = std::make_unique<Dataset>(&m_testDb.db());
    m_detail = std::make_unique<Dataset>(&m_testDb.db());
    m_master->setSql(u"select * from tsellout order by fID"_s);
    // :fID ties the detail rows to the master's current note.
    m_detail->setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
    m_svc = std::make_unique<BillService>(m_testDb.db(), m_master.get(), m_detail.get());
    m_svc->setOperatorName(u"王五"_s);
    // A fixed today makes the saved notes' dates the same on every run. The operator name set
    // above becomes the first history entry's operator (historyOfANote checks it).
    m_svc->setToday(QDate(2026, 12, 13));
    QVERIFY(m_master->open());
    QVERIFY(m_detail->open());
}

void TestNoteTracking::cleanup()
{
    // Reverse order of creation: the service refers to both datasets, and each dataset refers to
    // the database closed last.
    m_svc.reset();
    m_detail.reset();
    m_master.reset();
    m_testDb.close();
}

// Gives 0 as soon as creating the bill, filling the customer or adding a line is refused. Each of
// the two lines holds quantity 2 at 1.5. A refused save only warns, and the result is then
// whatever savedNoteId reports.
qint64 TestNoteTracking::newNote(const QString &customer)
{
    if (!m_svc->newBill().accepted || !m_svc->fillCustomer(m_svc->customerByCode(customer)))
        return 0;
    for (const QString &name : {u"钉子"_s, u"螺丝"_s}) {
        if (!m_svc->addLine().accepted)
            return 0;
        m_detail->setValue(u"FNAME"_s, name);
        m_detail->setValue(u"fQty"_s, 2);
        m_detail->setValue(u"fUnitPrice"_s, 1.5);
    }
    const shd::RuleVerdict v = m_svc->save();
    if (!v.accepted)
        qWarning() << v.message;
    return m_svc->savedNoteId();
}

// column is spliced into the statement text, so callers pass a column name. A failed query and a
// missing row both give an invalid QVariant.
QVariant TestNoteTracking::valueOf(qint64 id, const QString &column) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select "_s + column + u" from tsellout where fID=?"_s);
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

QString TestNoteTracking::numberOf(qint64 id) const
{
    // Trimmed because stored numbers may carry trailing blanks; the scans and lookups are given
    // the bare number.
    return valueOf(id, u"fNO"_s).toString().trimmed();
}

// Gives -1 when the query fails or returns no row, so a failure never looks like a real count of
// 0.
int TestNoteTracking::count(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A QVERIFY failing inside this helper only returns from the helper. The test is marked failed,
// but the caller goes on.
void TestNoteTracking::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + u" — "_s + sql));
}

// The events in the order NoteHistory::ofNote returns them; the tests read the last one as the
// most recent.
QStringList TestNoteTracking::events(qint64 id) const
{
    QStringList out;
    for (const NoteHistory::Entry &e : NoteHistory::ofNote(m_testDb.db(), id, nullptr))
        out << e.event;
    return out;
}

void TestNoteTracking::refuseUpdatesOf(qint64 id) const
{
    // On SQLite the trigger aborts with its message. On the server, a plpgsql function raises it
    // and the trigger calls that function. Either way the text 触发器拒绝 reaches the caller's error
    // message.
    if (!shd::TestDatabase::onServer()) {
        exec(u"create trigger boom before update on tsellout when new.fID=%1 "
             "begin select raise(abort, '触发器拒绝'); end"_s.arg(id));
        return;
    }
    // Created once and reused: failureMidBatchLeavesEveryNote later hangs a delete trigger on the
    // same function.
    exec(u"create or replace function boom() returns trigger language plpgsql as $$ begin "
         "raise exception '触发器拒绝'; end $$"_s);
    exec(u"create trigger boom before update on tsellout for each row when (new.fID=%1) execute function boom()"_s.arg(id));
}

// --- batch ---------------------------------------------------------------------------------------

void TestNoteTracking::batchDeletesTickedNotesWithTheirLines()
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << newNote();
    QVERIFY(!ids.contains(0));
    // Four notes of two lines each.
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 8);
    NoteBatch batch(m_testDb.db());
    batch.setOperatorName(u"王五"_s);
    // Three consecutive notes ticked; the fourth is left alone.
    const QList<qint64> ticked = ids.mid(0, 3);
    // Read before the delete, because afterwards the row is gone and the history can only be found
    // by number.
    const QString third = numberOf(ids.at(2));
    QVERIFY(batch.apply(NoteBatch::Action::Delete, ticked).accepted);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2);
    QCOMPARE(count(u"select count(*) from tselloutsub where fID=?"_s, {ids.at(3)}), 2);
    // Each deleted note keeps its history, ending with the deletion.
    const QList<NoteHistory::Entry> h = NoteHistory::ofNumber(m_testDb.db(), third, nullptr);
    QVERIFY(!h.isEmpty());
    QCOMPARE(h.last().event, u"删除"_s);
    QCOMPARE(h.last().operatorName, u"王五"_s);
    // Besides its history, each deletion writes one tsyslog entry named 删除送货单 followed by the
    // note's number.
    QCOMPARE(count(u"select count(*) from tsyslog where up_name=?"_s, {u"删除送货单 "_s + third}), 1);
}

void TestNoteTracking::batchStateChanges_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("state");
    QTest::newRow("未打印") << int(NoteBatch::Action::Unprinted) << u"未打印"_s;
    QTest::newRow("已打印") << int(NoteBatch::Action::Printed) << u"已打印"_s;
    QTest::newRow("已签回") << int(NoteBatch::Action::SignedBack) << u"已签回"_s;
}

void TestNoteTracking::batchStateChanges()
{
    QFETCH(int, action);
    QFETCH(QString, state);
    const qint64 a = newNote();
    const qint64 b = newNote();
    // A batch may set any state over a signed-back note (not the print rule's).
    QCOMPARE(SignBackService(m_testDb.db()).signBack(numberOf(b), QDate(2026, 12, 14)).outcome,
             SignBackService::Outcome::Signed);
    QVERIFY(NoteBatch(m_testDb.db()).apply(NoteBatch::Action(action), {a, b}).accepted);
    for (const qint64 id : {a, b}) {
        QCOMPARE(valueOf(id, u"Fstate"_s).toString().trimmed(), state);
        QCOMPARE(valueOf(id, u"fCancelFlag"_s).toInt(), 0);
        QCOMPARE(events(id).last(), u"批量处理"_s);
    }
    // The sign-back columns stay as they are: a batch's 已签回 records no operator or date, and
    // another state does not clear them.
    QCOMPARE(valueOf(a, u"fpostingflag"_s).toInt(), 0);
    QVERIFY(valueOf(a, u"fpostinguser"_s).toString().isEmpty());
    QCOMPARE(valueOf(b, u"fpostingflag"_s).toInt(), 1);
    // b's posting date is still the one its scan recorded before the batch.
    QCOMPARE(valueOf(b, u"fpostingdate"_s).toString().left(10), u"2026-12-14"_s);
    // A note set to 已签回 by the batch can still be scanned back, which records who and when.
    if (NoteBatch::Action(action) == NoteBatch::Action::SignedBack) {
        QVERIFY(SignBackService(m_testDb.db()).signBack(numberOf(a), QDate(2026, 12, 15)).signedBack());
        QCOMPARE(valueOf(a, u"fpostingflag"_s).toInt(), 1);
    }
}

void TestNoteTracking::unprintedOnVoidedNote()
{
    const qint64 id = newNote();
    // audit and voidBill act on the master's current note, so the dataset is moved to the note
    // first.
    m_master->locate(u"fID"_s, id);
    QVERIFY(m_svc->audit().accepted);
    QVERIFY(m_svc->voidBill().accepted);
    // -1 is the void flag the later checks look for; 0 means not voided.
    QCOMPARE(valueOf(id, u"fCancelFlag"_s).toInt(), -1);
    QVERIFY(NoteBatch(m_testDb.db()).apply(NoteBatch::Action::Unprinted, {id}).accepted);
    // The void flag is cleared and the note is 未打印 again.
    QCOMPARE(valueOf(id, u"Fstate"_s).toString().trimmed(), u"未打印"_s);
    QCOMPARE(valueOf(id, u"fCancelFlag"_s).toInt(), 0);
    const QList<NoteHistory::Entry> h = NoteHistory::ofNote(m_testDb.db(), id, nullptr);
    // The detail records the state before and after, joined by an arrow.
    QCOMPARE(h.last().detail, u"已作废 → 未打印"_s);
}

void TestNoteTracking::batchVoidStampsTheVoider()
{
    const qint64 id = newNote();
    NoteBatch batch(m_testDb.db());
    batch.setOperatorName(u"赵六"_s);
    // The cancel date comes from setToday and the cancel user from setOperatorName, not from the
    // clock or the editor.
    batch.setToday(QDate(2026, 12, 20));
    QVERIFY(batch.apply(NoteBatch::Action::Voided, {id}).accepted);
    QCOMPARE(valueOf(id, u"Fstate"_s).toString().trimmed(), u"已作废"_s);
    QCOMPARE(valueOf(id, u"fCancelFlag"_s).toInt(), -1);
    QCOMPARE(valueOf(id, u"fCancelUser"_s).toString().trimmed(), u"赵六"_s);
    QCOMPARE(valueOf(id, u"fCancelDate"_s).toString().left(10), u"2026-12-20"_s);
    QCOMPARE(events(id).last(), u"作废"_s);
}

void TestNoteTracking::failureMidBatchLeavesEveryNote()
{
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i)
        ids << newNote();
    // Counted first, to show that no history row of the first note outlives the rollback.
    const int historyBefore = count(u"select count(*) from tnotehistory"_s);
    // Only the middle note is refused, so the first note's change has to be undone as well.
    refuseUpdatesOf(ids.at(1));
    for (const auto action : {NoteBatch::Action::Printed, NoteBatch::Action::Voided}) {
        const shd::RuleVerdict v = NoteBatch(m_testDb.db()).apply(action, ids);
        QVERIFY(!v.accepted);
        QVERIFY2(v.message.startsWith(u"操作失败！\r\n"_s) && v.message.contains(u"触发器拒绝"_s), qPrintable(v.message));
        for (const qint64 id : std::as_const(ids)) {
            QCOMPARE(valueOf(id, u"Fstate"_s).toString().trimmed(), u"未打印"_s);
            QCOMPARE(valueOf(id, u"fCancelFlag"_s).toInt(), 0);
        }
        QCOMPARE(count(u"select count(*) from tnotehistory"_s), historyBefore);
        // Neither a failed Printed nor a failed Voided batch leaves a transaction open on the
        // shared connection.
        QVERIFY(!m_testDb.db().inTransaction());
    }
    // A deletion that fails on its last note keeps the first two as well.
    exec(shd::TestDatabase::onServer() ? u"drop trigger boom on tsellout"_s : u"drop trigger boom"_s);
    // The delete is now refused on the last note's lines, so the first two notes, already removed
    // in the same batch, must come back.
    if (!shd::TestDatabase::onServer())
        exec(u"create trigger boom before delete on tselloutsub when old.fID=%1 "
             "begin select raise(abort, '触发器拒绝'); end"_s.arg(ids.at(2)));
    else
        exec(u"create trigger boom before delete on tselloutsub for each row when (old.fID=%1) "
             "execute function boom()"_s.arg(ids.at(2)));
    QVERIFY(!NoteBatch(m_testDb.db()).apply(NoteBatch::Action::Delete, ids).accepted);
    // All three notes and their six lines are still there.
    QCOMPARE(count(u"select count(*) from tsellout"_s), 3);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 6);
    QCOMPARE(count(u"select count(*) from tnotehistory"_s), historyBefore);
}

void TestNoteTracking::auditedNoteIsNotBatchDeleted()
{
    const qint64 a = newNote();
    const qint64 b = newNote();
    m_master->locate(u"fID"_s, b);
    QVERIFY(m_svc->audit().accepted);
    // Only b is audited, yet the whole batch is refused: a is kept too, so two notes remain.
    const shd::RuleVerdict v = NoteBatch(m_testDb.db()).apply(NoteBatch::Action::Delete, {a, b});
    QVERIFY(!v.accepted);
    QVERIFY2(v.message.contains(u"已审核，不能删除！"_s), qPrintable(v.message));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 2);
}

void TestNoteTracking::listMatching_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("listed");
    const QDate d12(2026, 12, 12), d13(2026, 12, 13), d14(2026, 12, 14);
    // N4 has no hand-written number and N6 no customer, so empty filters leave them out. The rows
    // come back in fID order, and "N3 " keeps its stored blank.
    QTest::newRow("empty filters: only complete notes") << u""_s << u""_s << u""_s << QDate() << QDate()
                                                       << QStringList{u"N1"_s, u"N2"_s, u"N3 "_s, u"N'5"_s};
    QTest::newRow("number contains") << u""_s << u"2"_s << u""_s << QDate() << QDate() << QStringList{u"N2"_s};
    QTest::newRow("customer prefix, stored blanks") << u"甲"_s << u""_s << u""_s << QDate() << QDate()
                                                   << QStringList{u"N1"_s, u"N3 "_s};
    // Customer matching is by prefix, so a name's middle or end finds nothing.
    QTest::newRow("customer not a contains match") << u"公司"_s << u""_s << u""_s << QDate() << QDate() << QStringList{};
    QTest::newRow("hand-written contains") << u""_s << u""_s << u"B"_s << QDate() << QDate() << QStringList{u"N2"_s};
    // N3's time of 10:00 on the last day still falls inside the range.
    QTest::newRow("dates inclusive") << u""_s << u""_s << u""_s << d13 << d14 << QStringList{u"N2"_s, u"N3 "_s};
    QTest::newRow("one day") << u""_s << u""_s << u""_s << d12 << d12 << QStringList{u"N1"_s, u"N'5"_s};
    // The quote is matched as text, stored in N'5, rather than breaking the statement.
    QTest::newRow("a quote is text") << u""_s << u"'"_s << u""_s << QDate() << QDate() << QStringList{u"N'5"_s};
    QTest::newRow("% stays a wildcard") << u""_s << u"N%3"_s << u""_s << QDate() << QDate() << QStringList{u"N3 "_s};
}

void TestNoteTracking::listMatching()
{
    QFETCH(QString, customer);
    QFETCH(QString, number);
    QFETCH(QString, hand);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, listed);
    // Inserted directly, not through the editor, to control numbers, hand-written numbers,
    // customers and times exactly.
    exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhmc, fDate) values "
         "(1, 'N1', 'A1', '甲公司', '2026-12-12'), (2, 'N2', 'B2', '乙公司', '2026-12-13'), "
         "(3, 'N3 ', 'A3', '甲公司 ', '2026-12-14 10:00:00'), (4, 'N4', null, '甲公司', '2026-12-12'), "
         "(5, 'N''5', 'A5', '丙', '2026-12-12'), (6, 'N6', 'A6', null, '2026-12-12')"_s);
    QVariantList values;
    // listSql returns the statement and fills values in placeholder order, so they are bound by
    // position.
    const QString sql = NoteBatch::listSql({customer, number, hand, from, to}, &values);
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(sql);
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QStringList got;
    while (q.next())
        got << q.value(u"fNO"_s).toString();
    QCOMPARE(got, listed);
}

// --- sign-back -------------------------------------------------------------------------------------

void TestNoteTracking::scanningTwiceRefusesTheSecond()
{
    const qint64 id = newNote();
    SignBackService s(m_testDb.db());
    // The name is given with blanks around it and stored trimmed, as the fpostinguser check below
    // shows.
    s.setOperatorName(u" 王五 "_s);
    const SignBackService::Result first = s.signBack(numberOf(id), QDate(2026, 12, 14));
    QCOMPARE(first.outcome, SignBackService::Outcome::Signed);
    QCOMPARE(first.noteIds, QList<qint64>{id});
    QCOMPARE(valueOf(id, u"Fstate"_s).toString().trimmed(), u"已签回"_s);
    QCOMPARE(valueOf(id, u"fpostinguser"_s).toString(), u"王五"_s);
    QCOMPARE(valueOf(id, u"fpostingdate"_s).toString().left(10), u"2026-12-14"_s);
    QCOMPARE(valueOf(id, u"fpostingflag"_s).toInt(), 1);
    // The second scan is refused, keeps the first posting date and adds no second 签回 event.
    const SignBackService::Result second = s.signBack(numberOf(id), QDate(2026, 12, 15));
    QCOMPARE(second.outcome, SignBackService::Outcome::Refused);
    QCOMPARE(SignBackService::refusalText(), u"单号不对或已签回!"_s);
    QCOMPARE(valueOf(id, u"fpostingdate"_s).toString().left(10), u"2026-12-14"_s);
    QCOMPARE(events(id).count(u"签回"_s), 1);
    QVERIFY(!m_testDb.db().inTransaction());
}

void TestNoteTracking::scannedInput_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("signs");
    QTest::newRow("stored trailing blanks") << u"SH2026120001   "_s << u"SH2026120001"_s << true;
    QTest::newRow("CR/LF suffix") << u"SH2026120001"_s << u"SH2026120001\r\n"_s << true;
    QTest::newRow("LF and blanks around") << u"SH2026120001"_s << u"  SH2026120001 \n"_s << true;
    // The match is exact: a shorter prefix of the number is not accepted.
    QTest::newRow("a prefix is not the number") << u"SH2026120001"_s << u"SH202612000"_s << false;
    QTest::newRow("empty input") << u"SH2026120001"_s << u" \r\n"_s << false;
    // The whole input, quote included, is compared as one number, so it matches nothing.
    QTest::newRow("a quote is part of the number") << u"SH2026120001"_s << u"SH2026120001' or '1'='1"_s << false;
    QTest::newRow("voided, never signed back") << u"SH2026120001"_s << u"SH2026120001"_s << true;
}

void TestNoteTracking::scannedInput()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, signs);
    // Only the voided row is identified by its data tag; it inserts the note as 已作废 with flag -1.
    const bool voided = QByteArray(QTest::currentDataTag()).startsWith("voided");
    QSqlQuery q(m_testDb.db().connection());
    // fID 7 is free because init made a new, empty database for this row.
    q.prepare(u"insert into tsellout (fID, fNO, Fstate, fCancelFlag) values (7, ?, ?, ?)"_s);
    q.addBindValue(stored);
    q.addBindValue(voided ? u"已作废"_s : u"已打印"_s);
    q.addBindValue(voided ? -1 : 0);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    const SignBackService::Result r = SignBackService(m_testDb.db()).signBack(typed, QDate(2026, 12, 14));
    QCOMPARE(r.signedBack(), signs);
    // On a refusal the note keeps the state it was inserted with.
    QCOMPARE(valueOf(7, u"Fstate"_s).toString().trimmed(), signs ? u"已签回"_s : voided ? u"已作废"_s : u"已打印"_s);
    QCOMPARE(events(7).size(), signs ? 1 : 0);
}

void TestNoteTracking::signBacksListedByOperatorAndDate()
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << newNote();
    SignBackService mine(m_testDb.db());
    mine.setOperatorName(u"王五"_s);
    SignBackService other(m_testDb.db());
    other.setOperatorName(u"赵六"_s);
    QVERIFY(mine.signBack(numberOf(ids.at(0)), QDate(2026, 12, 14)).signedBack());
    // A CR/LF after the number is still accepted.
    QVERIFY(mine.signBack(numberOf(ids.at(1)) + u"\r\n"_s, QDate(2026, 12, 14)).signedBack());
    QVERIFY(other.signBack(numberOf(ids.at(2)), QDate(2026, 12, 14)).signedBack());
    QVERIFY(mine.signBack(numberOf(ids.at(3)), QDate(2026, 12, 15)).signedBack());
    // On failure the error text is returned as the list, so the QCOMPARE shows it.
    const auto listed = [this](const QString &op, const QDate &date) {
        QSqlQuery q(m_testDb.db().connection());
        q.prepare(SignBackService::signBacksSql());
        for (const QVariant &v : SignBackService::signBacksParams(op, date))
            q.addBindValue(v);
        QStringList got;
        if (!q.exec())
            return QStringList{q.lastError().text()};
        while (q.next())
            got << q.value(u"fNO"_s).toString().trimmed();
        return got;
    };
    QCOMPARE(listed(u"王五"_s, QDate(2026, 12, 14)), (QStringList{numberOf(ids.at(0)), numberOf(ids.at(1))}));
    QCOMPARE(listed(u"王五"_s, QDate(2026, 12, 15)), QStringList{numberOf(ids.at(3))});
    QCOMPARE(listed(u"赵六"_s, QDate(2026, 12, 14)), QStringList{numberOf(ids.at(2))});
    // The grid's statement reads the index of the operator's sign-backs by day.
    QString plan;
    QVERIFY2(m_testDb.usesIndex(SignBackService::signBacksSql(), u"ix_tsellout_posting"_s, &plan), qPrintable(plan));
    // The operator's name as stored with trailing blanks still lists it.
    exec(u"update tsellout set fpostinguser='赵六  ' where fpostinguser='赵六'"_s);
    QCOMPARE(listed(u"赵六"_s, QDate(2026, 12, 14)), QStringList{numberOf(ids.at(2))});
}

// Five notes are scanned at once from two threads, each on its own connection.
void TestNoteTracking::twoConnectionsScanOneNumber()
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << newNote();
    QStringList numbers;
    for (const qint64 id : std::as_const(ids))
        numbers << numberOf(id);
    // Two workstations scan the same five numbers at the same moment.
    std::atomic<int> ready{0};
    QMutex lock;
    // Indexed by worker, holding the positions in numbers that worker signed back. It and failures
    // are touched only under lock.
    QList<int> signedBy[2];
    QStringList failures;
    QList<QThread *> threads;
    for (int w = 0; w < 2; ++w) {
        threads << QThread::create([&, w] {
            shd::Database db;
            QString err;
            if (!db.open(m_testDb.target(), &err)) {
                QMutexLocker l(&lock);
                failures << err;
                // Counted even on failure, so the other thread does not wait forever for a second
                // ready.
                ++ready;
                return;
            }
            SignBackService s(db);
            s.setOperatorName(w == 0 ? u"甲"_s : u"乙"_s);
            ++ready;
            // Spins until both connections are open, so their scans overlap.
            while (ready.load() < 2)
                QThread::yieldCurrentThread();
            for (int i = 0; i < numbers.size(); ++i) {
                const SignBackService::Result r = s.signBack(numbers.at(i), QDate(2026, 12, 14));
                QMutexLocker l(&lock);
                if (r.outcome == SignBackService::Outcome::Failed)
                    failures << r.error.description;
                else if (r.signedBack())
                    signedBy[w] << i;
            }
        });
    }
    for (QThread *t : std::as_const(threads))
        t->start();
    for (QThread *t : std::as_const(threads)) {
        // Waits up to 120 seconds for each thread before the test fails.
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // Every number was accepted exactly once, by one of the two.
    QList<int> all = signedBy[0] + signedBy[1];
    std::sort(all.begin(), all.end());
    QCOMPARE(all, (QList<int>{0, 1, 2, 3, 4}));
    // One 签回 history row for each number, not one for each attempt.
    QCOMPARE(count(u"select count(*) from tnotehistory where fEvent=?"_s, {u"签回"_s}), 5);
}

// --- history ---------------------------------------------------------------------------------------

void TestNoteTracking::historyOfANote()
{
    const qint64 id = newNote();
    QVERIFY(id > 0);
    m_master->locate(u"fID"_s, id);
    QVERIFY(m_master->edit());
    m_master->setValue(u"fRemarks"_s, u"改"_s);
    QVERIFY(m_svc->save().accepted);
    // The first print of the saved note marks it. After the sign-back, markPrinted keeps the
    // state, yet still logs 打印 with 状态不变：已签回 as its detail.
    QCOMPARE(shd::NotePrintState::markPrinted(m_testDb.db(), id), shd::NotePrintState::Result::Marked);
    m_master->locate(u"fID"_s, id);
    QVERIFY(m_svc->audit().accepted);
    QVERIFY(SignBackService(m_testDb.db()).signBack(numberOf(id), QDate(2026, 12, 14)).signedBack());
    QCOMPARE(shd::NotePrintState::markPrinted(m_testDb.db(), id), shd::NotePrintState::Result::Kept);
    m_master->locate(u"fID"_s, id);
    QVERIFY(m_svc->voidBill().accepted);
    QVERIFY(NoteBatch(m_testDb.db()).apply(NoteBatch::Action::Printed, {id}).accepted);
    // One event for each step above, in the order the steps ran. The first is the creation in
    // newNote, before the edit's save.
    QCOMPARE(events(id), (QStringList{u"新建"_s, u"保存"_s, u"打印"_s, u"审核"_s, u"签回"_s, u"打印"_s, u"作废"_s,
                                      u"批量处理"_s}));
    const QList<NoteHistory::Entry> h = NoteHistory::ofNote(m_testDb.db(), id, nullptr);
    for (const NoteHistory::Entry &e : h) {
        QCOMPARE(e.number, numberOf(id));
        QCOMPARE(e.computer, NoteHistory::computerName());
        QVERIFY(!e.computer.isEmpty());
        QVERIFY(QDateTime::fromString(e.time, u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    }
    QCOMPARE(h.at(0).operatorName, u"王五"_s);
    // Index 5 is the second 打印, the one that left the signed-back state unchanged.
    QCOMPARE(h.at(5).detail, u"状态不变：已签回"_s);
    QCOMPARE(h.at(7).detail, u"已作废 → 已打印"_s);
}

void TestNoteTracking::historyOfADeletedNote()
{
    const qint64 id = newNote();
    const QString number = numberOf(id);
    m_master->locate(u"fID"_s, id);
    QVERIFY(m_svc->remove().accepted);
    QCOMPARE(count(u"select count(*) from tsellout where fID=?"_s, {id}), 0);
    // Looked up by number after the row is gone; the trailing blanks added to the number still
    // find it.
    const QList<NoteHistory::Entry> h = NoteHistory::ofNumber(m_testDb.db(), number + u"  "_s, nullptr);
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.last().event, u"删除"_s);
    // The history keeps the fID of the deleted note.
    QCOMPARE(h.last().noteId, id);
}

QTEST_GUILESS_MAIN(TestNoteTracking)
#include "tst_notetracking.moc"
