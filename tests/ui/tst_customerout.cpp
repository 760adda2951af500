/*
 * Tests the delivery note editor TfrmCustomerOut as a clerk uses it, with its search dialog and
 * the read-only TfrmQueryCustomerOut. init seeds customer C1 and product P1 and replaces the
 * report print function, so the print offered after each save goes nowhere; cleanup puts it back
 * and deletes the window open<W>() last remembered. Lines reach a note two ways: writeNote sets
 * values through the grid's model, while typeCell and the keyboard helpers go through editors and
 * key events. Answers are queued on the ScriptedPrompter before an action, and the texts it showed
 * are compared afterwards.
 */
#include "delivery/tfrmcustomerout.h"
#include "delivery/tfrmlookupcustomerout.h"
#include "delivery/tfrmquerycustomerout.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/gridfooter.h"
#include "forms/lookupgriddelegate.h"
#include "forms/prompter.h"

#include "masterdata/refcodelistwindow.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;

// Each slot starts from a new database holding customer C1 and product P1 and ends with the last
// opened window deleted.
class TestCustomerOut : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writesAndSavesANote();
    void productPickersReadWhatTheyShow();
    void typedCustomerCodeFillsTheHeader();
    void headerDetails();
    void noCustomerIsRefused();
    void auditVoidSignBack();
    void closeQueryYesStoresHeaderAndLines();
    void searchDialog();
    void viewOffersNoEditing();
    void optionsHideHeaderGroups();
    void secondNotePicksUpThePrice();
    void referenceListButtonsRefreshTheirList();
    void lineEditing_data();
    void lineEditing();
    void wholeNoteFromTheKeyboard();
    void companyPlacesShowAndNothingIsHidden();

private:
    // Creates a window of type W, shows it and remembers it in m_window for cleanup.
    template<typename W>
    W *open();
    /// 新建, the customer C1 chosen by code, and lines (name, qty, price) typed into the grid.
    void writeNote(shd::TfrmCustomerOut *w, const QList<std::tuple<QString, double, double>> &lines);
    int count(const QString &sql) const;
    QString text(const QString &sql) const;
    /// Types into a cell of the lines through the grid's own editor, as a clerk does.
    void typeCell(shd::TfrmCustomerOut *w, int row, const QString &field, const QString &typed);

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // Only the most recently opened window; a test that deletes its own window leaves it null.
    QPointer<QWidget> m_window;
};

void TestCustomerOut::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    shd::Session::instance().operatorName = u"王五"_s;
    // Every save offers the print; no printer here: the pages go nowhere and nothing is marked.
    shd::report::ReportPresenter::setPrintFunction(
        [](shd::report::ReportEngine &, QWidget *, QString *) { return shd::report::PrintOutcome::Closed; });
    QSqlQuery q(m_testDb.db().connection());
    // C1 and P1 are what writeNote and most line checks rely on.
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fRelation, fTel) values ('C1', '甲公司', '李四', '555')"_s));
    QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus) values ('P1', '钉子', '5cm', '盒', -1)"_s));
}

void TestCustomerOut::cleanup()
{
    shd::report::ReportPresenter::setPrintFunction({});
    // Window deleted and deferred deletions flushed before prompter and database go.
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

template<typename W>
W *TestCustomerOut::open()
{
    auto *w = new W;
    m_window = w;
    w->show();
    w->ensureCreated();
    return w;
}

// -1 on failure or no row; also reads a single id, as in viewOffersNoEditing.
int TestCustomerOut::count(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

QString TestCustomerOut::text(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    return q.exec(sql) && q.next() ? q.value(0).toString() : u"<none>"_s;
}

// Goes through the view: the cell is made current, its delegate's editor opened and taken with
// indexWidget, the text put in, and commitEdit writes it to the dataset. A combo box takes it as
// edit text, a line edit as its text; any other editor fails the test.
void TestCustomerOut::typeCell(shd::TfrmCustomerOut *w, int row, const QString &field, const QString &typed)
{
    QTableView *view = w->grdDetail->tableView();
    const QModelIndex cell = view->model()->index(row, w->grdDetail->columnOf(field));
    view->setCurrentIndex(cell);
    view->edit(cell);
    QWidget *editor = view->indexWidget(cell);
    QVERIFY2(editor, qPrintable(field));
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setEditText(typed);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(typed);
    else
        QFAIL("no editor that takes text");
    w->grdDetail->commitEdit();
}

void TestCustomerOut::writeNote(shd::TfrmCustomerOut *w, const QList<std::tuple<QString, double, double>> &lines)
{
    // Requires the new note to put the master in Insert.
    w->acNew->trigger();
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    const int c1 = w->dblk_khbh->findText(u"C1"_s);
    QVERIFY(c1 >= 0);
    w->dblk_khbh->setCurrentIndex(c1);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is raised by hand to run the window's customer handling.
    Q_EMIT w->dblk_khbh->activated(c1);
    QCOMPARE(w->EDT_KHMC->text(), u"甲公司"_s);
    QCOMPARE(w->EDT_LXR->text(), u"李四"_s);
    shd::DatasetTableModel *m = w->grdDetail->model();
    // Each line is appended with acAddLine and filled in the last row through the model, bypassing
    // the editors typeCell uses.
    for (const auto &[name, qty, price] : lines) {
        w->acAddLine->trigger();
        const int r = m->rowCount() - 1;
        QVERIFY(m->setData(m->index(r, 1), name));
        QVERIFY(m->setData(m->index(r, 5), qty));
        QVERIFY(m->setData(m->index(r, 6), price));
    }
}

void TestCustomerOut::writesAndSavesANote()
{
    auto *w = open<shd::TfrmCustomerOut>();
    QCOMPARE(w->windowTitle(), u"送货单"_s);
    QVERIFY(!w->acSave->isEnabled());
    // 2 × 1.5 + 1 × 0.25 = 3.25, the total checked in tsellout below.
    writeNote(w, {{u"钉子"_s, 2, 1.5}, {u"新品"_s, 1, 0.25}});
    QVERIFY(w->QProducts->open()); // as when a drop-down was shown
    // Only P1 before saving: the typed 新品 is not in the list yet.
    QCOMPARE(w->QProducts->rowCount(), 1);
    QVERIFY(w->acSave->isEnabled());
    QVERIFY(!w->acNew->isEnabled());
    QVERIFY(!w->EDT_HTH->isReadOnly());
    QCOMPARE(w->grdDetail->footer()->text(0), u"合计："_s);
    m_prompter->answer(Prompter::Cancel);
    // Cancel declines the print; the save itself asks nothing.
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s}); // the print offered, declined

    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    // The month's first note is numbered SH, the year and month as yyyyMM, then 0001; the second
    // number box uses yyMM with the same counter.
    const QString no = u"SH"_s + QDate::currentDate().toString(u"yyyyMM"_s) + u"0001"_s;
    QCOMPARE(w->lblNO->text(), no);
    QCOMPARE(w->EDT_SGDH->text(), QDate::currentDate().toString(u"yyMM"_s) + u"0001"_s);
    QCOMPARE(w->lblState->text(), u"未打印"_s);
    QVERIFY(w->EDT_HTH->isReadOnly());
    QCOMPARE(count(u"select count(*) from tsellout where famountmoney=3.25 and fOutType='1' and fOutDepot=31"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2);
    // The typed product was added to the master data and is in the drop-down now.
    QCOMPARE(count(u"select count(*) from tproduct where fName='新品'"_s), 1);
    // The drop-down, already open, now holds every product whose fstatus is not 0, 新品 among them.
    QCOMPARE(w->QProducts->rowCount(), count(u"select count(*) from tproduct where fstatus<>0"_s));
    bool listed = false;
    for (int r = 0; r < w->QProducts->rowCount(); ++r)
        listed = listed || w->QProducts->value(r, u"fName"_s).toString() == u"新品"_s;
    QVERIFY(listed);
}

void TestCustomerOut::typedCustomerCodeFillsTheHeader()
{
    {
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fRelation) values ('C2', '乙公司', '赵六')"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w)); // focus moves only in the active window
    w->acNew->trigger();
    QLineEdit *code = w->dblk_khbh->lineEdit();
    QVERIFY(code);
    // A code typed and Enter.
    code->setFocus();
    // A typed code and Enter fill the header.
    QTest::keyClicks(code, u"C1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(w->EDT_KHMC->text(), u"甲公司"_s);
    QCOMPARE(w->EDT_LXR->text(), u"李四"_s);
    // Another code typed, then the box left.
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, u"C2"_s);
    // Leaving the box also takes the code, without Enter.
    w->EDT_HTH->setFocus();
    QCOMPARE(w->QMaster->text(u"fkhbh"_s), u"C2"_s);
    QCOMPARE(w->EDT_KHMC->text(), u"乙公司"_s);
    QCOMPARE(w->EDT_LXR->text(), u"赵六"_s);
    // A code no customer has fills nothing, and says so when the box is left.
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, u"X9"_s);
    w->EDT_HTH->setFocus();
    // The unknown code keeps the last customer's name, and the prompt list holds only that one
    // message.
    QCOMPARE(w->EDT_KHMC->text(), u"乙公司"_s);
    QCOMPARE(m_prompter->texts(), QStringList{u"客户编号“X9”不存在"_s});
    // A look-alike of a stored code (blanks, lower case) is that customer: its code is stored.
    code->setFocus();
    code->selectAll();
    // Blanks and lower case still match C1, and C1, not the typed text, is stored.
    QTest::keyClicks(code, u" c1 "_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(w->QMaster->text(u"fkhbh"_s), u"C1"_s);
    QCOMPARE(w->EDT_KHMC->text(), u"甲公司"_s);
}

// The salesman is cleared with Delete; the toolbar's tooltips name the keys; the product lists
// put a number that ends a name in its natural place.
void TestCustomerOut::headerDetails()
{
    {
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"insert into tseller (fcode, fname) values ('01', '张三')"_s));
        QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fStatus) values ('W11', '五金配件11', -1), ('W2', '五金配件2', -1)"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    QCOMPARE(w->acSave->toolTip(), u"保存 (Ctrl+S)"_s);
    QCOMPARE(w->acNew->toolTip(), u"新建单据 (Ctrl+Ins)"_s);
    w->acNew->trigger();
    const int seller = w->DBLK_SELLER->findText(u"张三"_s);
    QVERIFY(seller >= 0);
    w->DBLK_SELLER->setCurrentIndex(seller);
    // activated raised by hand, as in writeNote.
    Q_EMIT w->DBLK_SELLER->activated(seller);
    QCOMPARE(w->QMaster->text(u"fseller"_s), u"张三"_s);
    // Delete in the salesman box clears the field to NULL, not to an empty string.
    QTest::keyClick(w->DBLK_SELLER, Qt::Key_Delete);
    QVERIFY(w->QMaster->isNull(u"fseller"_s));
    QVERIFY(w->QProducts->open());
    QStringList names;
    for (int r = 0; r < w->QProducts->rowCount(); ++r)
        names << w->QProducts->value(r, u"fName"_s).toString();
    // Natural order puts 2 before 11; a plain text sort would put 五金配件11 first, as 1 sorts before
    // 2.
    QVERIFY2(names.indexOf(u"五金配件2"_s) < names.indexOf(u"五金配件11"_s), qPrintable(names.join(u' ')));
}

void TestCustomerOut::productPickersReadWhatTheyShow()
{
    {
        QSqlQuery q(m_testDb.db().connection());
        // Products Q00001 to Q05000: for i = 4209, substr('0000' || 4209, -5) keeps the last five
        // characters, 04209, giving Q04209, 螺丝4209 and M4209.
        QVERIFY(q.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                       " insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus)"
                       " select 'Q' || substr('0000' || i, -5), '螺丝' || i, 'M' || i, '个', -1 from n"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    QVERIFY(!w->QProducts->isActive()); // opening the window reads no product
    // A header with C1 and no lines, then one empty line.
    writeNote(w, {});
    w->acAddLine->trigger();
    QTableView *view = w->grdDetail->tableView();
    auto *byCode = qobject_cast<shd::LookupGridDelegate *>(view->itemDelegateForColumn(0));
    QVERIFY(byCode);
    const QModelIndex cell = view->model()->index(w->QDetail->currentRow(), 0);
    // The column-0 delegate's editor is made and filled by hand, as the view would, to watch what
    // the product list reads.
    std::unique_ptr<QWidget> editor(byCode->createEditor(view->viewport(), QStyleOptionViewItem(), cell));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo && combo->lineEdit());
    byCode->setEditorData(combo, cell);
    editor->show();
    combo->showPopup();
    QCoreApplication::processEvents();
    // 5001 rows counted with P1, while at most two pages were fetched to show the popup.
    QCOMPARE(w->QProducts->rowCount(), 5001);
    QVERIFY2(w->QProducts->rowsFetched() <= 2 * w->QProducts->pageSize(), qPrintable(QString::number(w->QProducts->rowsFetched())));
    combo->hidePopup();

    // Typing completes from the list (in its order, by name) and the completed code is chosen.
    QTest::keyClicks(combo->lineEdit(), u"q0420"_s);
    // In list order by name the first code starting q0420 is Q04200, 螺丝4200, so the completion
    // adds 0, keeping the typed lower case and selecting only the added part.
    QCOMPARE(combo->lineEdit()->text(), u"q04200"_s);
    QCOMPARE(combo->lineEdit()->selectedText(), u"0"_s);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace); // takes the completion back
    QCOMPARE(combo->lineEdit()->text(), u"q0420"_s);
    QTest::keyClicks(combo->lineEdit(), u"9"_s);
    QCOMPARE(combo->lineEdit()->text(), u"q04209"_s);
    // The exact code is set before setModelData, which fills name and spec from the matching
    // product.
    combo->lineEdit()->setText(u"Q04209"_s);
    byCode->setModelData(combo, view->model(), cell);
    QCOMPARE(w->QDetail->text(u"fcode"_s), u"Q04209"_s);
    QCOMPARE(w->QDetail->text(u"FNAME"_s), u"螺丝4209"_s);
    QCOMPARE(w->QDetail->text(u"fspec"_s), u"M4209"_s);
    // A code not in the list is kept as typed.
    combo->lineEdit()->setText(u"Z9"_s);
    byCode->setModelData(combo, view->model(), cell);
    QCOMPARE(w->QDetail->text(u"fcode"_s), u"Z9"_s);
    // Editing the cell again finds its product's row by a statement.
    combo->lineEdit()->setText(u"Q04209"_s);
    byCode->setModelData(combo, view->model(), cell);
    byCode->setEditorData(combo, cell);
    QVERIFY(combo->currentIndex() >= 0);
    QCOMPARE(w->QProducts->value(combo->currentIndex(), u"fCode"_s).toString(), u"Q04209"_s);
    // Finding that row cost at most four pages in all, not a read of the whole list.
    QVERIFY2(w->QProducts->rowsFetched() <= 4 * w->QProducts->pageSize(), qPrintable(QString::number(w->QProducts->rowsFetched())));
}

void TestCustomerOut::noCustomerIsRefused()
{
    auto *w = open<shd::TfrmCustomerOut>();
    w->acNew->trigger();
    w->acAddLine->trigger();
    QVERIFY(w->grdDetail->model()->setData(w->grdDetail->model()->index(0, 1), u"钉子"_s));
    w->acSave->trigger();
    QCOMPARE(m_prompter->lastText(), u"请指定客户！"_s);
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    // Refused before numbering: tbilltype's counter read here stays at 0 and the note stays in
    // Insert.
    QCOMPARE(count(u"select foutnumber from tbilltype where fID=2"_s), 0);
}

void TestCustomerOut::auditVoidSignBack()
{
    auto *w = open<shd::TfrmCustomerOut>();
    writeNote(w, {{u"钉子"_s, 1, 1}});
    w->acSave->trigger();
    QVERIFY(w->acConfirm->isEnabled());
    QVERIFY(!w->acCounteract->isEnabled());
    QVERIFY(!w->lblSubmit->isVisible());
    w->acConfirm->trigger();
    QCOMPARE(m_prompter->lastText(), u"你确定要审核当前单据吗?"_s);
    QVERIFY(w->lblSubmit->isVisible());
    // After auditing the action reads 弃审 but is disabled, and editing and deleting are off.
    QCOMPARE(w->acConfirm->text(), u"弃审"_s);
    QVERIFY(!w->acConfirm->isEnabled());
    QVERIFY(!w->acModify->isEnabled());
    QVERIFY(!w->acDelete->isEnabled());
    QVERIFY(w->acCounteract->isEnabled());
    QCOMPARE(w->ToolButton2->text(), u"作废"_s);
    // Counteracting shows the cancel labels and sets the state to 已作废.
    w->acCounteract->trigger();
    QVERIFY(w->lblCancel->isVisible());
    QCOMPARE(w->lblCancel->text(), u"*已冲销*"_s);
    QCOMPARE(w->lblCancelInfo->text(), u"被 单 冲销"_s);
    QCOMPARE(w->lblState->text(), u"已作废"_s);
    QVERIFY(!w->acCounteract->isEnabled());
    QVERIFY(w->acqd->isEnabled());
    w->acqd->trigger();
    QCOMPARE(w->lblState->text(), u"已签回"_s);
    // Cleared so the second sign-back's message is the only text recorded; it names the note's
    // number.
    m_prompter->clear();
    w->acqd->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"单据号:["_s + w->lblNO->text() + u"]已签回"_s});
}

void TestCustomerOut::closeQueryYesStoresHeaderAndLines()
{
    auto *w = open<shd::TfrmCustomerOut>();
    // One line of 2 at 1.5: header total and line amount are both 3.
    writeNote(w, {{u"无名品"_s, 2, 1.5}});
    m_prompter->answer(Prompter::Yes);
    // Yes to the save question lets close succeed after storing the note.
    QVERIFY(w->close());
    QCOMPARE(m_prompter->texts().value(0), u"是否保存当前的修改？"_s);
    QCOMPARE(count(u"select count(*) from tsellout where famountmoney=3"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub where fMoney=3"_s), 1);
    // The header post alone: the master data are left to a full save.
    QCOMPARE(count(u"select count(*) from tproduct where fName='无名品'"_s), 0);
}

void TestCustomerOut::searchDialog()
{
    auto *w = open<shd::TfrmCustomerOut>();
    writeNote(w, {{u"钉子"_s, 1, 1}});
    w->acSave->trigger();
    QSqlQuery q(m_testDb.db().connection());
    // The doubled quote is SQL escaping; the stored number is OLD'1.
    QVERIFY(q.exec(u"insert into tsellout (fID, fNO, fDate) values (900, 'OLD''1', '2020-01-02')"_s));
    w->acFind->trigger();
    auto *dlg = w->findChild<shd::TfrmLookupCustomerOut *>();
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), u"查询"_s);
    // A start later than the end moves the end along with it.
    dlg->edtDateBegin->setDate(QDate(2026, 12, 1));
    QCOMPARE(dlg->edtDateEnd->date(), QDate(2026, 12, 1));
    // An end before the start is refused and reset to the start.
    dlg->edtDateEnd->setDate(QDate(2026, 11, 30));
    QCOMPARE(m_prompter->lastText(), u"不能小于起始日期！"_s);
    QCOMPARE(dlg->edtDateEnd->date(), QDate(2026, 12, 1));
    dlg->bitbtnClear->click();
    QVERIFY(!shd::TfrmLookupCustomerOut::dateOf(dlg->edtDateBegin).isValid());
    // A quote is part of the number looked for; the old note is outside the 30-day list.
    dlg->edtNO->setText(u"OLD'"_s);
    dlg->bitbtnOk->click();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(w->QMaster->recordCount(), 1);
    QCOMPARE(w->lblNO->text(), u"OLD'1"_s);
    // All boxes empty: every numbered note, oldest first.
    w->acFind->trigger();
    // Called directly, the clear slot empties every box as the button does.
    dlg->bitbtnClearClick();
    dlg->bitbtnOk->click();
    // Both notes, OLD'1 first as the older.
    QCOMPARE(w->QMaster->recordCount(), 2);
    QCOMPARE(w->QMaster->value(0, u"fNO"_s).toString(), u"OLD'1"_s);
}

void TestCustomerOut::viewOffersNoEditing()
{
    {
        auto *editor = open<shd::TfrmCustomerOut>();
        writeNote(editor, {{u"钉子"_s, 1, 1}});
        editor->acSave->trigger();
        // Deleting the editor nulls m_window; the view window takes its place.
        delete editor;
    }
    auto *w = new shd::TfrmQueryCustomerOut;
    m_window = w;
    // count returns the first column as an int, here the single note's fID.
    QVERIFY(w->showNote(count(u"select fID from tsellout"_s)));
    w->show();
    w->ensureCreated();
    QCOMPARE(w->windowTitle(), u"送货单查询"_s);
    QCOMPARE(w->QMaster->recordCount(), 1);
    QVERIFY(!w->tbtNew->isVisible());
    QVERIFY(!w->tbtSave->isVisible());
    QVERIFY(w->acConfirm->isEnabled());
    w->activateWindow();
    // Ctrl+Ins, 新建 in the editor, and Ctrl+E must change nothing here.
    QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
}

void TestCustomerOut::optionsHideHeaderGroups()
{
    QSqlQuery q(m_testDb.db().connection());
    // The two parameter rows switched to False, with the 送货车号 row added, give the layout checked
    // below: the first list hidden, the second shown.
    QVERIFY(q.exec(u"update trefcode set mid_value='False' where domain_no='系统参数' and high_value in ('133', '127')"_s));
    QVERIFY(q.exec(u"insert into trefcode (domain_no, parent_id, mid_value, high_value) values "
                   "('送货车号', null, 'False', '130')"_s));
    auto *w = open<shd::TfrmCustomerOut>();
    for (QWidget *hidden : std::initializer_list<QWidget *>{w->LB_YF, w->EDT_YF, w->LB_HTH, w->EDT_HTH})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    for (QWidget *shown : std::initializer_list<QWidget *>{w->LB_YWY, w->DBLK_SELLER, w->LB_SHCH, w->DBLK_SHCH,
                                                           w->BTN_SHCH, w->LB_WLDH, w->EDT_WLDH})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    // A hidden field is still saved with the note.
    writeNote(w, {{u"钉子"_s, 1, 1}});
    // Set on the dataset directly, as its box is hidden.
    w->QMaster->setValue(u"FfreightMoney"_s, 8);
    w->acSave->trigger();
    QCOMPARE(count(u"select count(*) from tsellout where FfreightMoney=8"_s), 1);
}

void TestCustomerOut::secondNotePicksUpThePrice()
{
    auto *w = open<shd::TfrmCustomerOut>();
    shd::DatasetTableModel *m = w->grdDetail->model();
    // Without a customer the quantity only brings the hint.
    w->acNew->trigger();
    w->acAddLine->trigger();
    QVERIFY(m->setData(m->index(0, 1), u"钉子"_s));
    // Without a customer no price is looked up, and the quantity stays as typed.
    QVERIFY(m->setData(m->index(0, 5), 2));
    QCOMPARE(m_prompter->lastText(), u"请先选择客户!"_s);
    QCOMPARE(m->data(m->index(0, 5)).toDouble(), 2.0);
    // The unsaved note is cancelled so writeNote can start a fresh one.
    w->acCancel->trigger();
    m_prompter->clear();

    writeNote(w, {{u"钉子"_s, 2, 12.5}});
    m_prompter->answer(Prompter::Cancel);
    // This save stores 12.5 as C1's price for 钉子.
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s});
    m_prompter->clear();
    writeNote(w, {});
    w->acAddLine->trigger();
    QVERIFY(m->setData(m->index(0, 1), u"钉子"_s));
    QVERIFY(m->setData(m->index(0, 5), 3));
    // 3 × 12.5 = 37.5, priced from the first note.
    QCOMPARE(w->QDetail->value(u"fUnitPrice"_s).toDouble(), 12.5);
    QCOMPARE(w->QDetail->value(u"fMoney"_s).toDouble(), 37.5);
    // A line left without a price: the note is saved, and the user learns which line kept no price.
    w->acAddLine->trigger();
    QVERIFY(m->setData(m->index(1, 1), u"新品"_s));
    QVERIFY(m->setData(m->index(1, 5), 1));
    m_prompter->answer(Prompter::Ok);     // the notice
    m_prompter->answer(Prompter::Cancel); // the print question still follows
    w->acSave->trigger();
    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    const QStringList told = m_prompter->texts();
    QCOMPARE(told.size(), 2);
    QVERIFY2(told.at(0).contains(u"第2行 新品"_s), qPrintable(told.join(u'|')));
    QCOMPARE(told.at(1), u"您确定要打印吗!"_s);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 2);
    // Only 钉子 has a stored customer price; 新品 had none to store.
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 1);
}

// 送货车号's button opens the vehicle list for the editor; a vehicle added there is offered by the
// editor's drop-down once the list is closed.
void TestCustomerOut::referenceListButtonsRefreshTheirList()
{
    auto *w = open<shd::TfrmCustomerOut>();
    QCOMPARE(w->DBLK_SHCH->findText(u"沪A12345"_s), -1);
    w->BTN_SHCH->click();
    // The tag names the caller while the list is open and must be cleared once it closes.
    QCOMPARE(shd::Session::instance().callerTag, u"FH"_s);
    QPointer<shd::RefCodeListWindow> list;
    // The list is its own top-level window, found among the visible ones.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<shd::RefCodeListWindow *>(top); r && r->isVisible())
            list = r;
    QVERIFY2(list, "the vehicle list is shown");
    QCOMPARE(list->domainNo(), u"送货车号"_s);
    list->acAdd->trigger();
    QVERIFY(list->QMaster->setValue(u"low_value"_s, u"沪A12345"_s));
    list->acSave->trigger();
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(u'|')));
    list->close();
    // Flushes the closed list's deferred deletion; QTRY_VERIFY then waits for the QPointer to go
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!list);
    QVERIFY(shd::Session::instance().callerTag.isEmpty());
    // The editor's drop-down was read again when the list closed.
    QVERIFY(w->DBLK_SHCH->findText(u"沪A12345"_s) >= 0);
}

void TestCustomerOut::lineEditing_data()
{
    QTest::addColumn<QStringList>("steps");   // field=typed in order; "save" and "modify" are the actions
    QTest::addColumn<QString>("stored");      // the stored line: qty|price|amount; empty when none is stored
    QTest::addColumn<QString>("told");        // what the user was told, in order
    const QString print = u"您确定要打印吗!"_s;
    QTest::newRow("typed price, then the quantity corrected")
        << QStringList{u"fcode=P1"_s, u"fQty=1"_s, u"fUnitPrice=20"_s, u"fQty=3"_s, u"save"_s} << u"3|20|60"_s << print;
    // 3 × 12.35 = 37.05, the price coming from C1's stored 12.35 that lineEditing seeds.
    QTest::newRow("the stored price fills an empty one")
        << QStringList{u"fcode=P1"_s, u"fQty=3"_s, u"save"_s} << u"3|12.35|37.05"_s << print;
    // The stored price becomes 1 between saves, yet the line keeps its saved 12.35: 2 × 12.35 =
    // 24.7, with one print question per save.
    QTest::newRow("a saved price stays when the quantity changes")
        << QStringList{u"fcode=P1"_s, u"fQty=1"_s, u"save"_s, u"stored=1"_s, u"modify"_s, u"fQty=2"_s, u"save"_s}
        << u"2|12.35|24.7"_s << print + u"|"_s + print;
    // 1.125 × 12.345 = 13.888125, rounded to the cent 13.89.
    QTest::newRow("four-place price times three-place quantity")
        << QStringList{u"fcode=P1"_s, u"fQty=1.125"_s, u"fUnitPrice=12.345"_s, u"save"_s} << u"1.125|12.345|13.89"_s
        << print;
    QTest::newRow("1000 at 1.005 is 1005")
        << QStringList{u"fcode=P1"_s, u"fQty=1000"_s, u"fUnitPrice=1.005"_s, u"save"_s} << u"1000|1.005|1005"_s << print;
    // The fMoney step is tried and refused, so 2 × 1.5 = 3 stands.
    QTest::newRow("the amount takes no typing")
        << QStringList{u"fcode=P1"_s, u"fQty=2"_s, u"fUnitPrice=1.5"_s, u"fMoney=100"_s, u"save"_s} << u"2|1.5|3"_s
        << print;
    // ZZ9 is no product, so the line brings a hint and the save a refusal, and nothing is stored.
    QTest::newRow("a line without a product is refused, nothing stored")
        << QStringList{u"fcode=ZZ9"_s, u"fQty=1"_s, u"fUnitPrice=2"_s, u"save"_s} << QString()
        << u"请先选择产品!|第 1 行没有品名"_s;
    // 99999999.99 squared is about 9.99999998 × 10^15, sixteen integer digits, so the amount is
    // refused as the price is typed.
    QTest::newRow("an amount beyond thirteen digits is refused at entry")
        << QStringList{u"fcode=P1"_s, u"fQty=99999999.99"_s, u"fUnitPrice=99999999.99"_s} << QString()
        << u"第 1 行金额超出范围：最多 13 位整数"_s;
}

// Lines typed into the editor's grid as a clerk types them, checked against the stored rows.
void TestCustomerOut::lineEditing()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, stored);
    QFETCH(QString, told);
    {
        QSqlQuery q(m_testDb.db().connection());
        // C1's stored price for P1, 12.35, which several rows expect.
        QVERIFY(q.exec(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice) "
                       "values ('甲公司', 'C1', 'P1', '钉子', '5cm', '', '盒', 12.35)"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    writeNote(w, {});
    w->acAddLine->trigger();
    for (const QString &step : std::as_const(steps)) {
        if (step == u"save"_s) {
            m_prompter->answer(Prompter::Cancel); // the print question
            w->acSave->trigger();
        } else if (step.startsWith(u"stored="_s)) { // the customer's price changed meanwhile
            QSqlQuery q(m_testDb.db().connection());
            QVERIFY(q.exec(u"update tproduct_customprice set funitprice="_s + step.section(u'=', 1)));
        } else if (step == u"modify"_s) {
            w->acModify->trigger();
            QCOMPARE(w->QMaster->state(), Dataset::Edit);
        } else {
            const QString field = step.section(u'=', 0, 0);
            // fMoney must be neither editable nor settable through the model; the step checks that
            // and moves on.
            if (field == u"fMoney"_s) {
                const QModelIndex cell = w->grdDetail->model()->index(0, w->grdDetail->columnOf(field));
                QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
                QVERIFY(!w->grdDetail->model()->setData(cell, step.section(u'=', 1)));
                continue;
            }
            typeCell(w, 0, field, step.section(u'=', 1));
        }
    }
    QCOMPARE(m_prompter->texts().join(u'|'), told);
    // An empty expectation means no header and no line may be stored.
    if (stored.isEmpty()) {
        QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
        QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
        return;
    }
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 1);
    // SQLite's || joins the three stored values as text, compared with the row's expectation.
    QCOMPARE(text(u"select fQty || '|' || fUnitPrice || '|' || fMoney from tselloutsub"_s), stored);
    // The header's total is the line's amount, to the cent; the footer shows what is stored.
    QCOMPARE(text(u"select famountmoney from tsellout"_s), stored.section(u'|', 2));
    // The footer's value for the amount column, as a number.
    QCOMPARE(w->grdDetail->footerValue(w->grdDetail->columnOf(u"fMoney"_s)).toDouble(), stored.section(u'|', 2).toDouble());
}

namespace {
// Counts the mouse events the application sees: a note typed from the keyboard needs none.
class MouseCounter : public QObject
{
public:
    int events = 0;
    // Returns false so every event still reaches its target; only presses, releases and double
    // clicks are counted.
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            ++events;
            break;
        default:
            break;
        }
        return false;
    }
};

// Keys to whatever has the focus, as the keyboard sends them.
void type(const QString &text)
{
    for (const QChar c : text) {
        // ASCII goes through keyClicks, which maps the character to its key; anything else is sent
        // as press and release carrying only its text.
        if (c.unicode() < 128) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            continue;
        }
        // A character the keyboard's input method gives: a key event with its text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // One key, with modifiers, to whichever widget has the focus at that moment.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
} // namespace

// 新建, a customer code, Enter, then for each line its code, quantity and price, each with
// Enter, and Ctrl+S: stored exactly, without a mouse event.
void TestCustomerOut::wholeNoteFromTheKeyboard()
{
    {
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice) "
                       "values ('甲公司', 'C1', 'P1', '钉子', '5cm', '', '盒', 12.35)"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    MouseCounter mice;
    // Installed once the window is active, so any mouse event while the note is written counts.
    qApp->installEventFilter(&mice);
    QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier); // 新建
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    // 新建 leaves the focus in the customer box or its line edit.
    QVERIFY(w->dblk_khbh->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->dblk_khbh);
    type(u"C1"_s);
    press(Qt::Key_Return);
    QCOMPARE(w->EDT_KHMC->text(), u"甲公司"_s);
    QTableView *view = w->grdDetail->tableView();
    // Enter after the code moves the focus into the grid's code column.
    QVERIFY(view->hasFocus());
    QCOMPARE(view->currentIndex().column(), w->grdDetail->columnOf(u"fcode"_s));

    // A known product: its name fills, its stored price comes with the quantity, and Enter goes on
    // to the next line past the filled price.
    type(u"P1"_s);
    press(Qt::Key_Return);
    QCOMPARE(w->QDetail->text(u"FNAME"_s), u"钉子"_s);
    QCOMPARE(view->currentIndex().column(), w->grdDetail->columnOf(u"fQty"_s));
    type(u"3"_s);
    press(Qt::Key_Return);
    QCOMPARE(w->QDetail->value(0, u"fUnitPrice"_s).toDouble(), 12.35);
    QCOMPARE(w->QDetail->recordCount(), 2);
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(view->currentIndex().column(), w->grdDetail->columnOf(u"fcode"_s));
    // An unknown code: the name is asked for, then quantity and price.
    type(u"X1"_s);
    press(Qt::Key_Return);
    // X1 is no product, so Enter goes to the name column instead of the quantity.
    QCOMPARE(view->currentIndex().column(), w->grdDetail->columnOf(u"FNAME"_s));
    type(u"螺母"_s);
    press(Qt::Key_Return);
    type(u"10"_s);
    press(Qt::Key_Return);
    // No stored price for the new name, so the price column is visited.
    QCOMPARE(view->currentIndex().column(), w->grdDetail->columnOf(u"fUnitPrice"_s));
    type(u"1.005"_s);
    press(Qt::Key_Return);
    QCOMPARE(w->QDetail->recordCount(), 3);
    QCOMPARE(view->currentIndex().row(), 2);
    // Ctrl+Del takes the current line away (not the note), Insert adds one.
    press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w->QDetail->recordCount(), 2);
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    // Insert adds an empty line back as row 2.
    press(Qt::Key_Insert);
    QCOMPARE(w->QDetail->recordCount(), 3);
    QCOMPARE(view->currentIndex().row(), 2);

    m_prompter->answer(Prompter::Cancel); // the print question
    press(Qt::Key_S, Qt::ControlModifier);
    qApp->removeEventFilter(&mice);
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s});
    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    // The empty third line is not stored; the two lines in id order: 3 × 12.35 = 37.05 and 10 ×
    // 1.005 = 10.05.
    QCOMPARE(text(u"select group_concat(fcode || ':' || FNAME || ':' || fQty || ':' || fUnitPrice || ':' || fMoney, ' ') "
                  "from (select * from tselloutsub order by id)"_s),
             u"P1:钉子:3:12.35:37.05 X1:螺母:10:1.005:10.05"_s);
    // 37.05 + 10.05 = 47.1.
    QCOMPARE(text(u"select famountmoney from tsellout"_s), u"47.1"_s);
    QCOMPARE(mice.events, 0);
}

// The company's places: quantities, prices and amounts show at least that many, and a digit
// that is stored is never hidden.
void TestCustomerOut::companyPlacesShowAndNothingIsHidden()
{
    {
        QSqlQuery q(m_testDb.db().connection());
        // Places set to 0 for quantities and 2 for prices and amounts.
        QVERIFY(q.exec(u"update tCompanyInfo set fsldot=0, fdjdot=2, fjedot=2"_s));
    }
    auto *w = open<shd::TfrmCustomerOut>();
    writeNote(w, {{u"钉子"_s, 2, 1.5}, {u"钉子"_s, 1.125, 12.345}});
    shd::DatasetTableModel *m = w->grdDetail->model();
    const int qty = w->grdDetail->columnOf(u"fQty"_s);
    const int price = w->grdDetail->columnOf(u"fUnitPrice"_s);
    const int amount = w->grdDetail->columnOf(u"fMoney"_s);
    // Quantity 2 shows with no places and 1.125 keeps its three; price 1.5 pads to 1.50 while
    // 12.345 keeps its third place; amounts 3 and 1.125 × 12.345 = 13.888125 show as 3.00 and
    // 13.89.
    QCOMPARE(m->data(m->index(0, qty)).toString(), u"2"_s);
    QCOMPARE(m->data(m->index(0, price)).toString(), u"1.50"_s);
    QCOMPARE(m->data(m->index(0, amount)).toString(), u"3.00"_s);
    QCOMPARE(m->data(m->index(1, qty)).toString(), u"1.125"_s);
    QCOMPARE(m->data(m->index(1, price)).toString(), u"12.345"_s);
    QCOMPARE(m->data(m->index(1, amount)).toString(), u"13.89"_s);
    // 3.00 + 13.89 = 16.89.
    QCOMPARE(w->grdDetail->footer()->text(amount), u"16.89"_s);
    // A ten-digit amount is shown whole in its column.
    QVERIFY(w->grdDetail->tableView()->columnWidth(amount)
            >= w->grdDetail->tableView()->fontMetrics().horizontalAdvance(u"1234567890.00"_s));
}

QTEST_MAIN(TestCustomerOut)
#include "tst_customerout.moc"
