/*
 * Tests CodeTreeRules, the rules for coded tree tables such as product types and areas. It covers
 * what each add action proposes for the new row's parent and code, how a typed code is judged,
 * what a save needs, and which nodes may be deleted. init rebuilds the database before every test
 * and adds product types. openTree reads a table ordered by code with the rules' code validator on
 * fCode, and codeEntry checks that this validator agrees with checkCode. Verdicts carry a message,
 * an accepted flag and a box kind.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "masterdata/codetreerules.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::CodeTreeRules;
using shd::Dataset;
using shd::RuleVerdict;

class TestProductTypeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addActions_data();
    void addActions();
    void codeEntry_data();
    void codeEntry();
    void saveChecks_data();
    void saveChecks();
    void deleteRules_data();
    void deleteRules();

private:
    qint64 addRow(const QString &table, const QString &code, const QString &parentCode);
    std::unique_ptr<Dataset> openTree(const QString &table, const CodeTreeRules &rules);

    shd::TestDatabase m_testDb;
};

void TestProductTypeRules::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    // 001 (delivered root), A01 > A01-02, C01 with a child coded exactly "C01-", D01 stored
    // with trailing blanks.
    addRow(u"tProductType"_s, u"A01"_s, {});
    addRow(u"tProductType"_s, u"A01-02"_s, u"A01"_s);
    addRow(u"tProductType"_s, u"C01"_s, {});
    // Makes C01's proposed child code, C01-, already taken.
    addRow(u"tProductType"_s, u"C01-"_s, u"C01"_s);
    // Stored with trailing blanks so codeEntry can show that a typed D01 still counts as a
    // duplicate.
    addRow(u"tProductType"_s, u"D01  "_s, {});
}

void TestProductTypeRules::cleanup()
{
    m_testDb.close();
}

qint64 TestProductTypeRules::addRow(const QString &table, const QString &code, const QString &parentCode)
{
    QSqlQuery q(m_testDb.db().connection());
    // Stays 0 for a top-level row, or when no row has the given parent code.
    qint64 parentId = 0;
    if (!parentCode.isEmpty()) {
        // The table name is an identifier and is spliced in with arg; the values are bound.
        q.prepare(u"select fID from %1 where fCode = ?"_s.arg(table));
        q.addBindValue(parentCode);
        if (q.exec() && q.next())
            parentId = q.value(0).toLongLong();
    }
    q.prepare(u"insert into %1 (fParentID, fCode, fName, fParentCode) values (?, ?, ?, ?)"_s.arg(table));
    q.addBindValue(parentId);
    q.addBindValue(code);
    q.addBindValue(u"类别"_s + code);
    q.addBindValue(parentCode);
    // A failed insert is only logged. lastInsertId then holds no id, and the result converts to 0.
    if (!q.exec())
        qWarning() << q.lastError().text();
    return q.lastInsertId().toLongLong();
}

std::unique_ptr<Dataset> TestProductTypeRules::openTree(const QString &table, const CodeTreeRules &rules)
{
    auto ds = std::make_unique<Dataset>(&m_testDb.db());
    ds->setSql(u"Select * from %1 Order by fCode"_s.arg(table));
    // Set before open, so a code typed into any row of this dataset is judged by the rules.
    ds->setValidator(u"fCode"_s, rules.codeValidator(*ds));
    if (!ds->open())
        return nullptr;
    return ds;
}

void TestProductTypeRules::addActions_data()
{
    QTest::addColumn<bool>("areas");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("parentNode");   // code of the expected parent row, empty for 0
    QTest::addColumn<QString>("parentCode");
    QTest::addColumn<QString>("code");         // empty: the row has no code
    // Caret position in the proposed code; 4 puts it after the dash of A01-, where typing
    // continues.
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("message");

    const QString dup = u"产品类别编码重复，请重新输入"_s;
    QTest::newRow("child under A01 proposes A01-")
        << false << u"A01"_s << u"child"_s << u"A01"_s << u"A01"_s << u"A01-"_s << 4 << QString();
    // C01- already exists, so the child row is left without a code and the proposal's check
    // carries the duplicate message.
    QTest::newRow("child whose proposal exists keeps no code")
        << false << u"C01"_s << u"child"_s << u"C01"_s << u"C01"_s << QString() << 0 << dup;
    // A sibling of A01-02 gets A01 as its parent and A01 as its proposed code, which is already
    // taken.
    QTest::newRow("sibling of A01-02 proposes A01, a duplicate")
        << false << u"A01-02"_s << u"sibling"_s << u"A01"_s << u"A01"_s << QString() << 0 << dup;
    // A top-level node has no parent to inherit from, so its sibling gets parent 0, no code and no
    // message.
    QTest::newRow("sibling of a top-level type proposes nothing, silently")
        << false << u"A01"_s << u"sibling"_s << QString() << QString() << QString() << 0 << QString();
    QTest::newRow("top-level type: empty code, parent 0")
        << false << u"A01-02"_s << u"top"_s << QString() << QString() << QString() << 0 << QString();
    // For areas the dash stays in fParentCode (001-), whereas a product-type child of A01 gets
    // plain A01.
    QTest::newRow("region child keeps the dash in its parent code")
        << true << u"001"_s << u"child"_s << u"001"_s << u"001-"_s << u"001-"_s << 4 << QString();
}

void TestProductTypeRules::addActions()
{
    QFETCH(bool, areas);
    QFETCH(QString, node);
    QFETCH(QString, action);
    QFETCH(QString, parentNode);
    QFETCH(QString, parentCode);
    QFETCH(QString, code);
    QFETCH(int, caret);
    QFETCH(QString, message);

    const QString table = areas ? u"tArea"_s : u"tProductType"_s;
    const CodeTreeRules rules(m_testDb.db(), areas ? CodeTreeRules::areas() : CodeTreeRules::productTypes());
    auto ds = openTree(table, rules);
    QVERIFY(ds);
    QVERIFY(ds->locate(u"fCode"_s, node));
    qint64 parentId = 0;
    if (!parentNode.isEmpty()) {
        QSqlQuery q(m_testDb.db().connection());
        // The expected parent id is looked up by code, so the check does not depend on insertion
        // order.
        QVERIFY(q.exec(u"select fID from %1 where fCode = '%2'"_s.arg(table, parentNode)) && q.next());
        parentId = q.value(0).toLongLong();
    }

    CodeTreeRules::Proposal p;
    if (action == u"child"_s)
        p = rules.addChild(*ds);
    else if (action == u"sibling"_s)
        p = rules.addSibling(*ds);
    else
        p = rules.addTopLevel(*ds);

    QCOMPARE(ds->state(), Dataset::Insert);
    QCOMPARE(ds->value(u"fParentID"_s).toLongLong(), parentId);
    QCOMPARE(ds->text(u"fParentCode"_s), parentCode);
    QVERIFY2(!ds->isNull(u"fParentCode"_s), "a top-level parent code is empty text, as the delivered root's");
    QCOMPARE(ds->text(u"fCode"_s), code);
    // The proposal's code equals what was written into the row; both are empty when the proposal
    // was refused.
    QCOMPARE(p.code.toString(), code);
    QCOMPARE(p.caret, caret);
    QCOMPARE(p.codeCheck.message, message);
    QCOMPARE(p.codeCheck.accepted, message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(p.codeCheck.box, RuleVerdict::Plain);
}

void TestProductTypeRules::codeEntry_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("box");

    const QString dup = u"产品类别编码重复，请重新输入"_s;
    const QString prefix = u"子类的代码必须继承父类的代码"_s;
    // A child's code must start with its parent's code, and this refusal uses the Error box.
    QTest::newRow("B01 for a child of A01") << u"A01"_s << u"child"_s << u"B01"_s << prefix << int(RuleVerdict::Error);
    QTest::newRow("A01-03 for a child of A01") << u"A01"_s << u"child"_s << u"A01-03"_s << QString() << 0;
    // Unlike a product, a product type being edited is refused its own unchanged code as a
    // duplicate.
    QTest::newRow("own unchanged code during an edit") << u"A01-02"_s << u"edit"_s << u"A01-02"_s << dup << int(RuleVerdict::Plain);
    QTest::newRow("top-level, unused code") << u"A01"_s << u"top"_s << u"Z9"_s << QString() << 0;
    QTest::newRow("top-level, used code in other case") << u"A01"_s << u"top"_s << u"a01"_s << dup << int(RuleVerdict::Plain);
    // D01 is stored with trailing blanks, yet it matches a typed D01: the comparison ignores
    // trailing blanks as well as case.
    QTest::newRow("stored code with trailing blanks") << u"A01"_s << u"top"_s << u"D01"_s << dup << int(RuleVerdict::Plain);
    // Expected to count as an unused code, with the quote being just text.
    QTest::newRow("a quote is part of the code") << u"A01"_s << u"top"_s << u"X' or '1'='1"_s << QString() << 0;
}

void TestProductTypeRules::codeEntry()
{
    QFETCH(QString, node);
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, box);

    const CodeTreeRules rules(m_testDb.db());
    auto ds = openTree(u"tProductType"_s, rules);
    QVERIFY(ds);
    QVERIFY(ds->locate(u"fCode"_s, node));
    if (action == u"child"_s)
        rules.addChild(*ds);
    else if (action == u"top"_s)
        rules.addTopLevel(*ds);
    else
        QVERIFY(ds->edit());
    const QString before = ds->text(u"fCode"_s);

    // Called directly with the new row's parent code. For a child of A01 that is A01, so B01 fails
    // the prefix rule and A01-03 passes.
    const RuleVerdict v = rules.checkCode(typed, ds->text(u"fParentCode"_s));
    QCOMPARE(v.message, message);
    QCOMPARE(int(v.box), box);

    QString shown;
    // The validator must agree with checkCode: the value is taken exactly when there is no
    // message, and the message is passed through unchanged.
    const bool taken = ds->setValue(u"fCode"_s, typed, &shown);
    QCOMPARE(taken, message.isEmpty());
    QCOMPARE(shown, message);
    // A refused code leaves the row's previous text, which is either the proposal or the code
    // being edited.
    QCOMPARE(ds->text(u"fCode"_s), taken ? typed : before);
}

void TestProductTypeRules::saveChecks_data()
{
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QString>("message");

    // The code is checked before the name, so with both missing only the code's message comes
    // back.
    QTest::newRow("both null: the code only") << QVariant() << QVariant() << u"产品类别编号不能为空，请重新输入！"_s;
    QTest::newRow("empty name") << QVariant(u"A02"_s) << QVariant(u""_s) << u"产品类别名称不能为空，请重新输入！"_s;
    // Two blanks count as a name; only an empty name is refused.
    QTest::newRow("blank name is not empty") << QVariant(u"A02"_s) << QVariant(u"  "_s) << QString();
    QTest::newRow("complete") << QVariant(u"A02"_s) << QVariant(u"五金"_s) << QString();
}

void TestProductTypeRules::saveChecks()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, name);
    QFETCH(QString, message);
    // checkSave takes plain values, so no dataset is needed here.
    const RuleVerdict v = CodeTreeRules(m_testDb.db()).checkSave(code, name);
    QCOMPARE(v.accepted, message.isEmpty());
    QCOMPARE(v.message, message);
}

void TestProductTypeRules::deleteRules_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("message");
    // 001 is refused even though it has no children.
    QTest::newRow("001 without children") << u"001"_s << u"无设置版本这条不能删除,只能修改"_s;
    QTest::newRow("type with a sub-type") << u"A01"_s << u"请先删除子类"_s;
    QTest::newRow("leaf") << u"A01-02"_s << QString();
}

void TestProductTypeRules::deleteRules()
{
    QFETCH(QString, node);
    QFETCH(QString, message);
    const CodeTreeRules rules(m_testDb.db());
    auto ds = openTree(u"tProductType"_s, rules);
    QVERIFY(ds);
    QVERIFY(ds->locate(u"fCode"_s, node));
    const RuleVerdict v = rules.checkDelete(*ds);
    QCOMPARE(v.message, message);
    QCOMPARE(v.accepted, message.isEmpty());
    // Refused deletions use the Error box, unlike the Plain box of duplicate codes.
    if (!v.accepted)
        QCOMPARE(v.box, RuleVerdict::Error);
}

QTEST_GUILESS_MAIN(TestProductTypeRules)
#include "tst_producttyperules.moc"
