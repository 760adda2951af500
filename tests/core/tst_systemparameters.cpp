#include "admin/systemparameters.h"
#include "data/database.h"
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

private:
    /// Every row of the domain as one text per row, in id order.
    QStringList rows() const;
    void exec(const QString &sql) const;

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

void TestSystemParameters::saveWritesTheWholeDomainTheSameEachTime()
{
    SystemParameters params(m_testDb.db());
    SystemParameters::Values v = SystemParameters::defaults();
    v.checked[133] = true;
    v.checked[146] = true;
    v.printer = u" 前台打印机 "_s;
    v.texts[149] = u"从客户价格表中提取 "_s;
    v.remarks[SystemParameters::RemarkNote] = u"三日内核对 "_s;
    shd::DbError error;
    QVERIFY(params.save(v, &error));
    const QStringList first = rows();
    QCOMPARE(first.size(), 78);
    QVERIFY(params.save(v, &error));
    QCOMPARE(rows(), first);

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
    QCOMPARE(v.texts.value(161), u"30"_s);
    QCOMPARE(v.texts.value(166), u"90"_s); // no row: the default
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
    QFETCH(QString, rows);
    QFETCH(bool, shown);
    exec(u"insert into trefcode (domain_no, parent_id, mid_value, high_value) values "_s + rows);
    QCOMPARE(SystemParameters::showsField(m_testDb.db(), 133), shown);
}

QTEST_GUILESS_MAIN(TestSystemParameters)
#include "tst_systemparameters.moc"
