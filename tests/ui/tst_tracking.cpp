// Following the paper in the windows: the editor's 批量处理 window and 回单扫描.
#include "delivery/receiptimportdialog.h"
#include "delivery/tfrm_hdsm.h"
#include "delivery/tfrmcustomerout.h"
#include "delivery/tfrmplcl.h"
#include "delivery/tfrmquerycustomerout.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "forms/resulttablemodel.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "testdatabase.h"
#include "tracking/notehistory.h"
#include "tracking/receiptstore.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Prompter;

class TestTracking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void batchWindowDeletesTickedNotes();
    void batchWindowRefusals();
    void batchFailureChangesNothing();
    void scanningWindow();
    void importingScannedPages();
    void viewShowsHistoryAndReceipts();

private:
    /// A note of today with two lines; the notes are numbered N1, N2 … by their fID.
    void addNote(int id, const QString &customer = u"甲公司"_s);
    int count(const QString &sql) const;
    void exec(const QString &sql) const;
    /// The editor, shown, with its batch window open.
    shd::TfrmPLCL *openBatch(shd::TfrmCustomerOut **editor);

    // Built anew in init for each test, so notes and history never pass from one test to the next.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // The window cleanup deletes. QPointer becomes null if the window is already gone, and delete
    // then does nothing.
    QPointer<QWidget> m_window;
};

void TestTracking::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // The operator that the deletions, sign-backs and stored receipts are checked against.
    shd::Session::instance().operatorName = u"王五"_s;
}

void TestTracking::cleanup()
{
    // The window and its deferred deletes go before the database is closed.
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

// Each note gets customer code C1, today's date, state 未打印 and two 钉子 lines at quantity 1, price 2
// and money 2, so five notes make ten lines.
void TestTracking::addNote(int id, const QString &customer)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate, Fstate) values (?, ?, ?, 'C1', ?, ?, '未打印')"_s);
    q.addBindValue(id);
    q.addBindValue(u"N%1"_s.arg(id));
    q.addBindValue(u"H%1"_s.arg(id));
    q.addBindValue(customer);
    q.addBindValue(QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    for (int line = 0; line < 2; ++line) {
        q.prepare(u"insert into tselloutsub (fID, FNAME, fQty, fUnitPrice, fMoney) values (?, '钉子', 1, 2, 2)"_s);
        q.addBindValue(id);
        QVERIFY(q.exec());
    }
}

int TestTracking::count(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    // Gives -1 when the statement fails or returns no row, so a failure cannot pass as a count of
    // 0.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void TestTracking::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

shd::TfrmPLCL *TestTracking::openBatch(shd::TfrmCustomerOut **editor)
{
    // The editor is held in m_window so cleanup deletes it. The batch window is looked up as the
    // editor's child after the action runs, and null means it did not open.
    auto *w = new shd::TfrmCustomerOut;
    m_window = w;
    w->show();
    w->ensureCreated();
    *editor = w;
    w->acplcl->trigger();
    auto *batch = w->findChild<shd::TfrmPLCL *>();
    if (batch)
        batch->ensureCreated();
    return batch;
}

void TestTracking::batchWindowDeletesTickedNotes()
{
    for (int id = 1; id <= 5; ++id)
        addNote(id);
    shd::TfrmCustomerOut *editor = nullptr;
    shd::TfrmPLCL *batch = openBatch(&editor);
    QVERIFY(batch);
    QVERIFY(batch->isVisible());
    QCOMPARE(batch->windowTitle(), u"批量处理"_s);
    QVERIFY(batch->rbSignedBack->isChecked());
    QCOMPARE(editor->QMaster->recordCount(), 5);

    batch->btnQuery->click();
    QCOMPARE(batch->QNotes->rowCount(), 5);
    // 全选 ticks every note, 全不选 none; the notes' FCHECK1 is never touched.
    batch->btnSelectAll->click();
    QCOMPARE(batch->tickedIds(), (QList<qint64>{1, 2, 3, 4, 5}));
    batch->btnSelectNone->click();
    QVERIFY(batch->tickedIds().isEmpty());
    // Three consecutive notes ticked by hand.
    shd::ResultTableModel *model = batch->grdNotes->resultModel();
    // Model rows 1 to 3 are notes 2, 3 and 4, ticked through the check-state role of column 0.
    for (int row = 1; row <= 3; ++row)
        QVERIFY(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(batch->tickedIds(), (QList<qint64>{2, 3, 4}));
    batch->rbDelete->setChecked(true);
    // The question comes first; Cancel deletes nothing.
    m_prompter->answer(Prompter::Cancel);
    batch->btnProcess->click();
    QCOMPARE(m_prompter->lastText(), u"您真的要删除吗!"_s);
    // Cancel leaves all five notes and keeps the window open.
    QCOMPARE(count(u"select count(*) from tsellout"_s), 5);
    QVERIFY(batch->isVisible());

    m_prompter->clear();
    m_prompter->answer(Prompter::Ok);
    batch->btnProcess->click();
    // The question is the only message when the deletion goes through.
    QCOMPARE(m_prompter->texts(), QStringList{u"您真的要删除吗!"_s});
    QCOMPARE(count(u"select count(*) from tsellout"_s), 2);
    // The five notes had ten lines, and the three deleted notes took six of them, leaving four.
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 4);
    QCOMPARE(count(u"select count(*) from tselloutsub where fID in (2, 3, 4)"_s), 0);
    QCOMPARE(count(u"select count(*) from tsellout where FCHECK1<>0"_s), 0);
    // One history row per deleted note, carrying the session's operator.
    QCOMPARE(count(u"select count(*) from tnotehistory where fEvent='删除' and fOperator='王五'"_s), 3);
    // The window closes; the editor's list is read again and shows its last note.
    QVERIFY(!batch->isVisible());
    QCOMPARE(editor->QMaster->recordCount(), 2);
    // Row 1 is the last of the two remaining notes, which is N5.
    QCOMPARE(editor->QMaster->currentRow(), 1);
    QCOMPARE(editor->QMaster->value(u"fNO"_s).toString(), u"N5"_s);

    // Shown again: the same window, its list as it is now, without ticks.
    editor->acplcl->trigger();
    QCOMPARE(editor->findChildren<shd::TfrmPLCL *>().size(), 1);
    QCOMPARE(batch->QNotes->rowCount(), 2);
    QVERIFY(batch->tickedIds().isEmpty());
    batch->rbPrinted->setChecked(true);
    batch->btnSelectAll->click();
    m_prompter->clear();
    batch->btnProcess->click();
    // Marking notes printed asks no question.
    QVERIFY(m_prompter->texts().isEmpty());
    QCOMPARE(count(u"select count(*) from tsellout where Fstate='已打印'"_s), 2);
    // The editor's current record shows the new state, so the editor read it again.
    QCOMPARE(editor->QMaster->value(u"Fstate"_s).toString(), u"已打印"_s);
}

void TestTracking::batchWindowRefusals()
{
    addNote(1);
    addNote(2, u"乙公司"_s);
    shd::TfrmCustomerOut *editor = nullptr;
    shd::TfrmPLCL *batch = openBatch(&editor);
    QVERIFY(batch);
    // Before any query, and after one that finds nothing.
    batch->btnProcess->click();
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
    batch->cbxCustomer->setEditText(u"丙"_s);
    batch->btnQuery->click();
    QCOMPARE(batch->QNotes->rowCount(), 0);
    batch->btnProcess->click();
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
    // The customer is a prefix of the name.
    batch->cbxCustomer->setEditText(u"乙"_s);
    batch->btnQuery->click();
    QCOMPARE(batch->QNotes->rowCount(), 1);
    // Nothing ticked.
    m_prompter->clear();
    batch->btnProcess->click();
    QCOMPARE(m_prompter->texts(), QStringList{u"请选择要处理的项目!"_s});
    // Sign-back, the mode the window opens with, changed no note.
    QCOMPARE(count(u"select count(*) from tsellout where Fstate='已签回'"_s), 0);
}

void TestTracking::batchFailureChangesNothing()
{
    for (int id = 1; id <= 3; ++id)
        addNote(id);
    shd::TfrmCustomerOut *editor = nullptr;
    shd::TfrmPLCL *batch = openBatch(&editor);
    QVERIFY(batch);
    // The trigger refuses updates of note 2 only. onServer picks the PostgreSQL form with a
    // plpgsql function, and otherwise SQLite's raise(abort) is used.
    if (shd::TestDatabase::onServer()) {
        exec(u"create function boom() returns trigger language plpgsql as $$ begin raise exception '不许改'; end $$"_s);
        exec(u"create trigger boom before update on tsellout for each row when (new.fID=2) execute function boom()"_s);
    } else {
        exec(u"create trigger boom before update on tsellout when new.fID=2 begin select raise(abort, '不许改'); end"_s);
    }
    batch->btnQuery->click();
    batch->btnSelectAll->click();
    batch->rbVoided->setChecked(true);
    batch->btnProcess->click();
    // The message starts with the failure text and CRLF, followed by the database's error text.
    QVERIFY2(m_prompter->lastText().startsWith(u"操作失败！\r\n"_s) && m_prompter->lastText().contains(u"不许改"_s),
             qPrintable(m_prompter->lastText()));
    QCOMPARE(m_prompter->shown().last().icon, Prompter::Critical);
    // Notes 1 and 3 are also unchanged, still 未打印 and not voided, so the whole batch is undone.
    QCOMPARE(count(u"select count(*) from tsellout where Fstate='未打印' and fCancelFlag=0"_s), 3);
    // The window stays open with its ticks, to try again.
    QVERIFY(batch->isVisible());
    QCOMPARE(batch->tickedIds().size(), 3);
}

void TestTracking::scanningWindow()
{
    addNote(1);
    addNote(2);
    addNote(3);
    // Note 1's number is stored with trailing spaces, and typing N1 must still find it.
    exec(u"update tsellout set fNO='N1   ' where fID=1"_s);
    // Another operator's sign-back of today is not listed.
    exec(u"update tsellout set fpostingflag=1, fpostinguser='赵六', fpostingdate='%1', Fstate='已签回' where fID=3"_s
             .arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
    auto *w = new shd::Tfrm_hdsm;
    m_window = w;
    w->show();
    w->activateWindow();
    // The focus checks need an active window. QTRY_VERIFY then waits until the number box has
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->windowTitle(), u"回单扫描"_s);
    QCOMPARE(w->dtpDate->date(), QDate::currentDate());
    QTRY_VERIFY(w->edtNO->hasFocus());

    // A scanner's input: the number, then Enter.
    QTest::keyClicks(w->edtNO, u"N1"_s);
    QTest::keyClick(w->edtNO, Qt::Key_Return);
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(u'|')));
    QCOMPARE(count(u"select count(*) from tsellout where fID=1 and fpostingflag=1 and Fstate='已签回' "
                   "and fpostinguser='王五'"_s),
             1);
    // The box is emptied and keeps focus, ready for the next scan.
    QVERIFY(w->edtNO->toPlainText().isEmpty());
    QVERIFY(w->edtNO->hasFocus());
    QCOMPARE(w->QSigned->rowCount(), 1);
    // Trimmed because the stored number carries its padding.
    QCOMPARE(w->QSigned->value(0, u"fNO"_s).toString().trimmed(), u"N1"_s);

    // The same number again.
    QTest::keyClicks(w->edtNO, u"N1"_s);
    // Enter submits as Return does. A note already signed back gets the wrong-or-signed-back
    // message.
    QTest::keyClick(w->edtNO, Qt::Key_Enter);
    QCOMPARE(m_prompter->texts(), QStringList{u"单号不对或已签回!"_s});
    QVERIFY(w->edtNO->toPlainText().isEmpty());
    QVERIFY(w->edtNO->hasFocus());

    // Another day chosen first: that day is recorded, and the grid lists that day's.
    m_prompter->clear();
    // Changing the date reads the grid again for that day, which has no sign-backs yet.
    w->dtpDate->setDate(QDate::currentDate().addDays(-1));
    QCOMPARE(w->QSigned->rowCount(), 0);
    w->edtNO->setFocus();
    // Spaces around the number are ignored.
    QTest::keyClicks(w->edtNO, u" N2 "_s);
    QTest::keyClick(w->edtNO, Qt::Key_Return);
    QVERIFY(m_prompter->texts().isEmpty());
    QCOMPARE(w->QSigned->rowCount(), 1);
    // Only the date part of fpostingdate, its first ten characters, is compared.
    QCOMPARE(count(u"select count(*) from tsellout where fID=2 and substr(fpostingdate,1,10)='%1'"_s.arg(
                 QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd"_s))),
             1);
    // An empty entry.
    QTest::keyClick(w->edtNO, Qt::Key_Return);
    // This message is the only one since the list was cleared before the date change.
    QCOMPARE(m_prompter->texts(), QStringList{u"单号不对或已签回!"_s});
}

void TestTracking::importingScannedPages()
{
    addNote(1);
    // A page whose barcode no scanner could read: a grey sheet.
    QTemporaryDir dir;
    QImage page(800, 1100, QImage::Format_RGB32);
    page.fill(QColor(0xdd, 0xdd, 0xdd));
    QVERIFY(page.save(dir.filePath(u"unreadable.png"_s)));
    auto *w = new shd::Tfrm_hdsm;
    m_window = w;
    w->show();
    // importPaths takes a directory and opens the import dialog listing its pages.
    w->importPaths({dir.path()});
    shd::ReceiptImportDialog *dlg = w->importDialog();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->tblPages->rowCount(), 1);
    // Column 0 holds the file name and column 2 the page's status.
    QCOMPARE(dlg->tblPages->item(0, 0)->text(), u"unreadable.png"_s);
    QCOMPARE(dlg->tblPages->item(0, 2)->text(), u"无法识别"_s);
    QVERIFY(!dlg->lblPreview->pixmap().isNull()); // the page, to read its number from
    QVERIFY(dlg->lblSummary->text().contains(u"待输入单号 1 页"_s));
    // A number no note has, then the right one.
    dlg->setTypedNumber(0, u"N9"_s);
    dlg->btnStore->click();
    QCOMPARE(m_prompter->lastText(), u"单号不对或已签回!\r\nunreadable.png：N9"_s);
    QCOMPARE(count(u"select count(*) from tnotereceipt"_s), 0);
    dlg->setTypedNumber(0, u"N1"_s);
    dlg->btnStore->click();
    // The row's status changes, a receipt records note 1 and the operator, and the note is signed
    // back.
    QCOMPARE(dlg->tblPages->item(0, 2)->text(), u"已签回"_s);
    QCOMPARE(count(u"select count(*) from tnotereceipt where fNoteID=1 and fUser='王五'"_s), 1);
    QCOMPARE(count(u"select count(*) from tsellout where fID=1 and fpostingflag=1"_s), 1);
    // The grid of the window lists the sign-back.
    QCOMPARE(w->QSigned->rowCount(), 1);
    dlg->btnClose->click();
}

void TestTracking::viewShowsHistoryAndReceipts()
{
    addNote(1);
    addNote(2);
    shd::Database &db = m_testDb.db();
    // Two events are written directly. Storing the receipt adds the third, 签回, as the history
    // shows.
    QVERIFY(shd::NoteHistory::record(db, 1, shd::NoteHistory::Event::Created, u"王五"_s, {}, nullptr));
    QVERIFY(shd::NoteHistory::record(db, 1, shd::NoteHistory::Event::Printed, u"赵六"_s, u"已打印"_s, nullptr));
    QImage page(600, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawText(40, 40, u"签收：张三"_s);
    shd::ReceiptStore store(db);
    // store finds note N1 by its number and signs it back.
    QCOMPARE(store.store(u"N1"_s, page, u"scan.pdf 第1页"_s, QDate::currentDate()).outcome,
             shd::ReceiptStore::Outcome::Signed);

    auto *w = new shd::TfrmQueryCustomerOut;
    m_window = w;
    w->showNote(1);
    w->show();
    w->ensureCreated();
    QCOMPARE(w->tabNote->tabText(1), u"单据历程"_s);
    QCOMPARE(w->QHistory->rowCount(), 3);
    QCOMPARE(w->QHistory->value(0, u"fEvent"_s).toString(), u"新建"_s);
    QCOMPARE(w->QHistory->value(1, u"fOperator"_s).toString(), u"赵六"_s);
    QCOMPARE(w->QHistory->value(2, u"fEvent"_s).toString(), u"签回"_s);
    // The receipt tab shows its page count in parentheses, and the plain title when there are no
    // pages.
    QCOMPARE(w->tabNote->tabText(2), u"回单 (1)"_s);
    w->tabNote->setCurrentIndex(2);
    QCOMPARE(w->lstReceipts->count(), 1);
    QVERIFY(w->lstReceipts->item(0)->text().startsWith(u"第1页"_s));
    // An item's UserRole + 1 data is passed to showReceiptPage, which opens a dialog named
    // dlgReceiptPage.
    w->showReceiptPage(w->lstReceipts->item(0)->data(Qt::UserRole + 1).toLongLong());
    QVERIFY(w->findChild<QDialog *>(u"dlgReceiptPage"_s));

    // Another note: its own (empty) history and no pages.
    QVERIFY(w->showNote(2));
    QCOMPARE(w->QHistory->rowCount(), 0);
    QCOMPARE(w->lstReceipts->count(), 0);
    QCOMPARE(w->tabNote->tabText(2), u"回单"_s);
}

QTEST_MAIN(TestTracking)
#include "tst_tracking.moc"
