/*
 * Qt Test cases for the product type window, which keeps a tree of type codes next to a record of
 * the selected type. Each test gets a fresh test database and a scripted prompter that records
 * every message with its icon. openWindow() shows the window and keeps it in m_w, which cleanup()
 * deletes. Most tests first call buildTree(), which adds A01 and its children A01-01 and A01-02
 * through the add actions, entering text key by key with Enter just as a user would. They then
 * check the dataset state, the prompter's texts and icons, the stored rows and the tree nodes. One
 * test also checks that an open product window picks up a new type.
 */
#include "forms/actionbutton.h"
#include "forms/prompter.h"
#include "forms/treebinder.h"
#include "masterdata/tfrmbaseproduct.h"
#include "masterdata/tfrmbaseproducttype.h"

#include "data/database.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;
using shd::TfrmBaseProductType;

namespace {
// Shown when a child's typed code does not begin with its parent's code; the tests expect a
// Critical icon with it.
const QString kPrefix = u"子类的代码必须继承父类的代码"_s;
// Shown for a code that is already taken; the tests expect a plain box with no icon.
const QString kDuplicate = u"产品类别编码重复，请重新输入"_s;
} // namespace

class TestProductType : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void windowLayout();
    void treeBuiltThroughActions();
    void addActions_data();
    void addActions();
    void typedCodeIsChecked_data();
    void typedCodeIsChecked();
    void saveChecks_data();
    void saveChecks();
    void deleteRules_data();
    void deleteRules();
    void enablingWhileEditing();
    void newTypeReachesOpenProductWindow();

private:
    // Processing events after show() lets the window finish loading its first record before a test
    // reads it.
    TfrmBaseProductType *openWindow();
    /// Types text into a box as the user would and presses Enter, which writes it.
    void typeInto(QLineEdit *edit, const QString &text, bool replace);
    /// One of the add actions, the rest of the code and a name, then 保存.
    bool addType(QAction *action, const QString &codeTail, const QString &name);
    /// Builds A01 with the children A01-01 and A01-02.
    bool buildTree();
    /// Clicks the tree node of a code.
    bool selectNode(const QString &code);
    // Walks the whole tree depth-first and returns the first item whose column 0 equals the code,
    // or null.
    QTreeWidgetItem *node(const QString &code) const;
    // Returns -1 when no row has the code or the query fails, which is how a deletion shows up.
    qint64 idOf(const QString &code) const;
    // Returns -1 if the count query yields no row.
    int typeRows() const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // A QPointer, so cleanup() deletes nothing if the window is already gone, and tests that never
    // open it leave it null.
    QPointer<TfrmBaseProductType> m_w;
};

void TestProductType::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestProductType::cleanup()
{
    delete m_w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

TfrmBaseProductType *TestProductType::openWindow()
{
    m_w = new TfrmBaseProductType;
    m_w->show();
    QCoreApplication::processEvents();
    return m_w;
}

void TestProductType::typeInto(QLineEdit *edit, const QString &text, bool replace)
{
    if (replace) {
        // Select-all and Backspace empty the box first. Otherwise the caret goes to the end
        // without a selection, so the text follows a proposal: "A01-" plus "01" gives "A01-01".
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        edit->end(false);
    }
    // Key by key with the text in the event: QTest::keyClicks knows Latin letters only.
    for (const QChar c : text) {
        // With Key_unknown, the line edit inserts the event's text, which works for Chinese
        // characters and punctuation alike.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

bool TestProductType::addType(QAction *action, const QString &codeTail, const QString &name)
{
    action->trigger();
    // Fails early when the action did not start an insert, so no keys go to a record that is only
    // being browsed.
    if (m_w->QBaseInfo->state() != Dataset::Insert)
        return false;
    // The code is appended to whatever the action proposed: acParent leaves it empty, so "A01" is
    // the whole code, and acChild under A01 proposes "A01-".
    typeInto(m_w->edtCode, codeTail, false);
    typeInto(m_w->edtName, name, true);
    m_w->acSave->trigger();
    // Back in Browse means the save was accepted; a refused save leaves the dataset in Insert.
    return m_w->QBaseInfo->state() == Dataset::Browse;
}

bool TestProductType::buildTree()
{
    // After the first child is saved it becomes current, so A01 has to be selected again or the
    // second child would be added under A01-01.
    return addType(m_w->acParent, u"A01"_s, u"服装"_s) && addType(m_w->acChild, u"01"_s, u"上衣"_s)
           && selectNode(u"A01"_s) && addType(m_w->acChild, u"02"_s, u"裤子"_s);
}

QTreeWidgetItem *TestProductType::node(const QString &code) const
{
    for (QTreeWidgetItemIterator it(m_w->tvType); *it; ++it) {
        if ((*it)->text(0) == code)
            return *it;
    }
    return nullptr;
}

bool TestProductType::selectNode(const QString &code)
{
    QTreeWidgetItem *item = node(code);
    if (!item)
        return false;
    m_w->tvType->setCurrentItem(item);
    // True only when the record followed the tree's selection, which proves the tree drives the
    // dataset.
    return m_w->QBaseInfo->text(u"fCode"_s) == code;
}

qint64 TestProductType::idOf(const QString &code) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select fID from tProductType where fCode = ?"_s);
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

int TestProductType::typeRows() const
{
    QSqlQuery q(u"select count(*) from tProductType"_s, m_testDb.db().connection());
    return q.next() ? q.value(0).toInt() : -1;
}

void TestProductType::windowLayout()
{
    TfrmBaseProductType *w = openWindow();
    QCOMPARE(w->windowTitle(), u"产品类型基础资料"_s);
    QCOMPARE(w->objectName(), u"frmBaseProductType"_s);
    QVERIFY(w->isWindow());
    QCOMPARE(w->tvType->headerItem()->text(0), u"类型代码"_s);
    QCOMPARE(w->tvType->headerItem()->text(1), u"类型名称"_s);
    QStringList find;
    for (const shd::GridColumn &c : w->findColumns())
        find.append(u"%1 %2 %3"_s.arg(c.field, c.title).arg(c.width));
    QCOMPARE(find, QStringList({u"fCode 类型代码 15"_s, u"fName 类型名称 15"_s}));
    QStringList captions;
    // Only direct children of the detail panel are taken; lblParentCode is skipped because it
    // shows a value, not a caption.
    for (QLabel *l : w->pnlDetail->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (l != w->lblParentCode)
            captions.append(l->text());
    }
    QCOMPARE(captions, QStringList({u"类型代码："_s, u"类型名称："_s, u"备    注："_s, u"父类代码："_s}));
    QVERIFY(w->lblParentCode->font().bold());
    QCOMPARE(w->btnParent->text(), u"增加基类"_s);
    QCOMPARE(w->btnSelf->text(), u"增加同级类"_s);
    QCOMPARE(w->btnChild->text(), u"增加子类"_s);
    // New types come only from the three add actions.
    QVERIFY(!w->acNew->isVisible());
    QVERIFY(!w->tbtNew->isVisible());
    // Starts on the first type, the delivered 001.
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"001"_s);
    QCOMPARE(w->tvType->currentItem(), node(u"001"_s));
}

void TestProductType::treeBuiltThroughActions()
{
    TfrmBaseProductType *w = openWindow();
    QVERIFY(buildTree());
    QVERIFY(m_prompter->texts().isEmpty());

    // Stored with the parent's id and code.
    QSqlQuery q(u"select t.fCode, t.fParentCode, coalesce(p.fCode, '') from tProductType t "
                "left join tProductType p on p.fID = t.fParentID where t.fCode like 'A01%' order by t.fCode"_s,
                m_testDb.db().connection());
    QStringList stored;
    while (q.next())
        stored.append(u"%1/%2/%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    QCOMPARE(stored, QStringList({u"A01//"_s, u"A01-01/A01/A01"_s, u"A01-02/A01/A01"_s}));

    // Each saved type appears in the tree under its parent, and the last one is current.
    QTreeWidgetItem *a01 = node(u"A01"_s);
    QVERIFY(a01);
    QVERIFY(!a01->parent());
    QCOMPARE(a01->text(1), u"服装"_s);
    QCOMPARE(a01->childCount(), 2);
    QCOMPARE(node(u"A01-01"_s)->parent(), a01);
    QCOMPARE(node(u"A01-02"_s)->parent(), a01);
    QCOMPARE(w->tvType->currentItem(), node(u"A01-02"_s));
    // The label shows the parent code of the current type, A01-02.
    QCOMPARE(w->lblParentCode->text(), u"A01"_s);
}

void TestProductType::addActions_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parentCode");
    QTest::addColumn<QString>("parentNode"); // empty: parent id 0
    QTest::addColumn<QStringList>("messages");
    // A child's proposal is the parent's code plus "-", and its parent is the selected node.
    QTest::newRow("child of A01") << u"A01"_s << u"acChild"_s << u"A01-"_s << u"A01"_s << u"A01"_s
                                  << QStringList();
    // The parent's own code is proposed and is taken already.
    QTest::newRow("sibling of A01-02") << u"A01-02"_s << u"acSelf"_s << QString() << u"A01"_s << u"A01"_s
                                       << QStringList{kDuplicate};
    // A sibling of a top-level type is top-level itself: empty code, no parent code and parent id
    // 0, with no message.
    QTest::newRow("sibling of top-level A01") << u"A01"_s << u"acSelf"_s << QString() << QString() << QString()
                                              << QStringList();
    // acParent always starts a top-level type, whatever node is selected.
    QTest::newRow("top level from A01-02") << u"A01-02"_s << u"acParent"_s << QString() << QString() << QString()
                                           << QStringList();
}

void TestProductType::addActions()
{
    QFETCH(QString, from);
    QFETCH(QString, action);
    QFETCH(QString, code);
    QFETCH(QString, parentCode);
    QFETCH(QString, parentNode);
    QFETCH(QStringList, messages);

    TfrmBaseProductType *w = openWindow();
    QVERIFY(buildTree());
    QVERIFY(selectNode(from));
    // The action is found by object name, taken from the row's "action" column.
    w->findChild<QAction *>(action)->trigger();

    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    QCOMPARE(m_prompter->texts(), messages);
    if (!messages.isEmpty())
        QCOMPARE(m_prompter->shown().first().icon, Prompter::NoIcon); // a plain box
    QCOMPARE(w->QBaseInfo->value(u"fCode"_s).toString(), code);
    QCOMPARE(w->QBaseInfo->text(u"fParentCode"_s), parentCode);
    // The parent id is checked against the database id of the parent node, or 0 for a top-level
    // type.
    QCOMPARE(w->QBaseInfo->value(u"fParentID"_s).toLongLong(), parentNode.isEmpty() ? 0 : idOf(parentNode));
    // The box shows the proposal with the caret at its end, and has the focus.
    QCOMPARE(w->edtCode->text(), code);
    QCOMPARE(w->edtCode->cursorPosition(), code.size());
    QVERIFY(!w->edtCode->hasSelectedText());
    QCOMPARE(w->focusWidget(), w->edtCode);
    QVERIFY(!w->edtCode->isReadOnly());
    QCOMPARE(w->lblParentCode->text(), parentCode);
}

void TestProductType::typedCodeIsChecked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("stored");
    // B01 lacks the A01 prefix and is refused with a Critical box; the field keeps the proposal
    // "A01-".
    QTest::newRow("without the parent's code") << u"B01"_s << kPrefix << int(Prompter::Critical) << u"A01-"_s;
    QTest::newRow("a code in use") << u"A01-01"_s << kDuplicate << int(Prompter::NoIcon) << u"A01-"_s;
    // Lower case is matched against A01-02, so the taken-code check ignores case.
    QTest::newRow("lower case, in use") << u"a01-02"_s << kDuplicate << int(Prompter::NoIcon) << u"A01-"_s;
    // Accepted and stored upper-cased: a01-03 becomes A01-03. The icon 0 is unused because no box
    // is expected.
    QTest::newRow("a new code under A01") << u"a01-03"_s << QString() << 0 << u"A01-03"_s;
}

void TestProductType::typedCodeIsChecked()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, stored);

    TfrmBaseProductType *w = openWindow();
    QVERIFY(buildTree());
    QVERIFY(selectNode(u"A01"_s));
    w->acChild->trigger();
    QCOMPARE(w->edtCode->text(), u"A01-"_s);
    // Replaces the proposal "A01-" wholly, so the prefix rule is checked against the typed text
    // alone.
    typeInto(w->edtCode, typed, true);

    if (message.isEmpty()) {
        QVERIFY(m_prompter->texts().isEmpty());
    } else {
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QCOMPARE(int(m_prompter->shown().first().icon), icon);
    }
    // A refused value leaves the old one, in the field and in the box.
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), stored);
    QCOMPARE(w->edtCode->text(), stored);
    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
}

void TestProductType::saveChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no code") << QString() << u"鞋"_s << u"产品类别编号不能为空，请重新输入！"_s;
    QTest::newRow("no name") << u"B01"_s << QString() << u"产品类别名称不能为空，请重新输入！"_s;
}

void TestProductType::saveChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);

    TfrmBaseProductType *w = openWindow();
    // Counted before the attempt, so any row that slipped through would show as a change.
    const int before = typeRows();
    // acParent starts a top-level insert with an empty code, so a row that types no code saves
    // with it blank.
    w->acParent->trigger();
    if (!code.isEmpty())
        typeInto(w->edtCode, code, true);
    if (!name.isEmpty())
        typeInto(w->edtName, name, true);
    w->acSave->trigger();

    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(m_prompter->shown().first().icon, Prompter::NoIcon);
    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    QCOMPARE(w->edtName->text(), name); // the input stays
    // A refused save leaves no transaction open.
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(typeRows(), before);
}

void TestProductType::deleteRules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    // 001 has no children and is still kept.
    QTest::newRow("001") << u"001"_s << QStringList{u"无设置版本这条不能删除,只能修改"_s} << false;
    // A type with children is refused before any confirmation.
    QTest::newRow("type with sub-types") << u"A01"_s << QStringList{u"请先删除子类"_s} << false;
    // The leaf row expects the confirmation to lead to the deletion.
    QTest::newRow("leaf") << u"A01-02"_s << QStringList{u"您确定要删除当前记录吗?"_s} << true;
}

void TestProductType::deleteRules()
{
    QFETCH(QString, code);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);

    TfrmBaseProductType *w = openWindow();
    QVERIFY(buildTree());
    const int before = typeRows();
    QVERIFY(selectNode(code));
    w->acDelete->trigger();

    // Refusals come as error boxes before any confirmation.
    QCOMPARE(m_prompter->texts(), messages);
    // A confirmation comes with a Warning icon; a refusal comes with a Critical one.
    QCOMPARE(m_prompter->shown().first().icon, deleted ? Prompter::Warning : Prompter::Critical);
    QCOMPARE(typeRows(), before - (deleted ? 1 : 0));
    // idOf gives -1 once the row is gone, and the tree node goes with it.
    QCOMPARE(idOf(code) < 0, deleted);
    QCOMPARE(!node(code), deleted);
    QVERIFY(!m_testDb.db().inTransaction());
}

void TestProductType::enablingWhileEditing()
{
    TfrmBaseProductType *w = openWindow();
    QVERIFY(buildTree());
    QVERIFY(selectNode(u"A01-01"_s));
    const QList<QAction *> adds{w->acParent, w->acSelf, w->acChild};
    const QList<shd::ActionButton *> buttons{w->btnParent, w->btnSelf, w->btnChild};
    // True only when every add action and every add button has the given enabled state.
    auto addsEnabled = [&](bool on) {
        for (QAction *a : adds) {
            if (a->isEnabled() != on)
                return false;
        }
        for (shd::ActionButton *b : buttons) {
            if (b->isEnabled() != on)
                return false;
        }
        return true;
    };

    // Browse: the add actions are on, the boxes read-only, the tree drives the record.
    QVERIFY(addsEnabled(true));
    QVERIFY(w->tvType->isEnabled());
    QVERIFY(w->edtCode->isReadOnly() && w->edtName->isReadOnly() && w->memNotes->isReadOnly());

    // Editing: the add actions are off; the tree is disabled and does not move the record.
    w->acModify->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Edit);
    QVERIFY(addsEnabled(false));
    QVERIFY(!w->tvType->isEnabled());
    QVERIFY(!w->edtName->isReadOnly() && !w->memNotes->isReadOnly());
    // Selecting another node while editing must not move the record off A01-01.
    w->tvType->setCurrentItem(node(u"001"_s));
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01-01"_s);
    // Re-typing the type's own code counts as taken.
    typeInto(w->edtCode, u"A01-01"_s, true);
    QCOMPARE(m_prompter->texts(), QStringList{kDuplicate});
    // Cleared so the later check sees only the delete confirmation.
    m_prompter->clear();
    typeInto(w->edtName, u"衬衫"_s, true);
    w->acSave->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QVERIFY(addsEnabled(true));
    QVERIFY(w->tvType->isEnabled());
    QCOMPARE(node(u"A01-01"_s)->text(1), u"衬衫"_s);
    QCOMPARE(w->tvType->currentItem(), node(u"A01-01"_s));

    // Inserting under a type that has children: 删除 stays enabled and drops the new row only.
    QVERIFY(selectNode(u"A01"_s));
    w->acChild->trigger();
    QVERIFY(addsEnabled(false) && !w->tvType->isEnabled());
    QVERIFY(w->acDelete->isEnabled());
    const int before = typeRows();
    // Deleting an unsaved insert still asks first, then returns to Browse on A01 with the row
    // count unchanged.
    w->acDelete->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要删除当前记录吗?"_s});
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QCOMPARE(typeRows(), before);
    QVERIFY(addsEnabled(true) && w->tvType->isEnabled());
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01"_s);
    QCOMPARE(w->tvType->currentItem(), node(u"A01"_s));
}

void TestProductType::newTypeReachesOpenProductWindow()
{
    // Searches every level of the tree, matching column 0 exactly.
    const auto hasNode = [](QTreeWidget *tree, const QString &code) {
        return !tree->findItems(code, Qt::MatchExactly | Qt::MatchRecursive, 0).isEmpty();
    };
    // The product window is freed when the test returns; the type window is freed by cleanup().
    auto products = std::make_unique<shd::TfrmBaseProduct>();
    products->show();
    openWindow();
    // The type window is made active so the product window is inactive while the new type is
    // saved.
    QApplication::setActiveWindow(m_w);
    QVERIFY(addType(m_w->acParent, u"A01"_s, u"服装"_s));
    QVERIFY(!hasNode(products->tvType, u"A01"_s)); // read again on activation, not under the user's hands

    // Activating the product window makes it reread its types, and A01 appears.
    QApplication::setActiveWindow(products.get());
    QVERIFY(hasNode(products->tvType, u"A01"_s));
}

QTEST_MAIN(TestProductType)
#include "tst_producttype.moc"
