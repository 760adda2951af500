/*
 * Tests BillService, the service behind the delivery-note editor, on a freshly created database.
 * Each test adds customers C1 and C2 and opens a master dataset over tsellout and a detail dataset
 * over tselloutsub. It then drives the service as the editor does: newBill, fillCustomer, addLine
 * and setValue on the lines, then post or save. Checked are numbering through tbilltype and
 * tbillcounter, rollback of failed saves, line and amount limits, master data added from notes,
 * hand numbers, audit, void and sign-back, customer prices, the search SQL, and the indexes its
 * statements use.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "delivery/billnumbering.h"
#include "delivery/billservice.h"
#include "delivery/deliverynotequery.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using shd::BillService;
using shd::Dataset;

class TestBillService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void numbering_data();
    void numbering();
    void missingBillTypeTakesNoNumber();
    void noCustomerIsRefusedWithoutNumber();
    void savesNoteWithNumbersAndTotal();
    void failedLineBatchRollsBackAndRetries();
    void cancelledNoteLeavesGaps();
    void lineLimit_data();
    void lineLimit();
    void namelessLines();
    void amountRange_data();
    void amountRange();
    void amountReplacesTypedValue();
    void masterDataAddedOnce();
    void masterDataIgnoresBlanksAndCase();
    void handNumberSequenceAndCollision();
    void auditVoidSignBack();
    void deleteRemovesLinesAndRefusesAudited();
    void priceLookup_data();
    void priceLookup();
    void priceStoredOnceAndUpdated();
    void unpricedLineIsSkippedAndNamed();
    void failedPriceWriteRollsBackTheNote();
    void search_data();
    void search();
    void searchByCustomer();
    void statementsUseIndexes_data();
    void statementsUseIndexes();

private:
    /// A fresh editor-like pair of datasets with the service on them.
    void openNotes();
    /// A new note for customer C1 with the given lines (name, qty, price), not yet saved.
    void newNote(const QList<std::tuple<QString, double, double>> &lines, const QString &customer = u"C1"_s);
    int count(const QString &sql) const;
    void exec(const QString &sql) const;

    shd::TestDatabase m_testDb;
    std::unique_ptr<Dataset> m_master;
    std::unique_ptr<Dataset> m_detail;
    std::unique_ptr<BillService> m_svc;
};

void TestBillService::init()
{
    QString err;
    // C1 has a full name ('甲'), which its hand numbers start with; C2 has none.
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    exec(u"insert into tcustomer (fCode, fName, fFullName, fRelation, fTel, fAddress) "
         "values ('C1', '甲公司', '甲', '李四', '555', '一号路')"_s);
    exec(u"insert into tcustomer (fCode, fName) values ('C2', '乙公司')"_s);
    openNotes();
}

void TestBillService::cleanup()
{
    // The service works on both datasets and all three on the database, so they are released in
    // that order before it closes.
    m_svc.reset();
    m_detail.reset();
    m_master.reset();
    m_testDb.close();
}

void TestBillService::openNotes()
{
    // The old service is dropped before the datasets it works on are replaced.
    m_svc.reset();
    m_master = std::make_unique<Dataset>(&m_testDb.db());
    m_detail = std::make_unique<Dataset>(&m_testDb.db());
    m_master->setSql(u"select * from tsellout order by fDate, fID"_s);
    m_detail->setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
    m_svc = std::make_unique<BillService>(m_testDb.db(), m_master.get(), m_detail.get());
    m_svc->setOperatorName(u"王五"_s);
    // Today is fixed, so numbers drawn here fall in 2026-12: SH202612… and hand numbers 甲2612….
    m_svc->setToday(QDate(2026, 12, 13));
    QVERIFY(m_master->open());
    QVERIFY(m_detail->open());
}

// Each line is posted as soon as its values are set, so the line rules run on every line as they
// do when typed in the editor.
void TestBillService::newNote(const QList<std::tuple<QString, double, double>> &lines, const QString &customer)
{
    QVERIFY(m_svc->newBill().accepted);
    QVERIFY(m_svc->fillCustomer(m_svc->customerByCode(customer)));
    for (const auto &[name, qty, price] : lines) {
        QVERIFY(m_svc->addLine().accepted);
        m_detail->setValue(u"FNAME"_s, name);
        m_detail->setValue(u"fQty"_s, qty);
        m_detail->setValue(u"fUnitPrice"_s, price);
        m_detail->post();
    }
}

// Answers the first column of the first row as an int; -1 when the query fails or gives no row.
int TestBillService::count(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void TestBillService::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + u" — "_s + sql));
}

void TestBillService::numbering_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<QString>("expected");
    // A number is the trimmed tag, the year and month, and a counter of at least four digits. The
    // counter restarts when the month last stored differs, even if only the year differs; 9999+1
    // widens to five digits instead of wrapping.
    QTest::newRow("first of all") << u"SH"_s << 0 << QString() << u"SH2026120001"_s;
    QTest::newRow("same month continues") << u"SH"_s << 6 << u"2026-12-01"_s << u"SH2026120007"_s;
    QTest::newRow("first of a month") << u"SH"_s << 42 << u"2026-11-30"_s << u"SH2026120001"_s;
    QTest::newRow("same month of a later year") << u"SH"_s << 42 << u"2025-12-20"_s << u"SH2026120001"_s;
    QTest::newRow("counter 9999") << u"SH"_s << 9998 << u"2026-12-01"_s << u"SH2026129999"_s;
    QTest::newRow("counter 10000 keeps five digits") << u"SH"_s << 9999 << u"2026-12-01"_s << u"SH20261210000"_s;
    QTest::newRow("empty tag") << QString() << 0 << QString() << u"2026120001"_s;
    QTest::newRow("tag with blanks") << u" SH  "_s << 0 << QString() << u"SH2026120001"_s;
}

void TestBillService::numbering()
{
    QFETCH(QString, tag);
    QFETCH(int, counter);
    QFETCH(QString, lastDate);
    QFETCH(QString, expected);
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"update tCompanyInfo set fXstag=?"_s);
    q.addBindValue(tag);
    QVERIFY(q.exec());
    if (!lastDate.isEmpty()) {
        // A counter row for bill type 2 under the month ('yyyy-MM') it was last drawn in, holding
        // the counter the next number follows.
        q.prepare(u"insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (2, ?, ?)"_s);
        q.addBindValue(lastDate.left(7));
        q.addBindValue(counter);
        QVERIFY(q.exec());
    }
    shd::BillNumbering numbering(m_testDb.db());
    QCOMPARE(numbering.drawBillNumber(QDate(2026, 12, 13)), expected);
    // Drawing also stamps bill type 2's fdate with the day the number was drawn for.
    QCOMPARE(count(u"select count(*) from tbilltype where fID=2 and fdate='2026-12-13'"_s), 1);
}

void TestBillService::missingBillTypeTakesNoNumber()
{
    newNote({{u"钉子"_s, 1, 1}});
    // With no bill types, no number can be drawn: post must refuse before anything is written and
    // leave the note in Insert.
    exec(u"delete from tbilltype"_s);
    const shd::RuleVerdict v = m_svc->post();
    QVERIFY(!v.accepted);
    QVERIFY2(v.message.startsWith(u"取单据号失败！\r\n"_s), qPrintable(v.message));
    QCOMPARE(m_master->state(), Dataset::Insert);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
    // and a new note cannot reserve an id either
    m_svc->cancel();
    QVERIFY(m_svc->newBill().message.startsWith(u"新增单据失败！"_s));
}

void TestBillService::noCustomerIsRefusedWithoutNumber()
{
    QVERIFY(m_svc->newBill().accepted);
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"FNAME"_s, u"钉子"_s);
    const shd::RuleVerdict v = m_svc->post();
    QCOMPARE(v.message, u"请指定客户！"_s);
    QCOMPARE(m_master->state(), Dataset::Insert);
    // foutnumber still 0: the missing customer is refused before any number is drawn.
    QCOMPARE(count(u"select foutnumber from tbilltype where fID=2"_s), 0);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
}

void TestBillService::savesNoteWithNumbersAndTotal()
{
    newNote({{u"钉子"_s, 3, 0.1}, {u"螺丝"_s, 7, 0.7}, {u"锤子"_s, 1, 19.99}});
    // newBill fills the out type and depot itself, and fMaker from the operator name.
    QCOMPARE(m_master->value(u"fOutType"_s).toString(), u"1"_s);
    QCOMPARE(m_master->value(u"fOutDepot"_s).toInt(), 31);
    QCOMPARE(m_master->text(u"fMaker"_s), u"王五"_s);
    const qint64 id = m_master->value(u"fID"_s).toLongLong();
    QVERIFY(id > 0);
    const shd::RuleVerdict v = m_svc->save();
    QVERIFY2(v.accepted, qPrintable(v.message));
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(m_master->state(), Dataset::Browse);
    QCOMPARE(m_master->text(u"fNO"_s), u"SH2026120001"_s);
    // Hand number: the customer's full name, yyMM, then C1's first counter of the month.
    QCOMPARE(m_master->text(u"fHandWorkNO"_s), u"甲26120001"_s);
    QCOMPARE(m_master->text(u"Fstate"_s), u"未打印"_s);
    QCOMPARE(m_master->text(u"fkhmc"_s), u"甲公司"_s);
    QCOMPARE(m_master->text(u"flxdz"_s), u"一号路"_s);
    // The total is the sum of qty × price over the lines: 3×0.1 + 7×0.7 + 1×19.99.
    QCOMPARE(m_master->value(u"famountmoney"_s).toDouble(), 0.3 + 4.9 + 19.99);
    QCOMPARE(count(u"select count(*) from tselloutsub where fID=%1"_s.arg(id)), 3);
    QCOMPARE(m_detail->recordCount(), 3);
    // A later edit re-totals without a new number.
    QVERIFY(m_master->edit());
    m_detail->first();
    QVERIFY(m_detail->edit());
    m_detail->setValue(u"fQty"_s, 30);
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(m_master->text(u"fNO"_s), u"SH2026120001"_s);
    QCOMPARE(m_master->value(u"famountmoney"_s).toDouble(), 3.0 + 4.9 + 19.99);
    // foutnumber is still 1 after the second save: an edit draws no number.
    QCOMPARE(count(u"select foutnumber from tbilltype where fID=2"_s), 1);
}

void TestBillService::failedLineBatchRollsBackAndRetries()
{
    // Every line insert fails, so the note row written with them must be rolled back as well.
    QVERIFY(m_testDb.refuseInserts(u"refuse_lines"_s, u"tselloutsub"_s, u"行写入被拒绝"_s));
    newNote({{u"钉子"_s, 2, 1.5}, {u"螺丝"_s, 1, 1}});
    const shd::RuleVerdict v = m_svc->post();
    QVERIFY(!v.accepted);
    QVERIFY2(v.message.startsWith(u"存盘失败！\r\n"_s) && v.message.contains(u"行写入被拒绝"_s), qPrintable(v.message));
    QCOMPARE(m_master->state(), Dataset::Insert);
    // The refused lines stay cached in the detail dataset, so the retry below posts them again
    // without retyping.
    QVERIFY(m_detail->hasPendingUpdates());
    QCOMPARE(m_detail->recordCount(), 2);
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);

    // Nothing is left locked: another connection writes at once, without waiting.
    {
        QString error;
        if (shd::TestDatabase::onServer()) {
            QVERIFY2(shd::openServerConnection(u"other"_s, m_testDb.target(), &error), qPrintable(error));
            QVERIFY(QSqlQuery(QSqlDatabase::database(u"other"_s, false)).exec(u"set lock_timeout = '100ms'"_s));
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            db.setDatabaseName(m_testDb.path());
            db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
            QVERIFY(db.open());
        }
        QSqlDatabase other = QSqlDatabase::database(u"other"_s, false);
        QSqlQuery q(other);
        QVERIFY2(q.exec(u"insert into tseller (fcode, fname) values ('9', '赵六')"_s), qPrintable(q.lastError().text()));
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);

    QVERIFY(m_testDb.allowInserts(u"refuse_lines"_s, u"tselloutsub"_s));
    const shd::RuleVerdict retry = m_svc->post();
    QVERIFY2(retry.accepted, qPrintable(retry.message));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2);
    // The number drawn for the failed attempt stays with the note.
    QCOMPARE(count(u"select foutnumber from tbilltype where fID=2"_s), 1);
    QCOMPARE(count(u"select count(*) from tsellout where fNO='SH2026120001' and famountmoney=4"_s), 1);
}

void TestBillService::cancelledNoteLeavesGaps()
{
    QVERIFY(m_testDb.refuseInserts(u"refuse_lines"_s, u"tselloutsub"_s, u"no"_s));
    newNote({{u"钉子"_s, 1, 1}});
    const qint64 firstId = m_master->value(u"fID"_s).toLongLong();
    // Both the id reserved by newBill and the number drawn here are given up by the cancel below.
    QVERIFY(!m_svc->post().accepted); // numbered, then the lines failed
    m_svc->cancel();
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(m_detail->recordCount(), 0);
    QVERIFY(m_testDb.allowInserts(u"refuse_lines"_s, u"tselloutsub"_s));
    newNote({{u"钉子"_s, 1, 1}});
    // The next note gets the next id and number SH2026120002, so the abandoned ones remain gaps.
    QCOMPARE(m_master->value(u"fID"_s).toLongLong(), firstId + 1);
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(m_master->text(u"fNO"_s), u"SH2026120002"_s);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
}

void TestBillService::lineLimit_data()
{
    // frows in tCompanyInfo caps the lines per note; 0 lets no line in at all.
    QTest::addColumn<int>("frows");
    QTest::addColumn<int>("accepted");
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
}

void TestBillService::lineLimit()
{
    QFETCH(int, frows);
    QFETCH(int, accepted);
    exec(u"update tCompanyInfo set frows=%1"_s.arg(frows));
    QString refused;
    // Lines appended straight from the grid are refused through this callback rather than through
    // a verdict.
    m_svc->lineRefused = [&refused](const shd::RuleVerdict &v) { refused = v.message; };
    QVERIFY(m_svc->newBill().accepted);
    for (int i = 0; i < accepted; ++i) {
        QVERIFY(m_svc->addLine().accepted);
        m_detail->setValue(u"FNAME"_s, u"P%1"_s.arg(i));
        QVERIFY(m_detail->post());
    }
    QCOMPARE(m_svc->addLine().message, u"超过每张最多开单数！"_s);
    // Inserting from the grid meets the same rule.
    QVERIFY(!m_detail->append());
    QCOMPARE(refused, u"超过每张最多开单数！"_s);
    QCOMPARE(m_detail->recordCount(), accepted);
}

void TestBillService::namelessLines()
{
    // An empty row is dropped; a row with a quantity and a price but no name is refused by its
    // number and stays as typed, and nothing is saved while it is there.
    newNote({{u"钉子"_s, 1, 1}});
    QVERIFY(m_svc->addLine().accepted);
    // An untouched new line is dropped on post: post answers false, the dataset is back in Browse,
    // and one line remains.
    QVERIFY(m_detail->post() == false && m_detail->state() == Dataset::Browse);
    QCOMPARE(m_detail->recordCount(), 1);
    QStringList told;
    m_svc->lineRefused = [&told](const shd::RuleVerdict &v) { told << v.message; };
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"fcode"_s, u"q01"_s);
    m_detail->setValue(u"fQty"_s, 5);
    m_detail->setValue(u"fUnitPrice"_s, 5);
    // A line with a code, quantity and price but no name is refused by its number and stays in
    // Insert with what was typed.
    QVERIFY(!m_detail->post());
    QCOMPARE(told, QStringList{u"第 2 行没有品名"_s});
    QCOMPARE(m_detail->state(), Dataset::Insert);
    const shd::RuleVerdict v = m_svc->save();
    QVERIFY(!v.accepted);
    // Save names the same line in its verdict and does not call lineRefused again.
    QCOMPARE(v.message, u"第 2 行没有品名"_s);
    QCOMPARE(told.size(), 1); // the save says it once, itself
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
    // Named, the line is saved with the others.
    m_detail->setValue(u"FNAME"_s, u"螺母"_s);
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2);
    // 1×1 + 5×5 = 26.
    QCOMPARE(m_master->value(u"famountmoney"_s).toDouble(), 26.0);
}

void TestBillService::amountRange_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("otherLine"); // a first line's amount as qty×1, empty for none
    QTest::addColumn<QString>("message");   // the refusal of the price, empty when taken
    // Amounts keep 13 integer digits. 99999999.99 × 100000 = 9999999999000 has exactly 13.
    // Multiplied by 99999999.99 instead, it goes far beyond.
    QTest::newRow("largest amount") << u"99999999.99"_s << u"100000.0000"_s << QString() << QString();
    QTest::newRow("amount beyond thirteen digits")
        << u"99999999.99"_s << u"99999999.99"_s << QString() << u"第 1 行金额超出范围：最多 13 位整数"_s;
    // Each amount fits here, 99999999 × 100000 and 99999999.99 × 50000, but together they make
    // 14999999899500, 14 digits, so the second line's price is refused for the total.
    QTest::newRow("total beyond thirteen digits")
        << u"99999999.99"_s << u"50000"_s << u"99999999"_s << u"第 2 行使合计金额超出范围：最多 13 位整数"_s;
    QTest::newRow("negative amounts alike")
        << u"-99999999.99"_s << u"99999999.99"_s << QString() << u"第 1 行金额超出范围：最多 13 位整数"_s;
}

// An amount a total cannot hold to the cent is refused where the price is typed, naming the
// line; a total stays exact below it.
void TestBillService::amountRange()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, otherLine);
    QFETCH(QString, message);
    newNote({});
    if (!otherLine.isEmpty()) {
        QVERIFY(m_svc->addLine().accepted);
        m_detail->setValue(u"FNAME"_s, u"钉子"_s);
        QVERIFY(m_detail->setValue(u"fQty"_s, otherLine));
        QVERIFY(m_detail->setValue(u"fUnitPrice"_s, 100000));
        QVERIFY(m_detail->post());
    }
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"FNAME"_s, u"锤子"_s);
    QVERIFY(m_detail->setValue(u"fQty"_s, qty));
    QString why;
    QCOMPARE(m_detail->setValue(u"fUnitPrice"_s, price, &why), message.isEmpty());
    QCOMPARE(why, message);
    if (!message.isEmpty()) {
        // A refused price is not kept: the field stays null.
        QVERIFY(m_detail->isNull(u"fUnitPrice"_s));
        return;
    }
    QVERIFY(m_svc->save().accepted);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select famountmoney from tsellout"_s) && q.next());
    // Read back as text, so the 13-digit total must come back whole, with no fraction or exponent.
    QCOMPARE(q.value(0).toString(), u"9999999999000"_s);
}

void TestBillService::amountReplacesTypedValue()
{
    newNote({});
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"FNAME"_s, u"钉子"_s);
    m_detail->setValue(u"fUnitPrice"_s, 1.5);
    m_detail->setValue(u"fQty"_s, 2);
    // The amount is qty × price, 2 × 1.5 = 3, computed as the values are set.
    QCOMPARE(m_detail->value(u"fMoney"_s).toDouble(), 3.0);
    m_detail->setValue(u"fMoney"_s, 4);
    QVERIFY(m_detail->post());
    // A typed amount of 4 is replaced by the computed 3 when the line is posted.
    QCOMPARE(m_detail->value(u"fMoney"_s).toDouble(), 3.0);
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(count(u"select count(*) from tselloutsub where fMoney=3"_s), 1);
}

// A customer and a product the database does not know are added from the note, once only. This
// holds though the product is on two lines and the note is saved twice.
void TestBillService::masterDataAddedOnce()
{
    const int products = count(u"select count(*) from tproduct"_s);
    QVERIFY(m_svc->newBill().accepted);
    m_master->setValue(u"fkhbh"_s, u"N1"_s);
    m_master->setValue(u"fkhmc"_s, u"新客户 "_s);
    m_master->setValue(u"flxr"_s, u"钱七"_s);
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"fcode"_s, u"X1"_s);
    m_detail->setValue(u"FNAME"_s, u"新产品"_s);
    m_detail->setValue(u"FUNITS"_s, u"箱"_s);
    QVERIFY(m_detail->post());
    QVERIFY(m_svc->addLine().accepted); // the same product once more on the note
    m_detail->setValue(u"fcode"_s, u"X1"_s);
    m_detail->setValue(u"FNAME"_s, u"新产品"_s);
    m_detail->setValue(u"FUNITS"_s, u"箱"_s);
    QVERIFY(m_detail->post());
    QVERIFY(m_svc->save().accepted);
    QVERIFY(m_master->edit());
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(count(u"select count(*) from tproduct"_s), products + 1);
    // The new product goes under type code '001', with an empty spec and fStatus -1.
    QCOMPARE(count(u"select count(*) from tproduct where fCode='X1' and fName='新产品' and fSpec='' and fUnitsName='箱' "
                   "and fTypeCode='001' and fStatus=-1"_s), 1);
    // The name is stored trimmed; the customer goes under area '001' with its contact as
    // fRelation.
    QCOMPARE(count(u"select count(*) from tcustomer where fName='新客户' and fCode='N1' and fRelation='钱七' "
                   "and fAreaCode='001' and fStatus=-1"_s), 1);
    // C1, C2 and the new customer.
    QCOMPARE(count(u"select count(*) from tcustomer"_s), 3);
}

// Known entries are matched on trimmed, case-folded fields: ' c1 ' finds C1, ' p1'/'NAIL '/'5CM'
// finds P1/Nail/5cm, and a new name under C2's code adds no customer.
void TestBillService::masterDataIgnoresBlanksAndCase()
{
    exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus) values ('P1', 'Nail', '5cm', '盒', -1)"_s);
    const int products = count(u"select count(*) from tproduct"_s);
    const int customers = count(u"select count(*) from tcustomer"_s);
    // A product typed with other blanks and letter case; the customer's name likewise, and a
    // second note naming a new name under customer C2's code.
    for (const auto &[code, name] : {std::pair{u" c1 "_s, u" 甲公司 "_s}, std::pair{u"c2"_s, u"乙公司（新）"_s}}) {
        QVERIFY(m_svc->newBill().accepted);
        m_master->setValue(u"fkhbh"_s, code);
        m_master->setValue(u"fkhmc"_s, name);
        QVERIFY(m_svc->addLine().accepted);
        m_detail->setValue(u"fcode"_s, u" p1"_s);
        m_detail->setValue(u"FNAME"_s, u"NAIL "_s);
        m_detail->setValue(u"FSPEC"_s, u"5CM"_s);
        m_detail->setValue(u"FUNITS"_s, u"盒"_s);
        QVERIFY(m_detail->post());
        const shd::RuleVerdict v = m_svc->save();
        QVERIFY2(v.accepted, qPrintable(v.message));
    }
    QCOMPARE(count(u"select count(*) from tproduct"_s), products);
    QCOMPARE(count(u"select count(*) from tcustomer"_s), customers);
}

// Hand numbers count per customer and month.
void TestBillService::handNumberSequenceAndCollision()
{
    QStringList hands;
    for (int i = 0; i < 3; ++i) {
        newNote({{u"钉子"_s, 1, 1}});
        QVERIFY(m_svc->save().accepted);
        hands << m_master->text(u"fHandWorkNO"_s);
    }
    QCOMPARE(hands, (QStringList{u"甲26120001"_s, u"甲26120002"_s, u"甲26120003"_s}));
    // Customer C2 has no full name: its numbers begin with the year; a note of last month
    // does not count.
    exec(u"insert into tsellout (fID, fkhbh, fDate, fHandWorkNO) values (999, 'C2', '2026-11-30', '26110001')"_s);
    newNote({{u"钉子"_s, 1, 1}}, u"C2"_s);
    QVERIFY(m_svc->save().accepted);
    // C2 has no full name, so its number is only yyMM and the counter; its November note is not
    // counted toward December.
    QCOMPARE(m_master->text(u"fHandWorkNO"_s), u"26120001"_s);
    // After deleting the first note of C1, the count points at 0003, which is still in use.
    exec(u"delete from tsellout where fHandWorkNO='甲26120001'"_s);
    newNote({{u"钉子"_s, 1, 1}});
    QVERIFY(m_svc->save().accepted);
    // After the deletion, C1 has two December notes, so counting points at 0003, which is taken;
    // the number moves on to 0004.
    QCOMPARE(m_master->text(u"fHandWorkNO"_s), u"甲26120004"_s);
}

void TestBillService::auditVoidSignBack()
{
    newNote({{u"钉子"_s, 1, 1}});
    QVERIFY(m_svc->save().accepted);
    // Void is refused with a message until the note has been audited.
    QVERIFY(m_svc->voidBill().message.size() > 0); // not audited yet
    QVERIFY(m_svc->audit().accepted);
    // Audit records the flag, the operator and today's date.
    QCOMPARE(count(u"select count(*) from tsellout where fSubmitFlag<>0 and fSubmitUser='王五' "
                   "and fSubmitDate='2026-12-13'"_s), 1);
    // A second audit is refused.
    QVERIFY(!m_svc->audit().accepted);
    QVERIFY(m_svc->voidBill().accepted);
    QCOMPARE(m_testDb.logRows(u"作废送货单 SH2026120001"_s), 1);
    QCOMPARE(m_master->text(u"Fstate"_s), u"已作废"_s);
    QVERIFY(m_master->toBool(u"fCancelFlag"_s));
    QVERIFY(m_master->toBool(u"fBeCancel"_s));
    // fCancelNO stays empty after a void.
    QCOMPARE(m_master->text(u"fCancelNO"_s), QString());
    QCOMPARE(m_master->text(u"fCancelUser"_s), u"王五"_s);
    QVERIFY(m_svc->signBack().accepted);
    QCOMPARE(m_master->text(u"Fstate"_s), u"已签回"_s);
    // Sign-back leaves fpostingflag 0 and no posting user.
    QCOMPARE(count(u"select count(*) from tsellout where fpostingflag=0 and fpostinguser is null"_s), 1);
    const shd::RuleVerdict again = m_svc->signBack();
    // A second sign-back is refused and names the note by its number.
    QCOMPARE(again.message, u"单据号:[SH2026120001]已签回"_s);
}

void TestBillService::deleteRemovesLinesAndRefusesAudited()
{
    newNote({{u"钉子"_s, 1, 1}, {u"螺丝"_s, 1, 1}});
    QVERIFY(m_svc->save().accepted);
    newNote({{u"锤子"_s, 1, 1}});
    QVERIFY(m_svc->save().accepted);
    QVERIFY(m_svc->audit().accepted);
    // The current note, the audited second one, cannot be deleted.
    QVERIFY(!m_svc->remove().accepted);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 2);
    QVERIFY(m_master->locate(u"fNO"_s, u"SH2026120001"_s));
    QVERIFY(m_svc->remove().accepted);
    // Only the deletion that happened is logged, with its note.
    QCOMPARE(count(u"select count(*) from tsyslog"_s), 1);
    QCOMPARE(m_testDb.logRows(u"删除送货单 SH2026120001"_s), 1);
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
    // Deleting the first note also removed its two lines, leaving the other note's one.
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 1);
    QCOMPARE(m_master->recordCount(), 1);
}

void TestBillService::priceLookup_data()
{
    // The price table is searched by the customer's name and code and by the product's name, spec,
    // colour and units.
    QTest::addColumn<QString>("customer"); // empty: no customer chosen
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("stored");   // rows put into the price table first
    QTest::addColumn<QVariant>("typed");   // the price typed before the quantity (null: none)
    QTest::addColumn<QVariant>("price");   // the line's unit price afterwards
    QTest::addColumn<QString>("message");
    const QString a125 = u"('甲公司', 'C1', 'P9', '钉子', '5cm', '', '盒', 12.3456)"_s;
    const QVariant none;
    QTest::newRow("customer A fills its price, four places")
        << u"C1"_s << u"5cm"_s << a125 << none << QVariant(12.3456) << QString();
    QTest::newRow("a typed price is never replaced")
        << u"C1"_s << u"5cm"_s << a125 << QVariant(20) << QVariant(20.0) << QString();
    QTest::newRow("customer B has no price") << u"C2"_s << u"5cm"_s << a125 << none << none << QString();
    // The product code plays no part in the match, and trailing blanks on either side are ignored.
    QTest::newRow("code plays no part, trailing blanks do not count")
        << u"C1"_s << u"5cm "_s << u"('甲公司 ', 'C1', 'other', '钉子 ', '5cm', '', '盒 ', 7)"_s << none << QVariant(7.0)
        << QString();
    // With two rows for the same line, the one with the lower id wins: 12.3456, not 99.
    QTest::newRow("first row in id order")
        << u"C1"_s << u"5cm"_s << a125 + u", ('甲公司', 'C1', 'P9', '钉子', '5cm', '', '盒', 99)"_s << none
        << QVariant(12.3456) << QString();
    // A stored null spec does not match an empty spec, but a spec of "0" finds it.
    QTest::newRow("null spec is not an empty spec")
        << u"C1"_s << QString() << u"('甲公司', 'C1', 'P9', '钉子', null, '', '盒', 3)"_s << none << none << QString();
    QTest::newRow("null spec reads as 0")
        << u"C1"_s << u"0"_s << u"('甲公司', 'C1', 'P9', '钉子', null, '', '盒', 3)"_s << none << QVariant(3.0) << QString();
    // Without a customer or a product, the lookup reports through priceRefused and fills no price.
    QTest::newRow("no customer") << QString() << u"5cm"_s << a125 << none << none << u"请先选择客户!"_s;
    QTest::newRow("no product") << u"C1"_s << u"-"_s << a125 << none << none << u"请先选择产品!"_s;
}

// The lookup runs when the quantity is set; it fills an empty price and leaves one already typed.
void TestBillService::priceLookup()
{
    QFETCH(QString, customer);
    QFETCH(QString, spec);
    QFETCH(QString, stored);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, price);
    QFETCH(QString, message);
    exec(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice) "
         "values "_s + stored);
    QStringList told;
    m_svc->priceRefused = [&told](const shd::RuleVerdict &v) { told << v.message; };
    QVERIFY(m_svc->newBill().accepted);
    if (!customer.isEmpty())
        QVERIFY(m_svc->fillCustomer(m_svc->customerByCode(customer)));
    QVERIFY(m_svc->addLine().accepted);
    if (spec != u"-"_s) {
        m_detail->setValue(u"FNAME"_s, u"钉子"_s);
        m_detail->setValue(u"FSPEC"_s, spec.isNull() ? QVariant() : QVariant(spec));
        m_detail->setValue(u"FUNITS"_s, u"盒"_s);
    }
    if (!typed.isNull())
        m_detail->setValue(u"fUnitPrice"_s, typed);
    m_detail->setValue(u"fQty"_s, 4);
    QCOMPARE(told, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_detail->value(u"fQty"_s).toDouble(), 4.0); // the quantity stays in every case
    QCOMPARE(m_detail->value(u"fUnitPrice"_s).isNull(), price.isNull());
    QCOMPARE(m_detail->value(u"fUnitPrice"_s).toDouble(), price.toDouble());
    // The amount follows whatever price the line ends up with, null included.
    QCOMPARE(m_detail->value(u"fMoney"_s).toDouble(), shd::BillService::lineAmount(4, price));
    // A quantity entered again takes a price the lookup put there afresh, never a typed one.
    if (!price.isNull() && typed.isNull()) {
        // A price the lookup filled is looked up afresh on a later quantity (8). Once 9 is typed
        // over it, the lookup leaves it, even when the table says 10.
        exec(u"update tproduct_customprice set funitprice=8"_s);
        m_detail->setValue(u"fQty"_s, 5);
        QCOMPARE(m_detail->value(u"fUnitPrice"_s).toDouble(), 8.0);
        m_detail->setValue(u"fUnitPrice"_s, 9);
        exec(u"update tproduct_customprice set funitprice=10"_s);
        m_detail->setValue(u"fQty"_s, 6);
        QCOMPARE(m_detail->value(u"fUnitPrice"_s).toDouble(), 9.0);
    }
}

void TestBillService::priceStoredOnceAndUpdated()
{
    // The same product twice on one note, and a second product: one row each.
    newNote({{u"钉子"_s, 2, 12.5}, {u"钉子"_s, 1, 12.5}, {u"锤子"_s, 1, 30}});
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(m_svc->priceNotice(), QString());
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 2);
    // Stored under the customer's name and code, with an empty product code and spec.
    QCOMPARE(count(u"select count(*) from tproduct_customprice where fkhNAME='甲公司' and fkhCODE='C1' and fname='钉子' "
                   "and fCODE='' and fspec='' and funitprice=12.5"_s), 1);
    // The next note of the same customer picks the price up; 13 then replaces it.
    newNote({});
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"FNAME"_s, u"钉子"_s);
    m_detail->setValue(u"fQty"_s, 3);
    QCOMPARE(m_detail->value(u"fUnitPrice"_s).toDouble(), 12.5);
    // Typing 13 over the looked-up 12.5 updates the same row on save rather than adding one.
    m_detail->setValue(u"fUnitPrice"_s, 13);
    QVERIFY(m_svc->save().accepted);
    QCOMPARE(count(u"select count(*) from tproduct_customprice where fname='钉子'"_s), 1);
    // Multiplied by 10 and read as an int, 13 must come back as 130, with no floating-point
    // comparison.
    QCOMPARE(count(u"select funitprice*10 from tproduct_customprice where fname='钉子'"_s), 130);
}

void TestBillService::unpricedLineIsSkippedAndNamed()
{
    newNote({{u"钉子"_s, 2, 1.5}});
    QVERIFY(m_svc->addLine().accepted);
    m_detail->setValue(u"FNAME"_s, u"螺丝"_s);
    // 螺丝 has no stored price, so the line gets a quantity but no price.
    m_detail->setValue(u"fQty"_s, 5);
    QVERIFY(m_detail->value(u"fUnitPrice"_s).isNull());
    const shd::RuleVerdict v = m_svc->save();
    QVERIFY2(v.accepted, qPrintable(v.message));
    QCOMPARE(m_master->text(u"fNO"_s), u"SH2026120001"_s);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2);
    // The note is still saved; priceNotice names the unpriced line by number and name, and no
    // price row is written for it.
    QVERIFY2(m_svc->priceNotice().contains(u"第2行 螺丝"_s), qPrintable(m_svc->priceNotice()));
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 1);
    QCOMPARE(count(u"select count(*) from tproduct_customprice where fname='螺丝'"_s), 0);
}

void TestBillService::failedPriceWriteRollsBackTheNote()
{
    // Refusing the price write must undo the whole save, lines and note alike; the cached lines
    // allow a retry.
    QVERIFY(m_testDb.refuseInserts(u"refuse_prices"_s, u"tproduct_customprice"_s, u"价格写入被拒绝"_s));
    newNote({{u"钉子"_s, 2, 1.5}});
    const shd::RuleVerdict v = m_svc->post();
    QVERIFY(v.message.contains(u"价格写入被拒绝"_s));
    QCOMPARE(m_master->state(), Dataset::Insert);
    QVERIFY(m_detail->hasPendingUpdates());
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
    QVERIFY(m_testDb.allowInserts(u"refuse_prices"_s, u"tproduct_customprice"_s));
    QVERIFY(m_svc->post().accepted);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 1);
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 1);
}

void TestBillService::search_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("found");
    // Note 5 has no number and never appears in any search.
    const QStringList all{u"SH2026110001"_s, u"SH2026120001"_s, u"SH2026120002"_s, u"X'2026120003"_s};
    // Every box empty lists every note with a number, oldest first.
    QTest::newRow("all boxes empty: every numbered note, oldest first")
        << QString() << QString() << QString() << QDate() << QDate() << all;
    QTest::newRow("number prefix") << u"SH202612"_s << QString() << QString() << QDate() << QDate()
                                   << QStringList{u"SH2026120001"_s, u"SH2026120002"_s};
    // A hand-number search leaves out notes whose hand number is null or empty.
    QTest::newRow("hand number excludes notes without one")
        << QString() << u"甲"_s << QString() << QDate() << QDate() << QStringList{u"SH2026120001"_s};
    // The text is passed as a bound value, so a quote in a box matches itself.
    QTest::newRow("quote matches literally") << u"X'"_s << QString() << QString() << QDate() << QDate()
                                             << QStringList{u"X'2026120003"_s};
    QTest::newRow("quote in the maker box") << QString() << QString() << u"O'Hara"_s << QDate() << QDate()
                                            << QStringList{u"SH2026120002"_s};
    // Dates compare on the day alone, so '2026-12-01 10:00:00' falls inside a range ending
    // 2026-12-01.
    QTest::newRow("dates inclusive") << QString() << QString() << QString() << QDate(2026, 11, 30)
                                     << QDate(2026, 12, 1) << QStringList{u"SH2026110001"_s, u"SH2026120001"_s};
}

void TestBillService::search()
{
    QFETCH(QString, number);
    QFETCH(QString, hand);
    QFETCH(QString, maker);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, found);
    exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fDate, fMaker) values "
         "(1, 'SH2026110001', null, '2026-11-30', 'a'), (2, 'SH2026120001', '甲26120001', '2026-12-01 10:00:00', 'a'), "
         "(3, 'SH2026120002', '', '2026-12-02', 'O''Hara'), (4, 'X''2026120003', '', '2026-12-03', 'a'), "
         "(5, null, '', '2026-12-03', 'a')"_s);
    shd::DeliveryNoteQuery::Search s;
    s.number = number;
    s.handNumber = hand;
    s.maker = maker;
    s.dateFrom = from;
    s.dateTo = to;
    QVariantList values;
    Dataset ds(&m_testDb.db());
    // search() answers the SQL and fills values with the bound values in order; setParams hands
    // them to the query.
    ds.setSql(shd::DeliveryNoteQuery::search(s, &values));
    ds.setParams(values);
    QVERIFY2(ds.open(), qPrintable(ds.lastError().description));
    QStringList numbers;
    for (int i = 0; i < ds.recordCount(); ++i)
        numbers << ds.value(i, u"fNO"_s).toString();
    QCOMPARE(numbers, found);
}

void TestBillService::searchByCustomer()
{
    // Notes written in the editor carry their customer by code only.
    newNote({{u"钉子"_s, 1, 1}});
    QVERIFY(m_svc->save().accepted);
    newNote({{u"钉子"_s, 1, 1}}, u"C2"_s);
    QVERIFY(m_svc->save().accepted);
    // An older note stored with ' c1  ' is found by ' C1': codes are trimmed and case-folded on
    // both sides.
    exec(u"insert into tsellout (fID, fNO, fkhbh, fDate) values (90, 'OLD1', ' c1  ', '2026-01-01')"_s);
    shd::DeliveryNoteQuery::Search s;
    s.customerCode = u" C1"_s;
    QVariantList values;
    Dataset ds(&m_testDb.db());
    ds.setSql(shd::DeliveryNoteQuery::search(s, &values));
    ds.setParams(values);
    QVERIFY2(ds.open(), qPrintable(ds.lastError().description));
    QStringList numbers;
    for (int i = 0; i < ds.recordCount(); ++i)
        numbers << ds.value(i, u"fNO"_s).toString();
    QCOMPARE(numbers, (QStringList{u"OLD1"_s, u"SH2026120001"_s}));
}

void TestBillService::statementsUseIndexes_data()
{
    // Each statement, as the program writes it, must be answered through the named index;
    // usesIndex reads the engine's own query plan.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    // A server may answer through the unique index of the numbers instead.
    QTest::newRow("number") << u"select * from tsellout where rtrim(fNO)=?"_s
                            << (shd::TestDatabase::onServer() ? u"x_tsellout_fno"_s : u"ix_tsellout_fno"_s);
    QTest::newRow("date range") << u"select * from tsellout where substr(fDate,1,10)>=? order by fDate, fID"_s
                                << u"ix_tsellout_fdate"_s;
    // Any index whose name begins ix_tsellout_f passes.
    QTest::newRow("customer month")
        << u"select count(*) from tsellout where rtrim(fkhbh)=? and substr(fDate,1,10) between ? and ?"_s
        << u"ix_tsellout_f"_s;
    QTest::newRow("hand number") << u"select 1 from tsellout where rtrim(fHandWorkNO)=? limit 1"_s
                                 << u"ix_tsellout_fhandworkno"_s;
    QTest::newRow("lines") << u"select * from tselloutsub where fID=? order by id"_s << u"ix_tselloutsub_fid"_s;
    QTest::newRow("notes of a customer") << u"select * from tsellout where upper(trim(fkhbh))=?"_s
                                         << u"ix_tsellout_upkhbh"_s;
    QTest::newRow("upkeep: product by name") << u"select 1 from tproduct where upper(trim(fName))=? limit 1"_s
                                             << u"ix_tproduct_upname"_s;
}

void TestBillService::statementsUseIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QString plan;
    // On failure the plan is shown, naming what the engine used instead.
    QVERIFY2(m_testDb.usesIndex(sql, index, &plan), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestBillService)
#include "tst_billservice.moc"
