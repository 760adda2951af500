/*
 * Tests SystemParameters, which keeps the program's options as trefcode rows in the 系统参数 domain,
 * one per id from 100 to 177, 78 in all. save writes the whole domain and leaves the old rows in
 * place if any insert fails. load matches captions and values after trimming and takes 161 from
 * tCompanyInfo.frows. showsField answers the editor for a single code. A fresh database, and the
 * upgrade script that fills missing values, both produce the defaults. rows() turns each row into
 * six cells joined by '|', so every stored text and null can be compared exactly. init gives each
 * test its own new database.
 */
#include "admin/systemparameters.h"
#include "admin/noteoptions.h"
#include "data/database.h"
#include "data/schemascripts.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::SystemParameters;

// The parameter rows: what one save writes, what the window loads back, and how the editor
// reads an option.
class TestSystemParameters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void saveWritesTheWholeDomainTheSameEachTime();
    void loadFindsCaptionsByTrimmedText();
    void failedSaveKeepsTheOldRows();
    void editorOption_data();
    void editorOption();
    void freshDatabaseDescribesWhatTheProgramDoes();
    void upgradeFillsOnlyWhatNobodySet();

private:
    /// Every row of the domain as one text per row, in id order.
    QStringList rows() const;
    // Fails the test with the driver's error text when the statement does not run.
    void exec(const QString &sql) const;
    /// An upgrade script, run as the upgrade runs it.
    void runScript(const QString &script) const;

    shd::TestDatabase m_testDb;
};

void TestSystemParameters::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
}

void TestSystemParameters::cleanup()
{
    m_testDb.close();
}

QStringList TestSystemParameters::rows() const
{
    QSqlQuery q(m_testDb.db().connection());
    q.exec(u"select id, parent_id, low_value, mid_value, high_value, tag from trefcode "
           "where domain_no='系统参数' order by id"_s);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 6; ++i)
            cells << (q.value(i).isNull() ? u"<null>"_s : q.value(i).toString());
        out << cells.join(u'|');
    }
    return out;
}

void TestSystemParameters::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

void TestSystemParameters::runScript(const QString &script) const
{
    QString error;
    // runSqlScript is what the upgrade uses, so the script is split and run here the same way.
    QVERIFY2(shd::runSqlScript(m_testDb.db().connection(), script, &error), qPrintable(error));
}

void TestSystemParameters::saveWritesTheWholeDomainTheSameEachTime()
{
    SystemParameters params(m_testDb.db());
    SystemParameters::Values v = SystemParameters::defaults();
    // The text values below end in blanks. The expected rows show that they are stored trimmed,
    // while the caption of 101 keeps its own trailing blank.
    v.checked[133] = true;
    v.checked[146] = true;
    v.printer = u" 前台打印机 "_s;
    v.texts[149] = u"从客户价格表中提取 "_s;
    v.remarks[SystemParameters::RemarkNote] = u"三日内核对 "_s;
    shd::DbError error;
    QVERIFY(params.save(v, &error));
    const QStringList first = rows();
    // The ids run from 100 to 177, so row i of the list is id 100 + i.
    QCOMPARE(first.size(), 78);
    QVERIFY(params.save(v, &error));
    // A second save of the same values gives identical rows, ids included, so a save rewrites the
    // domain rather than appending to it.
    QCOMPARE(rows(), first);

    // The cells are id, parent_id, caption, mid_value, high_value and tag. Tick boxes (parent 0)
    // keep True or False in mid_value and repeat their id in high_value. 146 keeps its printer in
    // high_value instead. Texts (parents 1 and 2) use mid_value, remarks (parent 3) use
    // high_value, and 162 and 177 have no parent.
    QCOMPARE(first.at(0), u"100|0|开单时允许手工输入单价|False|100|<null>"_s);
    QCOMPARE(first.at(1), u"101|0|开单时允许手工修改送货单金额 |False|101|<null>"_s);
    QCOMPARE(first.at(33), u"133|0|显示运费|True|133|<null>"_s);
    QCOMPARE(first.at(46), u"146|0|打印单据时自动指定打印机|True|前台打印机|<null>"_s);
    QCOMPARE(first.at(49), u"149|1|产品单价默认|从客户价格表中提取|<null>|<null>"_s);
    QCOMPARE(first.at(61), u"161|2|送货单只可输入|50|<null>|<null>"_s);
    QCOMPARE(first.at(62), u"162|<null>|行|<null>|<null>|<null>"_s);
    QCOMPARE(first.at(75), u"175|3|在此可以输入送货单的备注如:|<null>|三日内核对|<null>"_s);
    QCOMPARE(first.at(77), u"177|<null>||<null>|<null>|<null>"_s);
    // Unticked, 146 keeps no printer.
    v.checked[146] = false;
    QVERIFY(params.save(v, &error));
    // Unticking 146 stores empty text in high_value, not null and not the printer name.
    QCOMPARE(rows().at(46), u"146|0|打印单据时自动指定打印机|False||<null>"_s);
}

void TestSystemParameters::loadFindsCaptionsByTrimmedText()
{
    // Rows as another program may have written them: blanks after the captions and values.
    exec(u"insert into trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) values "
         "(101, '系统参数', '0', '开单时允许手工修改送货单金额 ', 'True', '101'), "
         "(114, '系统参数', '0', '送货单中颜色读取产品基础资料中的颜色', 'True ', '114'), "
         "(146, '系统参数', '0', '打印单据时自动指定打印机 ', 'True', '仓库打印机 '), "
         "(161, '系统参数', '2', '送货单只可输入 ', '30 ', null), "
         "(176, '系统参数', '4', '在此可以输入对帐单的备注如:', null, '请核对 ')"_s);
    SystemParameters::Values v = SystemParameters::defaults();
    shd::DbError error;
    QVERIFY(SystemParameters(m_testDb.db()).load(&v, &error));
    QVERIFY(v.checked.value(101));
    QVERIFY(v.checked.value(114));
    QVERIFY(!v.checked.value(100));
    QCOMPARE(v.printer, u"仓库打印机"_s);
    // 送货单只可输入 is the company's line limit, whatever a row says.
    exec(u"update tCompanyInfo set frows=30"_s);
    QVERIFY(SystemParameters(m_testDb.db()).load(&v, &error));
    QCOMPARE(v.texts.value(161), u"30"_s);
    // This insert has no row for 166, so its value stays the default that defaults() put in v.
    QCOMPARE(v.texts.value(166), u"30"_s); // its own row: the default (the editor's 30 days)
    QCOMPARE(v.remarks.value(SystemParameters::RemarkStatement), u"请核对"_s);
}

void TestSystemParameters::failedSaveKeepsTheOldRows()
{
    SystemParameters params(m_testDb.db());
    SystemParameters::Values v = SystemParameters::defaults();
    v.checked[127] = true;
    shd::DbError error;
    QVERIFY(params.save(v, &error));
    const QStringList before = rows();
    // The trigger refuses only the insert of id 177. The failing save must report the trigger's
    // message, end its transaction and leave every earlier row as it was, including 127's True.
    QVERIFY(m_testDb.refuseInserts(u"refuse_last"_s, u"trefcode"_s, u"写入被拒绝"_s, u"cast(new.id as text)='177'"_s));
    v.checked[127] = false;
    QVERIFY(!params.save(v, &error));
    QVERIFY(error.description.contains(u"写入被拒绝"_s));
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(rows(), before);
}

void TestSystemParameters::editorOption_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("shown");
    // Only the exact text False hides a field, after trimming the domain, the value and the code.
    // Lowercase false, a missing row and a row in another domain all leave 133 shown.
    QTest::newRow("False hides") << u"('系统参数', '0', 'False', '133')"_s << false;
    QTest::newRow("True shows") << u"('系统参数', '0', 'True', '133')"_s << true;
    QTest::newRow("other text shows") << u"('系统参数', '0', 'false', '133')"_s << true;
    QTest::newRow("no row shows") << u"('系统参数', '0', 'False', '134')"_s << true;
    QTest::newRow("trailing blanks in code and value") << u"('系统参数 ', '0', 'False ', '133 ')"_s << false;
    QTest::newRow("a vehicle whose contact reads 133 is no option")
        << u"('送货车号', null, 'False', '133'), ('系统参数', '0', 'True', '133')"_s << true;
}

void TestSystemParameters::editorOption()
{
    // All parameter rows are removed first, so showsField sees only this test's rows.
    exec(u"delete from trefcode where domain_no='系统参数'"_s);
    QFETCH(QString, rows);
    QFETCH(bool, shown);
    exec(u"insert into trefcode (domain_no, parent_id, mid_value, high_value) values "_s + rows);
    QCOMPARE(SystemParameters::showsField(m_testDb.db(), 133), shown);
}


void TestSystemParameters::freshDatabaseDescribesWhatTheProgramDoes()
{
    // What the window shows on a new database is what the program does: every field shown,
    // the customer's last price, the print question after a save, the company's line limit.
    QCOMPARE(rows().size(), 78);
    SystemParameters::Values v = SystemParameters::defaults();
    // The stored value for 127 is True. Setting false first shows that load replaces it rather
    // than keeping the passed value.
    v.checked[127] = false; // overwritten by what is stored
    shd::DbError error;
    QVERIFY(SystemParameters(m_testDb.db()).load(&v, &error));
    // On a new database only codes 127 to 134 are ticked, among 100 to 148.
    for (int code = 100; code <= 148; ++code)
        QCOMPARE(v.checked.value(code), code >= 127 && code <= 134);
    QCOMPARE(v.texts.value(149), u"自动跳出客户上次单价"_s);
    QCOMPARE(v.texts.value(156), u"数量"_s);
    QCOMPARE(v.texts.value(158), u"提示打印单据"_s);
    QCOMPARE(v.texts.value(166), u"30"_s);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select frows from tCompanyInfo"_s) && q.next());
    QCOMPARE(v.texts.value(161), q.value(0).toString());
    // NoteOptions reads the same rows for the note editor: the price source, what follows a save,
    // the 30 recent days and no fixed printer.
    const shd::NoteOptions o = shd::NoteOptions::read(m_testDb.db());
    QVERIFY(o.price == shd::NoteOptions::PriceSource::CustomerLast);
    QVERIFY(o.afterSave == shd::NoteOptions::AfterSave::AskPrint);
    QVERIFY(o.afterStart == shd::NoteOptions::AfterStart::Nothing);
    QCOMPARE(o.recentDays, 30);
    QVERIFY(o.defaultQty.isEmpty()); // "0": no default quantity
    QVERIFY(!o.lockPrinted && !o.noteWithoutPrices && o.fixedPrinter.isEmpty());
}

void TestSystemParameters::upgradeFillsOnlyWhatNobodySet()
{
    // The upgrade that fills the parameter rows, found by what it does.
    QString script;
    // The upgrade script is the first one, from version 2 up, whose text contains the caption of
    // 149, taken in the form for the current kind of database.
    for (int v = 2; v <= shd::Database::latestSchemaVersion() && script.isEmpty(); ++v) {
        const QString s = shd::SchemaScripts::script(v, m_testDb.db().isServer());
        if (s.contains(u"产品单价默认"_s))
            script = s;
    }
    QVERIFY(!script.isEmpty());
    // A database where the user ticked 127 off and chose a list entry, where a list was left
    // empty, and where rows are missing.
    exec(u"update trefcode set mid_value='False' where domain_no='系统参数' and rtrim(low_value)='显示合同号码'"_s);
    exec(u"update trefcode set mid_value='直接预览单据' where domain_no='系统参数' and low_value='送货单保存后'"_s);
    // 149 gets a null and 166 a single blank, and the two deletes remove 133 and 161, so the
    // script has an empty value, a blank value and missing rows to fill.
    exec(u"update trefcode set mid_value=null where domain_no='系统参数' and low_value='产品单价默认'"_s);
    exec(u"update trefcode set mid_value=' ' where domain_no='系统参数' and low_value='送货单默认显示'"_s);
    exec(u"delete from trefcode where domain_no='系统参数' and low_value in ('显示运费', '送货单只可输入')"_s);
    const QStringList kept = rows();
    runScript(script);
    const QStringList after = rows();
    // Missing rows are added back, giving 78 again.
    QCOMPARE(after.size(), 78);
    SystemParameters::Values v = SystemParameters::defaults();
    shd::DbError error;
    QVERIFY(SystemParameters(m_testDb.db()).load(&v, &error));
    // Values the user set survive the script, while the empty, blank and missing values receive
    // their defaults.
    QVERIFY(!v.checked.value(127));                          // the user's
    QCOMPARE(v.texts.value(158), u"直接预览单据"_s);           // the user's
    QCOMPARE(v.texts.value(149), u"自动跳出客户上次单价"_s);   // empty: filled
    QCOMPARE(v.texts.value(166), u"30"_s);                    // blank: filled
    QVERIFY(v.checked.value(133));                           // missing: added
    QVERIFY(!v.texts.value(161).isEmpty());
    // Run once more: nothing changes.
    runScript(script);
    // A second run changes nothing, not even ids, so the script only fills what is missing.
    QCOMPARE(rows(), after);
}

QTEST_GUILESS_MAIN(TestSystemParameters)
#include "tst_systemparameters.moc"
