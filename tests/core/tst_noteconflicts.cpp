#include "data/database.h"
#include "data/dataset.h"
#include "data/schemascripts.h"
#include "data/uniquenotekeys.h"
#include "delivery/billnumbering.h"
#include "delivery/billservice.h"
#include "testdatabase.h"

#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using shd::BillService;
using shd::Dataset;
using shd::RuleVerdict;

namespace {

/// One workstation: its own connection to the shared database, the editor's two datasets on
/// it and the note rules over them.
struct Workstation
{
    shd::Database db;
    std::unique_ptr<Dataset> master;
    std::unique_ptr<Dataset> detail;
    std::unique_ptr<BillService> svc;

    bool open(const QString &target, QString *error)
    {
        if (!db.open(target, error))
            return false;
        master = std::make_unique<Dataset>(&db);
        detail = std::make_unique<Dataset>(&db);
        master->setSql(u"select * from tsellout order by fDate, fID"_s);
        detail->setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
        svc = std::make_unique<BillService>(db, master.get(), detail.get());
        svc->setOperatorName(u"乙"_s);
        svc->setToday(QDate(2026, 12, 13));
        if (!master->open() || !detail->open()) {
            *error = master->lastError().description + detail->lastError().description;
            return false;
        }
        return true;
    }
    ~Workstation()
    {
        svc.reset();
        detail.reset();
        master.reset();
    }
};

// The embedded engine's stand-in for another workstation getting in the way: a function that
// fails with the given code the first times it runs, called by a trigger of the step's table.
std::atomic<int> g_injectLeft{0};
int g_injectCode = SQLITE_BUSY;

void injectError(sqlite3_context *ctx, int, sqlite3_value **)
{
    if (g_injectLeft.fetch_sub(1) > 0) {
        sqlite3_result_error(ctx, "injected", -1);
        sqlite3_result_error_code(ctx, g_injectCode);
        return;
    }
    sqlite3_result_int(ctx, 0);
}

sqlite3 *handleOf(const shd::Database &db)
{
    const QVariant v = db.connection().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

/// A new note for `customer` with two lines, saved; its fID, or 0 with *error.
qint64 writeNote(Workstation &ws, const QString &customer, QString *error)
{
    BillService &svc = *ws.svc;
    RuleVerdict v = svc.newBill();
    if (v.accepted && !svc.fillCustomer(svc.customerByCode(customer)))
        v = RuleVerdict::refused(u"no customer "_s + customer, RuleVerdict::Error);
    for (const QString &name : {u"钉子"_s, u"螺丝"_s}) {
        if (v.accepted)
            v = svc.addLine();
        if (v.accepted) {
            ws.detail->setValue(u"FNAME"_s, name);
            ws.detail->setValue(u"fQty"_s, 2);
            ws.detail->setValue(u"fUnitPrice"_s, 1.5);
        }
    }
    if (v.accepted)
        v = svc.save();
    if (!v.accepted) {
        *error = v.message;
        return 0;
    }
    return ws.master->value(u"fID"_s).toLongLong();
}

} // namespace

/// Two workstations on one database: every change of a note's state states the state it
/// starts from, so a change made first on the other workstation is never overwritten.
class TestNoteConflicts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void otherWorkstationFirst_data();
    void otherWorkstationFirst();
    void numbersWhateverTheClocks();
    void duplicatesStillOpen();
    void handNumbersSharingAPrefixInParallel();
    void retryableErrorsAreRetried_data();
    void retryableErrorsAreRetried();

private:
    int count(const QString &sql) const;

    /// The stored note with this id and its lines, as text (empty when it is gone).
    QString stored(qint64 id) const;

    shd::TestDatabase m_testDb;
    Workstation m_a;
};

void TestNoteConflicts::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fFullName) values ('C1', '甲公司', '甲')"_s));
    m_testDb.close();
    QVERIFY2(m_a.open(m_testDb.target(), &err), qPrintable(err));
    m_a.svc->setOperatorName(u"甲"_s);
}

void TestNoteConflicts::cleanup()
{
    m_a.svc.reset();
    m_a.detail.reset();
    m_a.master.reset();
    m_a.db.close();
}

QString TestNoteConflicts::stored(qint64 id) const
{
    QStringList out;
    for (const QString &sql : {u"select * from tsellout where fID=?"_s, u"select * from tselloutsub where fID=? order by id"_s}) {
        QSqlQuery q(m_a.db.connection());
        q.prepare(sql);
        q.addBindValue(id);
        if (!q.exec())
            return q.lastError().text();
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i).toString();
            out << u"|"_s;
        }
    }
    return out.join(u',');
}

void TestNoteConflicts::otherWorkstationFirst_data()
{
    QTest::addColumn<QString>("first");   // what the other workstation does first
    QTest::addColumn<QString>("then");    // what this workstation then tries
    QTest::addColumn<bool>("auditedBefore");
    QTest::addColumn<bool>("editing");    // this workstation has the note open for editing
    QTest::newRow("audit after the other audited") << u"audit"_s << u"audit"_s << false << false;
    QTest::newRow("audit after the other deleted") << u"delete"_s << u"audit"_s << false << false;
    QTest::newRow("void after the other voided") << u"void"_s << u"void"_s << true << false;
    QTest::newRow("sign back after the other signed back") << u"signBack"_s << u"signBack"_s << false << false;
    QTest::newRow("sign back after the other voided") << u"void"_s << u"signBack"_s << true << false;
    QTest::newRow("delete after the other audited") << u"audit"_s << u"delete"_s << false << false;
    QTest::newRow("delete while editing after the other audited") << u"audit"_s << u"delete"_s << false << true;
    QTest::newRow("save after the other audited") << u"audit"_s << u"save"_s << false << true;
    QTest::newRow("save after the other deleted") << u"delete"_s << u"save"_s << false << true;
}

void TestNoteConflicts::otherWorkstationFirst()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(bool, auditedBefore);
    QFETCH(bool, editing);

    // A stored note with two lines, shown on both workstations.
    BillService &a = *m_a.svc;
    QVERIFY(a.newBill().accepted);
    QVERIFY(a.fillCustomer(a.customerByCode(u"C1"_s)));
    for (const QString &name : {u"钉子"_s, u"螺丝"_s}) {
        QVERIFY(a.addLine().accepted);
        m_a.detail->setValue(u"FNAME"_s, name);
        m_a.detail->setValue(u"fQty"_s, 2);
        m_a.detail->setValue(u"fUnitPrice"_s, 1.5);
    }
    const RuleVerdict saved = a.save();
    QVERIFY2(saved.accepted, qPrintable(saved.message));
    const qint64 id = m_a.master->value(u"fID"_s).toLongLong();
    if (auditedBefore)
        QVERIFY(a.audit().accepted);

    Workstation b;
    QString err;
    QVERIFY2(b.open(m_testDb.target(), &err), qPrintable(err));
    QVERIFY(b.master->locate(u"fID"_s, id));

    if (editing) {
        QVERIFY(m_a.master->edit());
        QVERIFY(m_a.master->setValue(u"fkhmc"_s, u"改过的名字"_s));
        m_a.detail->first();
        QVERIFY(m_a.detail->edit());
        QVERIFY(m_a.detail->setValue(u"fQty"_s, 9));
        QVERIFY(m_a.detail->post());
    }

    const QHash<QString, std::function<RuleVerdict(BillService &)>> actions{
        {u"audit"_s, [](BillService &s) { return s.audit(); }},
        {u"void"_s, [](BillService &s) { return s.voidBill(); }},
        {u"signBack"_s, [](BillService &s) { return s.signBack(); }},
        {u"delete"_s, [](BillService &s) { return s.remove(); }},
        {u"save"_s, [](BillService &s) { return s.save(); }},
    };
    const RuleVerdict byB = actions.value(first)(*b.svc);
    QVERIFY2(byB.accepted, qPrintable(byB.message));
    const QString before = stored(id);

    const RuleVerdict byA = actions.value(then)(a);
    QVERIFY(!byA.accepted);
    QCOMPARE(byA.message, BillService::changedElsewhereText());
    QCOMPARE(stored(id), before);
    QVERIFY(!m_a.db.inTransaction());
    if (editing) {
        // What was typed stays on screen, ready to be saved again or cancelled.
        QCOMPARE(m_a.master->state(), Dataset::Edit);
        QCOMPARE(m_a.master->text(u"fkhmc"_s), u"改过的名字"_s);
        QVERIFY(m_a.detail->hasPendingUpdates());
        QCOMPARE(m_a.detail->value(0, u"fQty"_s).toDouble(), 9.0);
    }
}

int TestNoteConflicts::count(const QString &sql) const
{
    QSqlQuery q(m_a.db.connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void TestNoteConflicts::numbersWhateverTheClocks()
{
    // This workstation's clock is right; one is a month behind, one a month ahead.
    Workstation behind, ahead;
    QString err;
    QVERIFY2(behind.open(m_testDb.target(), &err), qPrintable(err));
    QVERIFY2(ahead.open(m_testDb.target(), &err), qPrintable(err));
    behind.svc->setToday(QDate(2026, 11, 30));
    ahead.svc->setToday(QDate(2027, 1, 2));
    // A number already on a note (written by hand, say) is never drawn again.
    QSqlQuery q(m_a.db.connection());
    QVERIFY(q.exec(u"insert into tsellout (fID, fNO, fDate) values (9000, 'SH2026110002 ', '2026-11-29')"_s));

    QStringList numbers;
    for (Workstation *ws : {&m_a, &behind, &m_a, &ahead, &m_a, &behind, &ahead}) {
        const qint64 id = writeNote(*ws, u"C1"_s, &err);
        QVERIFY2(id > 0, qPrintable(err));
        numbers << ws->master->text(u"fNO"_s);
    }
    QCOMPARE(numbers, (QStringList{u"SH2026120001"_s, u"SH2026110001"_s, u"SH2026120002"_s, u"SH2027010001"_s,
                                   u"SH2026120003"_s, u"SH2026110003"_s, u"SH2027010002"_s}));

    // The unique indexes refuse a forged duplicate number (blanks or not) and a second note id.
    QVERIFY(shd::UniqueNoteKeys::present(m_a.db.connection()));
    QVERIFY(!q.exec(u"insert into tsellout (fID, fNO) values (9001, 'SH2026120002 ')"_s));
    QVERIFY(!q.exec(u"insert into tsellout (fID, fNO) values (9000, 'X1')"_s));
    QCOMPARE(count(u"select count(*) from tsellout where fID>=9001"_s), 0);
}

void TestNoteConflicts::duplicatesStillOpen()
{
    // A database of the first schema that already holds two notes with one number, and two
    // with one id, is brought up to date: it opens, and says once which they are.
    m_a.db.close();
    QString err;
    QString target = m_testDb.filePath(u"old.pmc"_s);
    QString schema;
    if (shd::TestDatabase::onServer())
        target = shd::TestDatabase::newServerTarget(&schema);
    QVERIFY2(shd::Database::createDelivered(target, &err), qPrintable(err));
    {
        const QString name = u"raw"_s;
        if (shd::TestDatabase::onServer()) {
            QVERIFY2(shd::openServerConnection(name, target, &err), qPrintable(err));
        } else {
            QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            raw.setDatabaseName(target);
            QVERIFY(raw.open());
        }
        QSqlQuery q(QSqlDatabase::database(name, false));
        QVERIFY2(q.exec(u"insert into tsellout (fID, fNO) values (1, 'SH2026120001'), (2, 'SH2026120001 '), "
                        "(3, 'SH2026120002'), (3, 'SH2026120003')"_s),
                 qPrintable(q.lastError().text()));
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);

    auto db = std::make_unique<shd::Database>();
    QVERIFY2(db->open(target, &err), qPrintable(err));
    QCOMPARE(db->schemaVersion(), shd::SchemaScripts::latestVersion());
    QCOMPARE(db->notices().size(), 1);
    QVERIFY2(db->notices().constFirst().contains(u"单号 SH2026120001 重复 2 次"_s), qPrintable(db->notices().constFirst()));
    QVERIFY(db->notices().constFirst().contains(u"送货单内码 3 重复 2 次"_s));
    QVERIFY(!shd::UniqueNoteKeys::present(db->connection()));
    QCOMPARE(shd::UniqueNoteKeys::duplicates(db->connection()).size(), 2);
    // Opened again: nothing said again (the check still lists them).
    QVERIFY2(db->open(target, &err), qPrintable(err));
    QVERIFY(db->notices().isEmpty());
    // Once they are resolved, the next opening makes the indexes.
    QSqlQuery q(db->connection());
    QVERIFY(q.exec(u"update tsellout set fNO='SH2026120009', fID=4 where fNO='SH2026120001 '"_s));
    QVERIFY(q.exec(u"update tsellout set fID=5 where fNO='SH2026120003'"_s));
    QVERIFY2(db->open(target, &err), qPrintable(err));
    QVERIFY(shd::UniqueNoteKeys::present(db->connection()));
    QVERIFY(shd::UniqueNoteKeys::duplicates(db->connection()).isEmpty());
    db.reset();
    shd::TestDatabase::dropSchema(schema);
}

void TestNoteConflicts::handNumbersSharingAPrefixInParallel()
{
    // Neither customer has a full name: their hand numbers share the prefix yyMM.
    QSqlQuery q(m_a.db.connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('K1', '丙'), ('K2', '丁')"_s));
    constexpr int kNotes = 8;
    QStringList failures;
    QMutex failuresLock;
    QList<QThread *> threads;
    for (const QString &customer : {u"K1"_s, u"K2"_s, u"K1"_s, u"K2"_s}) {
        threads << QThread::create([this, customer, &failures, &failuresLock] {
            Workstation ws;
            QString err;
            if (ws.open(m_testDb.target(), &err)) {
                for (int i = 0; i < kNotes && err.isEmpty(); ++i)
                    writeNote(ws, customer, &err);
            }
            if (!err.isEmpty()) {
                QMutexLocker lock(&failuresLock);
                failures << err;
            }
        });
    }
    for (QThread *t : std::as_const(threads))
        t->start();
    for (QThread *t : std::as_const(threads)) {
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 4 * kNotes);
    QCOMPARE(count(u"select count(distinct fHandWorkNO) from tsellout"_s), 4 * kNotes);
    QCOMPARE(count(u"select count(distinct fNO) from tsellout"_s), 4 * kNotes);
    QCOMPARE(count(u"select count(*) from tsellout where fHandWorkNO like '2612%'"_s), 4 * kNotes);
}

void TestNoteConflicts::retryableErrorsAreRetried_data()
{
    QTest::addColumn<QString>("table");   // the step of the save that meets the error
    QTest::addColumn<QString>("code");    // the server's code; the embedded engine's busy or locked
    for (const QString &table : {u"tbillcounter"_s, u"tsellout"_s, u"tselloutsub"_s, u"tproduct_customprice"_s}) {
        QTest::addRow("%s serialization failure / busy", qPrintable(table)) << table << u"40001"_s;
        QTest::addRow("%s deadlock / locked", qPrintable(table)) << table << u"40P01"_s;
    }
}

void TestNoteConflicts::retryableErrorsAreRetried()
{
    QFETCH(QString, table);
    QFETCH(QString, code);
    QSqlQuery q(m_a.db.connection());
    const bool server = shd::TestDatabase::onServer();
    if (server) {
        // A sequence is not rolled back with the failed attempt: only the first insert fails.
        QVERIFY(q.exec(u"create sequence shd_inject_seq"_s));
        QVERIFY2(q.exec(u"create function shd_inject() returns trigger language plpgsql as $$ begin "
                        "if nextval('shd_inject_seq') = 1 then raise exception 'injected' using errcode = '%1'; "
                        "end if; return new; end $$"_s.arg(code)),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(u"create trigger shd_inject before insert on %1 for each row execute function shd_inject()"_s.arg(table)),
                 qPrintable(q.lastError().text()));
    } else {
        sqlite3 *h = handleOf(m_a.db);
        QVERIFY(h);
        g_injectCode = code == u"40001"_s ? SQLITE_BUSY : SQLITE_LOCKED;
        g_injectLeft = 1;
        QCOMPARE(sqlite3_create_function_v2(h, "shd_inject", 0, SQLITE_UTF8, nullptr, injectError, nullptr, nullptr,
                                            nullptr),
                 SQLITE_OK);
        QVERIFY2(q.exec(u"create trigger shd_inject before insert on %1 when shd_inject() begin select 1; end"_s.arg(table)),
                 qPrintable(q.lastError().text()));
    }

    QString err;
    const qint64 id = writeNote(m_a, u"C1"_s, &err);
    QVERIFY2(id > 0, qPrintable(err));
    // The error was met, and the save run again stored everything exactly once.
    if (server)
        QCOMPARE(count(u"select last_value from shd_inject_seq"_s) > 1, true);
    else
        QVERIFY(g_injectLeft < 0);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
    QCOMPARE(count(u"select count(*) from tsellout where fNO='SH2026120001' and fHandWorkNO='甲26120001'"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub where fID=%1"_s.arg(id)), 2);
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 2);
    QVERIFY(q.exec(server ? u"drop trigger shd_inject on %1"_s.arg(table) : u"drop trigger shd_inject"_s));
}

QTEST_GUILESS_MAIN(TestNoteConflicts)
#include "tst_noteconflicts.moc"
