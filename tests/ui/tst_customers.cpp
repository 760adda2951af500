/*
 * A Qt Test suite for the region tree, the customer list and card, and the two customer lookup
 * windows, run against a test database that is created fresh for each test function. init creates
 * the database and a scripted prompter that records every message and returns queued answers. It
 * also clears the session's selected id. Each test inserts its rows with addArea and addCustomer,
 * builds one window held in m_w, and drives it through actions, typed keys or direct slot calls.
 * It then checks the dataset, the list, the prompter's texts and the stored rows. cleanup destroys
 * the window before it drops the prompter and closes the database.
 */
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"
#include "masterdata/tfrmbasearea.h"
#include "masterdata/tfrmbasecustomer.h"
#include "masterdata/tfrmcustomerfilter.h"
#include "masterdata/tfrmlookupprocus.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;

class TestCustomers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void regionTree_data();
    void regionTree();
    void listFollowsRegionByPrefix();
    void newCustomerTakesTheRegionAndIsChecked();
    void regionPickerKeepsCodeInStep();
    void typedValues_data();
    void typedValues();
    void filterWindow();
    void search_data();
    void search();
    void cancelAfterAChoiceGivesZero();

private:
    qint64 addArea(const QString &code, qint64 parentId = 0, const QString &parentCode = {});
    qint64 addCustomer(const QVariant &code, const QVariant &name, const QVariant &areaCode, const QVariant &areaId = {});
    bool selectNode(QTreeWidget *tree, const QString &code);
    void typeInto(QLineEdit *edit, const QString &text, bool replace = true);
    QStringList codes(const Dataset *ds) const;
    QStringList codes(const shd::ResultSet *rs) const;

    // One database object serves every test function: init creates it and cleanup closes it.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Recreated in each init, so lastText and texts only hold messages raised by the current test.
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // QPointer turns null if the window is destroyed elsewhere, so the delete in cleanup is then a
    // no-op.
    QPointer<QWidget> m_w;
};

void TestCustomers::init()
{
    QString err;
    // A failure here stops the test function and reports the database's error text.
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // The session value is global and survives across tests. Clearing it keeps the zero checks in
    // cancelAfterAChoiceGivesZero from seeing an id left by an earlier test.
    shd::Session::instance().selectedId = 0;
}

void TestCustomers::cleanup()
{
    delete m_w;
    // Objects queued with deleteLater by the window are destroyed here, while the prompter and
    // database they may use still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

// Inserts a region named "地区" plus its code and returns its new id, or -1 if the insert fails.
// Top-level regions take parent id 0 and an empty parent code. Children pass the parent's code
// with a trailing dash, as in "002-".
qint64 TestCustomers::addArea(const QString &code, qint64 parentId, const QString &parentCode)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tArea (fParentID, fParentCode, fCode, fName) values (?, ?, ?, ?)"_s);
    q.addBindValue(parentId);
    q.addBindValue(parentCode);
    q.addBindValue(code);
    q.addBindValue(u"地区"_s + code);
    return q.exec() ? q.lastInsertId().toLongLong() : -1;
}

// The parameters are QVariants so that a test can pass QVariant() to leave the code, name or
// region null. Every row gets fStatus -1, and areaId stays unset unless given.
qint64 TestCustomers::addCustomer(const QVariant &code, const QVariant &name, const QVariant &areaCode,
                                  const QVariant &areaId)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tCustomer (fCode, fName, fAreaCode, fAreaID, fStatus) values (?, ?, ?, ?, -1)"_s);
    q.addBindValue(code);
    q.addBindValue(name);
    q.addBindValue(areaCode);
    q.addBindValue(areaId);
    return q.exec() ? q.lastInsertId().toLongLong() : -1;
}

// Walks every item depth-first and compares column 0 with the code. The first match becomes
// current, which emits the tree's current-item signals the window reacts to. Returns false when no
// item matches, so the caller's QVERIFY fails.
bool TestCustomers::selectNode(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == code) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void TestCustomers::typeInto(QLineEdit *edit, const QString &text, bool replace)
{
    // The window is activated and the edit focused so that the key events behave like real typing.
    // processEvents delivers the activation before any key is sent.
    edit->window()->activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
    if (replace) {
        // Replacing clears the whole text with select-all and Backspace. Appending instead puts
        // the cursor at the end.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        edit->end(false);
    }
    // Each character is sent as its own key press carrying the character as text with Key_unknown.
    // This lets Chinese text and quotes reach the edit without a matching key code.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    // Return ends the entry. The checks after each call expect the window's validation of the
    // typed value to have run by then. An empty text clears the edit and only presses Return.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Codes are sorted so the comparisons do not depend on the order of the rows.
QStringList TestCustomers::codes(const Dataset *ds) const
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, u"fCode"_s).toString();
    out.sort();
    return out;
}

QStringList TestCustomers::codes(const shd::ResultSet *rs) const
{
    QStringList out;
    for (int r = 0; r < rs->rowCount(); ++r)
        out << rs->value(r, u"fCode"_s).toString();
    out.sort();
    return out;
}

// step is "child [code]", "delete code" or "top code [noname]". expected is "fCode|fParentCode"
// for a saved row, "deleted" for a removed one, and otherwise the prompter's message.
void TestCustomers::regionTree_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");
    QTest::newRow("child of 001 proposes 001-") << u"child"_s << u"001-|001-"_s;
    QTest::newRow("child code without the dash") << u"child 001x"_s << u"子类的代码必须继承父类的代码"_s;
    QTest::newRow("child completed and saved") << u"child 001-01"_s << u"001-01|001-"_s;
    QTest::newRow("delete 001") << u"delete 001"_s << u"无设置版本这条不能删除,只能修改"_s;
    QTest::newRow("delete a parent") << u"delete 002"_s << u"请先删除子类"_s;
    QTest::newRow("delete a leaf") << u"delete 002-01"_s << u"deleted"_s;
    QTest::newRow("save without a name") << u"top 009 noname"_s << u"地区名称不能为空，请重新输入！"_s;
    QTest::newRow("duplicate code") << u"top 002"_s << u"地区编码重复，请重新输入"_s;
}

// Every row starts from region 002 with its child 002-01. Region 001 is not inserted here, yet it
// is in the tree and its id is expected to be 1.
void TestCustomers::regionTree()
{
    QFETCH(QString, step);
    QFETCH(QString, expected);
    const qint64 p = addArea(u"002"_s);
    addArea(u"002-01"_s, p, u"002-"_s);
    auto *w = new shd::TfrmBaseArea;
    m_w = w;
    w->show();
    QCOMPARE(w->windowTitle(), u"地区基础资料"_s);
    Dataset *ds = w->QBaseInfo;
    const QStringList parts = step.split(u' ');
    if (parts[0] == u"child"_s) {
        // Starting a child of 001 puts the dataset into Insert and prefills the code with "001-".
        // The cursor stands at 4, just after the dash, so typing continues the code.
        QVERIFY(selectNode(w->tvArea, u"001"_s));
        w->acChild->trigger();
        QCOMPARE(ds->state(), Dataset::Insert);
        QCOMPARE(w->edtCode->cursorPosition(), 4);
        if (parts.size() == 1) {
            QCOMPARE(ds->text(u"fCode"_s) + u'|' + ds->text(u"fParentCode"_s), expected);
            return;
        }
        typeInto(w->edtCode, parts[1]);
        // An expected value without '|' means the typed code was refused. The field then falls
        // back to the "001-" it was given.
        if (!expected.contains(u'|')) {
            QCOMPARE(m_prompter->lastText(), expected);
            QCOMPARE(ds->text(u"fCode"_s), u"001-"_s);
            return;
        }
        typeInto(w->edtName, u"华南"_s);
        w->acSave->trigger();
        // Reads the saved row back, e.g. "001-01|001-" with parent id 1.
        QSqlQuery q(m_testDb.db().connection());
        q.prepare(u"select fCode || '|' || fParentCode, fParentID from tArea where fCode=?"_s);
        q.addBindValue(parts[1]);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), expected);
        QCOMPARE(q.value(1).toInt(), 1);
    } else if (parts[0] == u"delete"_s) {
        QVERIFY(selectNode(w->tvArea, parts[1]));
        const int before = ds->recordCount();
        // The Ok answer is queued before the delete, so it answers the confirmation. The count
        // drops by one only for a leaf. The refusals for 001 and for a parent leave it unchanged.
        m_prompter->answer(Prompter::Ok);
        w->acDelete->trigger();
        if (expected == u"deleted"_s) {
            QCOMPARE(ds->recordCount(), before - 1);
        } else {
            QCOMPARE(m_prompter->lastText(), expected);
            QCOMPARE(ds->recordCount(), before);
        }
    } else {
        // With a third word, the test saves without typing a name and the dataset must stay in
        // Insert. A duplicate code is refused as soon as it is typed.
        w->acParent->trigger();
        typeInto(w->edtCode, parts[1]);
        if (parts.size() > 2) {
            w->acSave->trigger();
            QCOMPARE(ds->state(), Dataset::Insert);
        }
        QCOMPARE(m_prompter->lastText(), expected);
        // A refused entry or save must leave no transaction open.
        QVERIFY(!m_testDb.db().inTransaction());
    }
}

void TestCustomers::listFollowsRegionByPrefix()
{
    // 0021 is a separate top-level region whose code begins with 002. C2's region code is stored
    // padded with blanks.
    const qint64 a2 = addArea(u"002"_s);
    addArea(u"002-01"_s, a2, u"002-"_s);
    addArea(u"0021"_s);
    addCustomer(u"C1"_s, u"一"_s, u"002"_s);
    addCustomer(u"C2"_s, u"二"_s, u"002-01   "_s); // stored with trailing blanks
    addCustomer(u"C3"_s, u"三"_s, u"0021"_s);
    addCustomer(u"C4"_s, u"四"_s, u"001"_s);
    auto *w = new shd::TfrmBaseCustomer;
    m_w = w;
    w->show();
    QCOMPARE(w->windowTitle(), u"客户基础资料"_s);
    // The window opens on region 001, so only C4 is listed.
    QCOMPARE(codes(w->QBaseList), QStringList{u"C4"_s}); // the first region, 001
    QVERIFY(selectNode(w->tvArea, u"002-01"_s));
    QCOMPARE(codes(w->QBaseList), QStringList{u"C2"_s});
    QVERIFY(selectNode(w->tvArea, u"002"_s));
    // A prefix: 0021 begins with 002 as well, as the list has always shown it.
    QCOMPARE(codes(w->QBaseList), (QStringList{u"C1"_s, u"C2"_s, u"C3"_s}));
}

void TestCustomers::newCustomerTakesTheRegionAndIsChecked()
{
    const qint64 a2 = addArea(u"002"_s);
    addCustomer(u"C1"_s, u"一"_s, u"002"_s, a2);
    auto *w = new shd::TfrmBaseCustomer;
    m_w = w;
    w->show();
    QVERIFY(selectNode(w->tvArea, u"002"_s));
    Dataset *ds = w->QBaseInfo;
    // A new record takes the current tree region (002) as both fAreaID and fAreaCode, gets fStatus
    // -1 and opens on the first page.
    w->acNew->trigger();
    QCOMPARE(ds->state(), Dataset::Insert);
    QCOMPARE(ds->value(u"fAreaID"_s).toLongLong(), a2);
    QCOMPARE(ds->text(u"fAreaCode"_s), u"002"_s);
    QCOMPARE(ds->value(u"fStatus"_s).toInt(), -1);
    QCOMPARE(w->pgcCustomer->currentIndex(), 0);

    w->acSave->trigger();
    QCOMPARE(m_prompter->lastText(), u"客户编号不能为空，请重新输入！"_s);
    // "c1" is upper-cased to C1, refused as a duplicate of the stored C1, and the code left null.
    typeInto(w->edtCode, u"c1"_s); // upper case: a duplicate of C1
    QCOMPARE(m_prompter->lastText(), u"供应商编码重复，请重新输入"_s);
    QVERIFY(ds->isNull(u"fCode"_s));
    // The quote passes through, so the saved code is "C'2".
    typeInto(w->edtCode, u"c'2"_s);
    w->acSave->trigger();
    QCOMPARE(m_prompter->lastText(), u"客户名称不能为空，请重新输入！"_s);
    QCOMPARE(ds->state(), Dataset::Insert);
    QVERIFY(!m_testDb.db().inTransaction());
    typeInto(w->edtName, u"二号"_s);
    w->acSave->trigger();
    // Only after a name is typed does the save succeed and return the dataset to Browse.
    QCOMPARE(ds->state(), Dataset::Browse);
    QCOMPARE(codes(w->QBaseList), (QStringList{u"C'2"_s, u"C1"_s}));
    QCOMPARE(w->grdList->currentValue(u"fCode"_s).toString(), u"C'2"_s); // the saved one stays current

    // Moving to another row completes an edit the usual way: a refused save keeps it.
    w->acModify->trigger();
    typeInto(w->edtName, QString());
    QVERIFY(selectNode(w->tvArea, u"001"_s));
    QCOMPARE(m_prompter->lastText(), u"客户名称不能为空，请重新输入！"_s);
    QCOMPARE(ds->state(), Dataset::Edit);
}

void TestCustomers::typedValues_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored"); // empty: refused with the message
    QTest::addColumn<QString>("message");
    QTest::newRow("code without blanks, upper case") << u"edtCode"_s << u" c9 "_s << u"fCode"_s << u"C9"_s << QString();
    QTest::newRow("look-alike of a stored code") << u"edtCode"_s << u" c1  "_s << u"fCode"_s << QString()
                                                 << u"供应商编码重复，请重新输入"_s;
    QTest::newRow("name without blanks") << u"edtName"_s << u"  三号 "_s << u"fName"_s << u"三号"_s << QString();
    QTest::newRow("no number, named by its caption") << u"edtMaxPaySum"_s << u"abc"_s << u"fMaxPaySum"_s << QString()
                                                     << u"允许最大应付 必须是数字"_s;
    QTest::newRow("beyond the column's digits") << u"edtMaxPaySum"_s << u"123456789"_s << u"fMaxPaySum"_s << QString()
                                                << u"允许最大应付 超出范围：最多 8 位整数"_s;
    QTest::newRow("ratio beyond its digits") << u"edtRate"_s << u"1000"_s << u"fRate"_s << QString()
                                             << u"定金比例 超出范围：最多 3 位整数"_s;
}

// What is typed into the customer window: codes and names trimmed, look-alike codes refused,
// column limits named by the caption on screen.
void TestCustomers::typedValues()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // A stored C1 in region 001 lets the look-alike row hit a duplicate.
    addCustomer(u"C1"_s, u"一"_s, u"001"_s, 1);
    auto *w = new shd::TfrmBaseCustomer;
    m_w = w;
    w->show();
    w->acNew->trigger();
    auto *edit = w->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    // Edits on pnlBase1 are on page 0, and the test takes every other edit to be on page 2.
    w->pgcCustomer->setCurrentIndex(edit->parentWidget() == w->pnlBase1 ? 0 : 2);
    typeInto(edit, typed);
    if (stored.isEmpty()) {
        // A refusal raises exactly one message and leaves the field null.
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QVERIFY(w->QBaseInfo->isNull(field));
    } else {
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(w->QBaseInfo->text(field), stored);
    }
}

void TestCustomers::regionPickerKeepsCodeInStep()
{
    const qint64 a2 = addArea(u"002"_s);
    addCustomer(u"C1"_s, u"一"_s, u"001"_s, 1);
    auto *w = new shd::TfrmBaseCustomer;
    m_w = w;
    w->show();
    Dataset *ds = w->QBaseInfo;
    // The dataset is put into Edit so its fields can be set directly.
    w->acModify->trigger();
    // Setting fAreaID fills fAreaCode from the matching region. An id with no region leaves the
    // previous code in place.
    QVERIFY(ds->setValue(u"fAreaID"_s, a2));
    QCOMPARE(ds->text(u"fAreaCode"_s), u"002"_s);
    QVERIFY(ds->setValue(u"fAreaID"_s, 999)); // no such region: the code stays
    QCOMPARE(ds->text(u"fAreaCode"_s), u"002"_s);
    // Setting the key and emitting nodeChosen stands in for a user's pick in the tree combo box.
    // Both fields then follow region 001.
    w->cbxArea->setCurrentKey(1);
    Q_EMIT w->cbxArea->nodeChosen(1);
    QCOMPARE(ds->value(u"fAreaID"_s).toInt(), 1);
    QCOMPARE(ds->text(u"fAreaCode"_s), u"001"_s);
}

void TestCustomers::filterWindow()
{
    // C3 is in region 002 and C4 has a null name. Neither is listed in any step below.
    addArea(u"002"_s);
    addCustomer(u"C1"_s, u"上海一"_s, u"001"_s);
    addCustomer(u"C2"_s, u"O'Brien 50%"_s, u"001"_s);
    addCustomer(u"C3"_s, u"上海三"_s, u"002"_s);
    addCustomer(u"C4"_s, QVariant(), u"001"_s);
    auto *w = new shd::TfrmBaseCustomer;
    m_w = w;
    w->show();
    // The window returns its lookup window, and the filter action shows it.
    shd::TfrmLookupProCus *f = w->customerFilterWindow();
    QVERIFY(f);
    w->acFilter->trigger();
    QCOMPARE(f->windowTitle(), u"检索"_s);
    // No region chosen: the first region; the blank name box still needs a name.
    f->btnOkClick();
    QCOMPARE(codes(w->QBaseList), (QStringList{u"C1"_s, u"C2"_s}));
    // The quote in "'Brien" is matched as text.
    f->edtName->setText(u"'Brien"_s);
    f->btnOkClick();
    QCOMPARE(codes(w->QBaseList), QStringList{u"C2"_s});
    // % acts as a wildcard: "上%一" matches 上海一 but not 上海三.
    f->edtName->setText(u"上%一"_s);
    f->btnOkClick();
    QCOMPARE(codes(w->QBaseList), QStringList{u"C1"_s});
}

void TestCustomers::search_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("all blank: nulls excluded") << QString() << QString() << QString()
                                               << QStringList{u"K1"_s, u"K2"_s, u"K3"_s};
    QTest::newRow("region prefix") << u"002"_s << QString() << QString() << QStringList{u"K3"_s};
    QTest::newRow("quote in the name") << QString() << QString() << u"D'Arcy"_s << QStringList{u"K2"_s};
    QTest::newRow("percent is a wildcard") << QString() << u"K%3"_s << QString() << QStringList{u"K3"_s};
    QTest::newRow("quote in the code") << QString() << u"'"_s << QString() << QStringList{};
}

void TestCustomers::search()
{
    QFETCH(QString, area);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, found);
    addArea(u"002"_s);
    addCustomer(u"K1"_s, u"一"_s, u"001"_s);
    addCustomer(u"K2"_s, u"D'Arcy"_s, u"001"_s);
    addCustomer(u"K3"_s, u"三"_s, u"002"_s);
    addCustomer(QVariant(), u"无编号"_s, u"001"_s);
    addCustomer(u"K5"_s, QVariant(), u"001"_s);
    addCustomer(u"K6"_s, u"无地区"_s, QVariant());
    auto *w = new shd::TfrmCustomerFilter;
    m_w = w;
    w->show();
    QCOMPARE(w->windowTitle(), u"客户检索"_s);
    // A region is chosen by locating its row in QArea and setting the combo box key to that row's
    // fID.
    if (!area.isEmpty()) {
        w->QArea->locate(u"fCode"_s, area);
        w->cbxArea->setCurrentKey(w->QArea->value(u"fID"_s));
    }
    w->edtCode->setText(code);
    w->edtName->setText(name);
    QTest::keyClick(w->edtName, Qt::Key_Return); // Enter searches
    QCOMPARE(codes(w->QResult), found);
}

void TestCustomers::cancelAfterAChoiceGivesZero()
{
    const qint64 id = addCustomer(u"K1"_s, u"一"_s, u"001"_s);
    auto *w = new shd::TfrmCustomerFilter;
    m_w = w;
    w->show();
    // With an empty result, Ok leaves the window open and the selection untouched.
    w->btnOkClick(); // nothing listed yet: nothing happens
    QVERIFY(w->isVisible());
    w->btnSearchClick();
    // After a search, Ok stores the id of the current result row (K1) in the session and hides the
    // window.
    w->btnOkClick();
    QCOMPARE(shd::Session::instance().selectedId, id);
    QVERIFY(!w->isVisible());

    auto *again = new shd::TfrmCustomerFilter;
    m_w = again;
    again->show();
    // Opening a new lookup window clears the previous choice back to 0.
    QCOMPARE(shd::Session::instance().selectedId, 0);
    again->btnSearchClick();
    QVERIFY(!again->close()); // the close box alone does nothing
    again->btnCancelClick();
    // Cancel ends the dialog with -1 and keeps the selected id at 0.
    QCOMPARE(again->result(), -1);
    QCOMPARE(shd::Session::instance().selectedId, 0);
}

QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
