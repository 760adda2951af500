#include "data/database.h"
#include "data/dataset.h"
#include "delivery/billservice.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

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

private:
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

QTEST_GUILESS_MAIN(TestNoteConflicts)
#include "tst_noteconflicts.moc"
