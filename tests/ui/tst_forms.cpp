/*
 * Widget tests for the master-data window framework, run against a fresh SQLite database for each
 * test. TfrmItem builds a concrete window over titem with one binder per control, and it overrides
 * the save check, the state-change hook, delete and form creation as a real window would. The
 * tests drive the window through its actions, key events and binders, then check the action
 * states, control contents, database rows and open transactions. A ScriptedPrompter created in
 * init answers each message box with the button set by answer() and records what was shown,
 * through texts() and shown(). The lookup, edit and tree binder pieces are tested on their own
 * further down.
 */
#include "forms/checkboxbinder.h"
#include "forms/dateeditbinder.h"
#include "forms/fieldbinder.h"
#include "forms/finddialog.h"
#include "forms/formerror.h"
#include "forms/lineeditbinder.h"
#include "forms/lookupcombobinder.h"
#include "forms/memobinder.h"
#include "forms/numberbinder.h"
#include "forms/prompter.h"
#include "forms/tbaseeditform.h"
#include "forms/tfrmbaseinfobase.h"
#include "forms/tfrmlookupbase.h"
#include "forms/treebinder.h"

#include "data/database.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;

// A small master-data window over titem, as a concrete window would be written.
class TfrmItem : public shd::TfrmBaseInfoBase
{
public:
    TfrmItem()
    {
        setWindowTitle(u"测试资料"_s);
        QBaseInfo->setSql(u"select * from titem order by fCode"_s);
        // The :Code parameter is filled by IsUnique("Code", value), as the validator in
        // refusedValueRestoresControl does.
        QIsUnique->setSql(u"select fid from titem where fcode=:Code"_s);
        // FindDialog uses these field and caption entries; the caption of the second entry is
        // checked as the header of column 1.
        setFindColumns({{u"fCode"_s, u"代码"_s, 10}, {u"fName"_s, u"名称"_s, 20}});

        // This panel is the one lockEditingPanel works on; the lock test shows that only bound
        // controls placed directly on it become read-only.
        pnlDetail = new QWidget(pnlClient);
        auto *outer = new QVBoxLayout(pnlClient);
        outer->addWidget(pnlDetail);
        auto *l = new QVBoxLayout(pnlDetail);
        edtCode = add<QLineEdit>(l, u"edtCode"_s);
        edtName = add<QLineEdit>(l, u"edtName"_s);
        memNotes = add<QPlainTextEdit>(l, u"memNotes"_s);
        cbxUnit = add<QComboBox>(l, u"cbxUnit"_s);
        edtQty = add<QLineEdit>(l, u"edtQty"_s);
        chkOn = add<QCheckBox>(l, u"chkOn"_s);
        dtDay = add<QDateEdit>(l, u"dtDay"_s);
        edtPrice = add<QLineEdit>(l, u"edtPrice"_s);
        btnAction = add<QPushButton>(l, u"btnAction"_s);
        // The bound boxes get their names from add<>, so enterMovesToNextField can find them by
        // objectName.
        edtFree = add<QLineEdit>(l, u"edtFree"_s); // not bound: the lock leaves it alone
        auto *box = new QGroupBox(pnlDetail);
        l->addWidget(box);
        // Its parent is the group box rather than pnlDetail, which is what the lock test relies
        // on.
        edtNested = new QLineEdit(box); // bound, but not directly on the panel
        // A layout built with the box as its parent installs itself on the box, so box->layout()
        // returns it.
        new QVBoxLayout(box);
        box->layout()->addWidget(edtNested);

        // The lookup source for cbxUnit, opened in FormCreate.
        units = new Dataset(this);
        units->setSql(u"select * from tunit order by fCode"_s);
        new shd::LineEditBinder(edtCode, QBaseInfo, u"fCode"_s, true);
        new shd::LineEditBinder(edtName, QBaseInfo, u"fName"_s);
        new shd::MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);
        // Stores the unit's fCode in fUnit and shows its fName; bindersWriteTheirFields expects
        // "03" stored and 箱 shown.
        new shd::LookupComboBinder(cbxUnit, QBaseInfo, u"fUnit"_s, units, u"fCode"_s, u"fName"_s);
        // The format string sets the places shown: 2 becomes "2.00" here, and a typed 1.23456 is
        // saved in fPrice as 1.2346.
        new shd::NumberBinder(edtQty, QBaseInfo, u"fQty"_s, u"0.00"_s);
        new shd::CheckBoxBinder(chkOn, QBaseInfo, u"fOn"_s);
        new shd::DateEditBinder(dtDay, QBaseInfo, u"fDay"_s);
        new shd::NumberBinder(edtPrice, QBaseInfo, u"fPrice"_s, u"0.0000"_s);
        // A second binder on fNotes, alongside memNotes, used to show that typing while browsing
        // writes nothing.
        new shd::LineEditBinder(edtNested, QBaseInfo, u"fNotes"_s);
    }

    // The base check runs first, then an empty name is refused with a prompt; closeQuery's "yes
    // with a refused check" row expects this prompt right after the save question.
    bool QBaseInfoBeforePost() override
    {
        if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
            return false;
        if (QBaseInfo->text(u"fName"_s).isEmpty()) {
            Prompter::inform(u"名称不能为空"_s, this);
            return false;
        }
        return true;
    }
    void dsBaseInfoStateChange() override
    {
        TfrmBaseInfoBase::dsBaseInfoStateChange();
        // Runs after every state change, so the panel is read-only while browsing and editable in
        // Edit or Insert.
        lockEditingPanel(pnlDetail);
    }
    void acDeleteExecute() override
    {
        // The FormError text reaches the prompter and the row stays, as the "delete refused with a
        // message" row expects.
        if (QBaseInfo->text(u"fCode"_s) == u"PARENT"_s)
            throw shd::FormError(u"请先删除子类"_s);
        TfrmBaseInfoBase::acDeleteExecute();
    }
    void FormCreate() override
    {
        units->open();
        TfrmBaseInfoBase::FormCreate();
    }

    Dataset *units;
    QWidget *pnlDetail;
    QLineEdit *edtCode, *edtName, *edtQty, *edtPrice, *edtFree, *edtNested;
    QPlainTextEdit *memNotes;
    QComboBox *cbxUnit;
    QCheckBox *chkOn;
    QDateEdit *dtDay;
    QPushButton *btnAction;

private:
    template <typename W>
    W *add(QVBoxLayout *l, const QString &name)
    {
        // Each control is parented to pnlDetail and added to the given layout.
        auto *w = new W(pnlDetail);
        w->setObjectName(name);
        l->addWidget(w);
        return w;
    }
};

// Types text, Chinese included (QTest::keyClicks knows Latin letters only).
static void typeText(QWidget *w, const QString &text)
{
    // One press and release per character, carrying the character as event text, so the widget
    // inserts it as though it had been typed.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

class TestForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void toolbarAndActions();
    void enablingRules_data();
    void enablingRules();
    void closeQuery_data();
    void closeQuery();
    void enterMovesToNextField_data();
    void enterMovesToNextField();
    void enterInDialogPressesDefaultButton();
    void duplicateKeyOnSave();
    void editingPanelLock();
    void refusedValueRestoresControl();
    void typingNeverStartsAnEdit();
    void bindersWriteTheirFields();
    void boxesKeepToTheColumnLength();
    void confirmations_data();
    void confirmations();
    void findListMovesToChosenRow();
    void treeFollowsDatasetBothWays();
    void lookupAndEditDialogs();

private:
    void fill(const QStringList &codes);
    int rows(const QString &where = {}) const;
    TfrmItem *openWindow();
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Created fresh in init and released in cleanup before the database is closed.
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // Becomes null once the window is freed, which closeQuery checks to tell whether it closed.
    QPointer<TfrmItem> m_window;
};

void TestForms::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // The column lengths (20, 50, 200) are the limits boxesKeepToTheColumnLength types against,
    // and fOn is NOT NULL with a default of 0.
    QVERIFY(q.exec(u"create table titem (fID INTEGER PRIMARY KEY AUTOINCREMENT, fCode VARCHAR(20) UNIQUE, "
                   "fName VARCHAR(50), fNotes VARCHAR(200), fQty DECIMAL(10,2), fOn BOOLEAN NOT NULL DEFAULT 0, "
                   "fDay DATETIME, fPrice DECIMAL(12,4), fUnit VARCHAR(10))"_s));
    QVERIFY(q.exec(u"create table tunit (fCode VARCHAR(10) PRIMARY KEY, fName VARCHAR(20))"_s));
    // Three units; combo index 2 is '03', named 箱.
    QVERIFY(q.exec(u"insert into tunit values ('01','个'),('02','件'),('03','箱')"_s));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestForms::cleanup()
{
    // Deleting a null QPointer does nothing; posted deferred deletes are then flushed so that no
    // window outlives the database.
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

void TestForms::fill(const QStringList &codes)
{
    QSqlQuery q(m_testDb.db().connection());
    for (const QString &c : codes) {
        // Each row gets fName "名称" followed by its code, and fQty 1.
        q.prepare(u"insert into titem (fCode, fName, fQty) values (?, ?, 1)"_s);
        q.addBindValue(c);
        q.addBindValue(u"名称"_s + c);
        QVERIFY(q.exec());
    }
}

int TestForms::rows(const QString &where) const
{
    QSqlQuery q(m_testDb.db().connection());
    // The where text is appended after a trailing space, for example "where fCode='N1'".
    q.exec(u"select count(*) from titem "_s + where);
    q.next();
    return q.value(0).toInt();
}

TfrmItem *TestForms::openWindow()
{
    m_window = new TfrmItem;
    m_window->show();
    QCoreApplication::processEvents(); // lays the window out
    return m_window;
}

void TestForms::toolbarAndActions()
{
    TfrmItem *w = openWindow();
    QStringList buttons;
    // Each separator becomes "|" and each visible action becomes "objectName=text" of its tool
    // button, so the hidden acFilter drops out; acPrint is checked to be absent from the bar
    // altogether.
    for (QAction *a : w->ToolBar->actions()) {
        if (a->isSeparator()) {
            buttons.append(u"|"_s);
        } else if (a->isVisible()) {
            auto *b = qobject_cast<QToolButton *>(w->ToolBar->widgetForAction(a));
            buttons.append(b->objectName() + u'=' + b->text());
        }
    }
    QCOMPARE(buttons.join(u' '),
             u"tbtNew=新增 tbtModify=编辑 tbtDelete=删除 | tbtFirst=首条 tbtPrior=上条 tbtNext=下条 tbtLast=末条 | "
             "tbtSave=保存 tbtCancel=取消 tbtFind=查找 | tbtExit=关闭"_s);
    QCOMPARE(w->ToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(!w->acFilter->isVisible());
    QVERIFY(!w->ToolBar->actions().contains(w->acPrint));
    const QList<QPair<QAction *, QKeySequence>> keys = {
        {w->acNew, QKeySequence(u"Ctrl+Ins"_s)},   {w->acModify, QKeySequence(u"Ctrl+E"_s)},
        {w->acDelete, QKeySequence(u"Ctrl+Del"_s)}, {w->acSave, QKeySequence(u"Ctrl+S"_s)},
        {w->acCancel, QKeySequence(u"Ctrl+Backspace"_s)}, {w->acFirst, QKeySequence(u"F2"_s)},
        {w->acPrior, QKeySequence(u"F3"_s)},        {w->acNext, QKeySequence(u"F4"_s)},
        {w->acLast, QKeySequence(u"F5"_s)},         {w->acFind, QKeySequence(u"Ctrl+F"_s)},
        {w->acPrint, QKeySequence(u"Ctrl+P"_s)},    {w->acExit, QKeySequence(u"Ctrl+Q"_s)},
        {w->acFilter, QKeySequence()}};
    // acFilter is expected to have no shortcut at all.
    for (const auto &[action, key] : keys)
        QCOMPARE(action->shortcut(), key);
    QCOMPARE(w->acPrint->text(), u"打印"_s);
    QCOMPARE(w->acFilter->text(), u"过滤"_s);
    QCOMPARE(w->font().family(), u"WenQuanYi Micro Hei"_s);
    QCOMPARE(w->font().pixelSize(), 13);
}

void TestForms::enablingRules_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("enabled");
    // browseAll lists every browse action; while editing, only Delete, Save, Cancel and Print stay
    // enabled.
    const QString browseAll = u"New Modify Delete First Prior Next Last Find Filter Print"_s;
    const QString editing = u"Delete Save Cancel Print"_s;
    // Step letters: n next, l last, f first, e modify, i new, c cancel. Just after opening, the
    // first row is current, so First and Prior are off.
    QTest::newRow("browse, after open") << 3 << "" << "New Modify Delete Next Last Find Filter Print";
    QTest::newRow("browse, middle") << 3 << "n" << browseAll;
    QTest::newRow("last") << 3 << "l" << "New Modify Delete First Prior Find Filter Print";
    // Three nexts over three rows stop on the last row and give the same states as "last".
    QTest::newRow("next past the last row") << 3 << "nnn" << "New Modify Delete First Prior Find Filter Print";
    QTest::newRow("last, then first") << 3 << "lf" << "New Modify Delete Next Last Find Filter Print";
    QTest::newRow("edit") << 3 << "ne" << editing;
    QTest::newRow("insert") << 3 << "i" << editing;
    QTest::newRow("insert, cancelled") << 3 << "nic" << browseAll;
    // With no rows, navigation is off but Modify and Delete stay enabled.
    QTest::newRow("empty") << 0 << "" << "New Modify Delete Find Filter Print";
    QTest::newRow("empty, insert") << 0 << "i" << editing;
}

void TestForms::enablingRules()
{
    QFETCH(int, count);
    QFETCH(QString, steps);
    QStringList codes;
    for (int i = 1; i <= count; ++i)
        codes.append(u"C%1"_s.arg(i));
    fill(codes);
    TfrmItem *w = openWindow();
    w->acFilter->setVisible(true); // as the windows that use it do; hidden, an action is never enabled
    for (QChar s : steps) {
        if (s == u'n') w->acNext->trigger();
        if (s == u'l') w->acLast->trigger();
        if (s == u'f') w->acFirst->trigger();
        if (s == u'e') w->acModify->trigger();
        if (s == u'i') w->acNew->trigger();
        if (s == u'c') w->acCancel->trigger(); // the scripted prompter answers OK
    }
    const QList<QPair<QString, QAction *>> actions = {
        {u"New"_s, w->acNew},     {u"Modify"_s, w->acModify}, {u"Delete"_s, w->acDelete}, {u"Save"_s, w->acSave},
        {u"Cancel"_s, w->acCancel}, {u"First"_s, w->acFirst}, {u"Prior"_s, w->acPrior},   {u"Next"_s, w->acNext},
        {u"Last"_s, w->acLast},   {u"Find"_s, w->acFind},     {u"Filter"_s, w->acFilter}, {u"Print"_s, w->acPrint}};
    QStringList enabled;
    for (const auto &[name, action] : actions) {
        if (action->isEnabled())
            enabled.append(name);
    }
    QTEST(enabled.join(u' '), "enabled");
}

void TestForms::closeQuery_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QStringList>("prompts");
    const QString ask = u"是否保存当前的修改？"_s;
    // "answer" is the button given to the save question; an empty name makes the TfrmItem save
    // check refuse.
    QTest::newRow("cancel keeps window and input") << int(Prompter::Cancel) << u"新名"_s << false << 0 << QStringList{ask};
    QTest::newRow("no discards and closes") << int(Prompter::No) << u"新名"_s << true << 0 << QStringList{ask};
    QTest::newRow("yes with a refused check stays") << int(Prompter::Yes) << QString() << false << 0
                                                    << QStringList{ask, u"名称不能为空"_s};
    // Only Yes with a name writes the N1 row; a refused Yes keeps the window in Insert with its
    // input.
    QTest::newRow("yes saves and closes") << int(Prompter::Yes) << u"新名"_s << true << 1 << QStringList{ask};
}

void TestForms::closeQuery()
{
    QFETCH(int, answer);
    QFETCH(QString, name);
    QFETCH(bool, closed);
    TfrmItem *w = openWindow();
    w->acNew->trigger();
    // Typed but not yet written to the record: the save takes what is in the boxes.
    QTest::keyClicks(w->edtCode, u"n1"_s);
    if (!name.isEmpty())
        typeText(w->edtName, name);
    m_prompter->answer(Prompter::Button(answer));
    // close() returns whether the window accepted the close.
    QCOMPARE(w->close(), closed);
    // Flushing the deferred delete makes m_window null when the window did close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTEST(m_prompter->texts(), "prompts");
    QTEST(rows(u"where fCode='N1'"_s), "saved");
    // No answer may leave a transaction open.
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(m_window.isNull(), closed);
    if (!closed) {
        QVERIFY(w->isVisible());
        QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
        QCOMPARE(w->edtCode->text(), u"N1"_s);
        QCOMPARE(w->edtName->text(), name);
    }
}

void TestForms::enterMovesToNextField_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("line edit") << "edtCode" << "edtName";
    QTest::newRow("memo, without a new line") << "memNotes" << "cbxUnit";
    QTest::newRow("combo box") << "cbxUnit" << "edtQty";
    QTest::newRow("date editor") << "dtDay" << "edtPrice";
    // Enter on a focused button presses it, and the focus stays on the button.
    QTest::newRow("focused button is pressed") << "btnAction" << "btnAction";
}

void TestForms::enterMovesToNextField()
{
    QFETCH(QString, from);
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    // Focus is only dependable once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->acModify->trigger();
    QSignalSpy pressed(w->btnAction, &QPushButton::clicked);
    auto *start = w->findChild<QWidget *>(from);
    start->setFocus();
    QCOMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    QTEST(QApplication::focusWidget()->objectName(), "to");
    // A click is counted only in the button row.
    QCOMPARE(pressed.count(), from == u"btnAction"_s ? 1 : 0);
    // Enter in the memo moves on without adding a new line, and it never leaves Edit.
    QCOMPARE(w->memNotes->toPlainText(), QString());
    QCOMPARE(w->QBaseInfo->state(), Dataset::Edit);
}

void TestForms::enterInDialogPressesDefaultButton()
{
    // A lookup dialog whose bitbtnOk is the default button.
    shd::TfrmLookupBase dlg;
    auto *edit = new QLineEdit(dlg.Panel1);
    auto *memo = new QPlainTextEdit(dlg.Panel1);
    auto *l = new QVBoxLayout(dlg.Panel1);
    l->addWidget(edit);
    l->addWidget(memo);
    QSignalSpy ok(dlg.bitbtnOk, &QPushButton::clicked);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A memo still moves on; a single-line box gives Enter to the default button.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(memo->toPlainText(), QString());
    // Enter on the memo moved the focus away without pressing OK; on the line edit it presses OK
    // and the focus stays.
    QVERIFY(!memo->hasFocus());
    QCOMPARE(ok.count(), 0);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ok.count(), 1);
    QVERIFY(edit->hasFocus());
}

void TestForms::duplicateKeyOnSave()
{
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    w->acNew->trigger();
    // Values set straight on the dataset, bypassing the boxes; C1 already exists, so the UNIQUE
    // column refuses the save.
    QVERIFY(w->QBaseInfo->setValue(u"fCode"_s, u"C1"_s));
    QVERIFY(w->QBaseInfo->setValue(u"fName"_s, u"重复"_s));
    w->acSave->trigger();
    QCOMPARE(m_prompter->shown().size(), 1);
    const auto box = m_prompter->shown().first();
    QCOMPARE(box.icon, Prompter::Critical);
    // The message is checked in three parts: its fixed start, a length showing that text sits
    // between start and tail, and a tail " (错误码:N)" with a numeric code.
    QVERIFY2(box.text.startsWith(u"删除失败!\n\r"_s), qPrintable(box.text));
    // Longer than the bare frame by more than 2, so the error text and the code's digits add at
    // least three characters.
    QVERIFY2(box.text.size() > u"删除失败!\n\r (错误码:)"_s.size() + 2, qPrintable(box.text));
    static const QRegularExpression tail(uR"( \(错误码:\d+\)$)"_s);
    QVERIFY2(tail.match(box.text).hasMatch(), qPrintable(box.text));
    // The record stays in Insert with the rejected code, no transaction is left open and only the
    // original row exists, so the same insert can be corrected and saved.
    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"C1"_s);
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(rows(), 1);
    // A corrected code saves in the same insert.
    QVERIFY(w->QBaseInfo->setValue(u"fCode"_s, u"C2"_s));
    w->acSave->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QCOMPARE(rows(), 2);
    QVERIFY(!m_testDb.db().inTransaction());
}

void TestForms::editingPanelLock()
{
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    // The five bound text boxes placed directly on pnlDetail.
    auto readOnly = [w] {
        return QList<bool>{w->edtCode->isReadOnly(), w->edtName->isReadOnly(), w->memNotes->isReadOnly(),
                           w->edtQty->isReadOnly(), w->edtPrice->isReadOnly()};
    };
    const QList<bool> locked(5, true), open(5, false);
    QCOMPARE(readOnly(), locked);
    w->acModify->trigger();
    QCOMPARE(readOnly(), open);
    w->acCancel->trigger();
    QCOMPARE(readOnly(), locked);
    w->acNew->trigger();
    QCOMPARE(readOnly(), open);
    // Left alone: an unbound box, a bound box not directly on the panel, combos and buttons.
    w->acCancel->trigger();
    QVERIFY(!w->edtFree->isReadOnly());
    QVERIFY(!w->edtNested->isReadOnly());
    // The lock does not disable combos or buttons.
    QVERIFY(w->cbxUnit->isEnabled());
    QVERIFY(w->btnAction->isEnabled());
}

void TestForms::refusedValueRestoresControl()
{
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    // A validator gets the new value and a message to fill; returning false refuses the value and
    // shows the message.
    w->QBaseInfo->setValidator(u"fCode"_s, [w](const QVariant &v, QString *msg) {
        if (!w->IsUnique(u"Code"_s, v)) {
            *msg = u"编码重复，请重新输入"_s;
            return false;
        }
        return true;
    });
    w->acNew->trigger();
    QTest::keyClicks(w->edtCode, u"c1"_s);
    QCOMPARE(w->edtCode->text(), u"C1"_s); // forced to upper case as typed
    // Return commits the box, which runs the validator; C1 already exists, so IsUnique fails.
    QTest::keyClick(w->edtCode, Qt::Key_Return);
    QCOMPARE(m_prompter->texts(), QStringList{u"编码重复，请重新输入"_s});
    // Refused, the box goes back to the field's value, still null in a new record.
    QCOMPARE(w->edtCode->text(), QString());
    QVERIFY(w->QBaseInfo->isNull(u"fCode"_s));
    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    // Text that is no number is refused the same way, and the old value comes back.
    m_prompter->clear();
    // setValue also refreshes the box, in the binder's "0.00" format.
    QVERIFY(w->QBaseInfo->setValue(u"fQty"_s, 2));
    QCOMPARE(w->edtQty->text(), u"2.00"_s);
    w->edtQty->selectAll();
    QTest::keyClicks(w->edtQty, u"abc"_s);
    // commit() returns false for text that is no number, prompts "fQty 必须是数字" and restores the
    // last value shown.
    QVERIFY(!shd::FieldBinder::of(w->edtQty)->commit());
    QCOMPARE(m_prompter->texts(), QStringList{u"fQty 必须是数字"_s});
    QCOMPARE(w->edtQty->text(), u"2.00"_s);
}

void TestForms::typingNeverStartsAnEdit()
{
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    QVERIFY(!w->chkOn->isChecked());
    w->chkOn->click();
    // While browsing, the click is undone and the combo goes back to -1 (the record's fUnit is
    // null), so no edit begins.
    QVERIFY(!w->chkOn->isChecked());
    w->cbxUnit->setCurrentIndex(2);
    Q_EMIT w->cbxUnit->activated(2);
    QCOMPARE(w->cbxUnit->currentIndex(), -1);
    QTest::keyClicks(w->edtFree, u"x"_s);
    QTest::keyClicks(w->edtNested, u"typed"_s); // not locked, but still not written
    // commitAll succeeds: while browsing, a box's text is reset to the record instead of being
    // refused.
    QVERIFY(shd::FieldBinder::commitAll(w->QBaseInfo)); // put back, not refused
    QCOMPARE(w->edtNested->text(), QString());
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    // fOn keeps its stored 0 and fNotes stays null.
    QCOMPARE(w->QBaseInfo->toInt(u"fOn"_s), 0);
    QVERIFY(w->QBaseInfo->isNull(u"fNotes"_s));
}

void TestForms::bindersWriteTheirFields()
{
    fill({u"C1"_s});
    TfrmItem *w = openWindow();
    w->acModify->trigger();
    // Checking the box stores -1 in fOn, as read back below.
    w->chkOn->click();
    w->cbxUnit->setCurrentIndex(2);
    Q_EMIT w->cbxUnit->activated(2);
    w->dtDay->setDate(QDate(2024, 3, 5));
    w->edtPrice->clear();
    // Five places typed; the column keeps 1.2346.
    QTest::keyClicks(w->edtPrice, u"1.23456"_s);
    // The memo keeps its new line when saved.
    w->memNotes->setPlainText(u"第一行\n第二行"_s);
    w->acSave->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fOn, fUnit, fDay, fPrice, fNotes from titem"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), -1);
    QCOMPARE(q.value(1).toString(), u"03"_s);
    QCOMPARE(q.value(2).toString(), u"2024-03-05"_s);
    QCOMPARE(q.value(3).toDouble(), 1.2346);
    QCOMPARE(q.value(4).toString(), u"第一行\n第二行"_s);
    // Shown back as stored: the price with its four places, the unit by name.
    QCOMPARE(w->edtPrice->text(), u"1.2346"_s);
    QCOMPARE(w->cbxUnit->currentText(), u"箱"_s);
    QVERIFY(w->chkOn->isChecked());
}

void TestForms::boxesKeepToTheColumnLength()
{
    // A name stored longer than its column (50) before the limits were kept.
    const QString stored = QString(55, u'名');
    fill({u"C1"_s});
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"update titem set fName=?"_s);
    q.addBindValue(stored);
    QVERIFY(q.exec());
    TfrmItem *w = openWindow();
    QCOMPARE(w->edtName->text(), stored); // shown whole, not cut to the column
    w->acModify->trigger();

    // Touched (the last character typed again), it is given back whole.
    w->edtName->setFocus();
    // end(false) moves the cursor to the end without selecting; deleting the last character and
    // typing it again changes the box while leaving all 55 characters.
    w->edtName->end(false);
    QTest::keyClick(w->edtName, Qt::Key_Backspace);
    typeText(w->edtName, u"名"_s);
    // Typing stops at the column's length in an empty box and in the memo.
    w->edtCode->clear();
    // 25 letters typed, 20 kept, in upper case.
    QTest::keyClicks(w->edtCode, QString(25, u'a'));
    QCOMPARE(w->edtCode->text(), QString(20, u'A'));
    w->memNotes->setFocus();
    w->memNotes->clear();
    // 205 characters typed, 200 kept.
    typeText(w->memNotes, QString(205, u'注'));
    QCOMPARE(w->memNotes->toPlainText(), QString(200, u'注'));
    w->acSave->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QVERIFY(q.exec(u"select fName, fCode, fNotes from titem"_s) && q.next());
    QCOMPARE(q.value(0).toString(), stored);
    QCOMPARE(q.value(1).toString(), QString(20, u'A'));
    QCOMPARE(q.value(2).toString(), QString(200, u'注'));
}

void TestForms::confirmations_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("state");
    const QString del = u"您确定要删除当前记录吗?"_s;
    const QString cancel = u"您确定要取消修改吗?"_s;
    const QStringList two{u"C1"_s, u"C2"_s};
    QTest::newRow("delete, cancelled") << two << "delete" << int(Prompter::Cancel) << QStringList{del} << 2
                                       << int(Dataset::Browse);
    QTest::newRow("delete, confirmed") << two << "delete" << int(Prompter::Ok) << QStringList{del} << 1
                                       << int(Dataset::Browse);
    // With no rows, delete asks nothing and does nothing.
    QTest::newRow("delete, empty dataset") << QStringList() << "delete" << int(Prompter::Ok) << QStringList() << 0
                                           << int(Dataset::Browse);
    QTest::newRow("delete refused with a message") << QStringList{u"PARENT"_s} << "delete" << int(Prompter::Ok)
                                                   << QStringList{u"请先删除子类"_s} << 1 << int(Dataset::Browse);
    // Answering Cancel to the cancel question keeps Edit and the typed text.
    QTest::newRow("cancel edit, kept") << two << "cancel" << int(Prompter::Cancel) << QStringList{cancel} << 2
                                       << int(Dataset::Edit);
    QTest::newRow("cancel edit, confirmed") << two << "cancel" << int(Prompter::Ok) << QStringList{cancel} << 2
                                            << int(Dataset::Browse);
}

void TestForms::confirmations()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, action);
    QFETCH(int, answer);
    fill(codes);
    TfrmItem *w = openWindow();
    if (action == u"cancel"_s) {
        w->acModify->trigger();
        // The expected "改名称C1" shows that the character lands before the existing name.
        typeText(w->edtName, u"改"_s);
    }
    m_prompter->answer(Prompter::Button(answer));
    (action == u"delete"_s ? w->acDelete : w->acCancel)->trigger();
    QTEST(m_prompter->texts(), "prompts");
    QTEST(rows(), "left");
    QTEST(int(w->QBaseInfo->state()), "state");
    QVERIFY(!m_testDb.db().inTransaction());
    // After a move in Browse the name box must match the current record.
    if (w->QBaseInfo->state() == Dataset::Browse && !codes.isEmpty())
        QCOMPARE(w->edtName->text(), w->QBaseInfo->text(u"fName"_s)); // the boxes show the record
    if (w->QBaseInfo->state() == Dataset::Edit)
        QCOMPARE(w->edtName->text(), u"改名称C1"_s); // the input is kept
}

void TestForms::findListMovesToChosenRow()
{
    fill({u"C1"_s, u"C2"_s, u"C3"_s});
    TfrmItem *w = openWindow();
    // The dialog lists the window's dataset with the window's find columns.
    shd::FindDialog dlg(w->QBaseInfo, w->findColumns(), w);
    QCOMPARE(dlg.windowTitle(), u"查找"_s);
    QCOMPARE(dlg.view()->model()->headerData(1, Qt::Horizontal).toString(), u"名称"_s);
    QCOMPARE(dlg.view()->model()->rowCount(), 3);
    // It starts on the current row, and selecting another row does not move the dataset until
    // accept.
    QCOMPARE(dlg.chosenRow(), 0); // starts on the current record
    dlg.view()->selectRow(2);
    QCOMPARE(w->QBaseInfo->currentRow(), 0); // nothing moves before OK
    dlg.accept();
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"C3"_s);
}

void TestForms::treeFollowsDatasetBothWays()
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"create table ttype (fID INTEGER PRIMARY KEY, fParentID INTEGER, fCode VARCHAR(20), fName VARCHAR(20))"_s));
    // A, A-1 and A-1-1 form a chain, B is another root, and X points to a parent 9 that does not
    // exist.
    QVERIFY(q.exec(u"insert into ttype values (1,0,'A','甲'),(2,1,'A-1','甲一'),(3,2,'A-1-1','甲一一'),"
                   "(4,0,'B','乙'),(5,9,'X','无父')"_s));
    Dataset ds;
    ds.setSql(u"select * from ttype order by fCode"_s);
    QVERIFY(ds.open());
    QTreeWidget tree;
    // fID is the key, fParentID links each row to its parent, and the two column pairs give each
    // column's field and header.
    shd::TreeBinder binder(&tree, &ds, u"fID"_s, u"fParentID"_s, {{u"fCode"_s, u"代码"_s}, {u"fName"_s, u"名称"_s}});
    QCOMPARE(tree.topLevelItemCount(), 3); // A, B and the orphan X
    QCOMPARE(tree.headerItem()->text(0), u"代码"_s);
    // itemForKey finds the item for a fID value.
    QTreeWidgetItem *a11 = binder.itemForKey(3);
    QVERIFY(a11);
    QCOMPARE(a11->parent()->text(0), u"A-1"_s);
    QCOMPARE(a11->parent()->parent()->text(1), u"甲"_s);
    // Tree → dataset.
    tree.setCurrentItem(a11);
    QCOMPARE(ds.text(u"fCode"_s), u"A-1-1"_s);
    // Dataset → tree.
    ds.last();
    QCOMPARE(tree.currentItem()->text(0), u"X"_s);
    // While the record is edited the tree does not move it; a posted new child appears.
    ds.locate(u"fCode"_s, u"B"_s);
    QVERIFY(ds.append());
    tree.setCurrentItem(a11);
    QCOMPARE(ds.state(), Dataset::Insert);
    QVERIFY(ds.setValue(u"fID"_s, 6) && ds.setValue(u"fParentID"_s, 4) && ds.setValue(u"fCode"_s, u"B-1"_s));
    // The posted record is shown under B (fID 4) and becomes the current item.
    QVERIFY(ds.post());
    QCOMPARE(binder.itemForKey(6)->parent()->text(0), u"B"_s);
    QCOMPARE(tree.currentItem(), binder.itemForKey(6));
}

void TestForms::lookupAndEditDialogs()
{
    auto *lookup = new shd::TfrmLookupBase;
    // The guard shows whether Esc freed the dialog.
    QPointer<shd::TfrmLookupBase> guard(lookup);
    QCOMPARE(lookup->windowTitle(), u"所有查询条件窗体的基类"_s);
    QCOMPARE(lookup->size(), QSize(367, 307));
    QCOMPARE(lookup->bitbtnOk->text(), u"确定"_s);
    QCOMPARE(lookup->bitbtnClose->text(), u"取消"_s);
    QCOMPARE(lookup->bitbtnClear->text(), u"清除"_s);
    QVERIFY(lookup->bitbtnOk->isDefault());
    lookup->show();
    QVERIFY(QTest::qWaitForWindowActive(lookup));
    auto *edit = new QLineEdit(lookup->Panel1);
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape); // Esc presses 取消: closed with Cancel, hidden, not freed
    QVERIFY(!lookup->isVisible());
    // Esc leaves the dialog's result as Rejected.
    QCOMPARE(lookup->result(), int(shd::TfrmBase::Rejected));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard.isNull());
    // Still alive after the flush, so the test frees it itself.
    delete lookup;

    shd::Tbaseeditform edit2;
    QCOMPARE(edit2.size(), QSize(681, 444));
    QCOMPARE(edit2.SpeedButton1->text(), u"保存"_s);
    QCOMPARE(edit2.SpeedButton2->text(), u"退出"_s);
    edit2.show();
    QVERIFY(edit2.isVisible());
    // SpeedButton2 (退出) hides the edit form.
    edit2.SpeedButton2->click();
    QVERIFY(!edit2.isVisible());

    // The master-data window is an ordinary window whose base caption is a backslash; closing frees it.
    QPointer<shd::TfrmBaseInfoBase> info = new shd::TfrmBaseInfoBase;
    QCOMPARE(info->windowTitle(), u"\\"_s);
    info->show();
    QVERIFY(info->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The close freed the window, so the guard is null after the deferred delete.
    QVERIFY(info.isNull());
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
