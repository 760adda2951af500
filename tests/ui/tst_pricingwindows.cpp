// The system-parameter window and the customer price list, driven as a user would.
#include "admin/tfrm_xtcs.h"
#include "delivery/tfrmcustomerout.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "forms/resulttablemodel.h"
#include "masterdata/tkhbjform.h"

#include "data/database.h"
#include "data/resultset.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
/// The parameter window on two known printers instead of the computer's.
class ParameterWindow : public shd::Tfrm_XTCS
{
protected:
    // Both printer names are fixed here and the second is made the default, so the test knows
    // which printer the window preselects. Choosing index 0 later gives a value that differs from
    // that default.
    QStringList installedPrinters(QString *defaultPrinter) const override
    {
        *defaultPrinter = u"仓库打印机"_s;
        return {u"前台打印机"_s, u"仓库打印机"_s};
    }
};
} // namespace

// Every test function starts from a newly created database and a new scripted prompter. The
// prompter records each text a window shows and answers the questions the tests script for it.
class TestPricingWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void parametersSaveReloadAndHideEditorFields();
    void priceListSearch_data();
    void priceListSearch();
    void priceEditedInPlaceIsWrittenOnLeavingTheRow();

private:
    int count(const QString &sql) const;
    void exec(const QString &sql) const;
    QStringList customersShown(shd::Tkhbjform *w) const;

    // init calls create before each test function and cleanup closes the database afterwards, so
    // rows inserted by one test are not seen by the next one.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Held through a unique_ptr so that cleanup can destroy it before the database is closed. The
    // tests read lastText from it to check the window's last message.
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
};

void TestPricingWindows::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // Each test sets the same operator name in the session before any window opens.
    shd::Session::instance().operatorName = u"王五"_s;
}

void TestPricingWindows::cleanup()
{
    // Runs the pending deleteLater deletions now, while the prompter and the database still exist.
    // Windows deleted this way then cannot reach either one after reset or close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

int TestPricingWindows::count(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    // Returns the first column of the first row, or -1 when the query fails or has no row. A NULL
    // value reads as 0 through toInt.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void TestPricingWindows::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    // QVERIFY2 inside a helper marks the test failed but returns only from this helper, so the
    // calling test keeps running. The failure message is the statement itself.
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

void TestPricingWindows::parametersSaveReloadAndHideEditorFields()
{
    {
        // The window lives in its own block so that it is destroyed before the rows are counted
        // and before a second window reloads what this one saved.
        ParameterWindow w;
        w.show();
        w.ensureCreated();
        QCOMPARE(w.windowTitle(), u"系统参数设置"_s);
        QCOMPARE(w.checkBoxes.size(), 49);
        // The preselected printer is the default named by the installedPrinters override, not the
        // first entry in its list.
        QCOMPARE(w.cbxPrinter->currentText(), u"仓库打印机"_s);
        QCOMPARE(w.inputFields.value(166)->text(), u"30"_s); // the editor's 30 days
        // Of the codes 127 to 134, only 127 and 133 end up unchecked. The reloaded window below
        // finds 128 on and 133 off. The editor opened last hides EDT_HTH and EDT_YF.
        for (int code = 127; code <= 134; ++code)
            w.checkBoxes.value(code)->setChecked(code != 127 && code != 133); // hide 合同号 and 运费
        w.checkBoxes.value(101)->setChecked(true); // a caption ending with a blank
        w.checkBoxes.value(146)->setChecked(true);
        // Index 0 is 前台打印机, the first name the override returns. After the reload this shows that
        // the choice was stored, not taken from the default again.
        w.cbxPrinter->setCurrentIndex(0);
        w.choiceLists.value(149)->setEditText(u"从客户价格表中提取"_s);
        w.inputFields.value(161)->setText(u"30"_s);
        w.remarks.value(shd::SystemParameters::RemarkNote)->setPlainText(u"三日内核对"_s);
        w.btnOK->click();
        QCOMPARE(m_prompter->lastText(), u"保存完成!"_s);
        QVERIFY(w.isVisible()); // the window stays open
    }
    // The count is taken after the window is gone. Every saved parameter is a row of trefcode
    // under domain_no 系统参数.
    QCOMPARE(count(u"select count(*) from trefcode where domain_no='系统参数'"_s), 78);
    {
        ParameterWindow again;
        again.show();
        again.ensureCreated();
        QVERIFY(again.checkBoxes.value(101)->isChecked());
        QVERIFY(again.checkBoxes.value(128)->isChecked());
        QVERIFY(!again.checkBoxes.value(133)->isChecked());
        QCOMPARE(again.cbxPrinter->currentText(), u"前台打印机"_s);
        QCOMPARE(again.choiceLists.value(149)->currentText(), u"从客户价格表中提取"_s);
        QCOMPARE(again.inputFields.value(161)->text(), u"30"_s);
        QCOMPARE(again.remarks.value(shd::SystemParameters::RemarkNote)->toPlainText(), u"三日内核对"_s);
    }
    // The editor opened afterwards leaves out the two groups and shows the others.
    auto *editor = new shd::TfrmCustomerOut;
    editor->show();
    editor->ensureCreated();
    QVERIFY(editor->EDT_YF->isHidden() && editor->LB_YF->isHidden());
    QVERIFY(editor->EDT_HTH->isHidden() && editor->LB_HTH->isHidden());
    QVERIFY(!editor->DBLK_WLGS->isHidden() && !editor->DBLK_SELLER->isHidden());
    delete editor;
}

QStringList TestPricingWindows::customersShown(shd::Tkhbjform *w) const
{
    QStringList out;
    // Reads the result set in row order and joins the customer and the product name with a slash.
    // One comparison then checks the order and both names together.
    for (int r = 0; r < w->qbj->rowCount(); ++r)
        out << w->qbj->value(r, u"fkhname"_s).toString() + u'/' + w->qbj->value(r, u"fname"_s).toString();
    return out;
}

void TestPricingWindows::priceListSearch_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("shown");
    // The 丙公司 quote, inserted with a null fspec, is listed on opening but is expected in none of
    // the search results below.
    QTest::newRow("all blank: only quotes without nulls, by customer, name")
        << QString() << QString() << QStringList{u"乙公司/钉子"_s, u"甲公司/螺丝"_s, u"甲公司/钉子"_s, u"甲公司二部/钉子"_s};
    QTest::newRow("customer name contained") << u"甲公司"_s << QString()
                                           << QStringList{u"甲公司/螺丝"_s, u"甲公司/钉子"_s, u"甲公司二部/钉子"_s};
    // The typed quote has to reach the search as plain text. No product name contains it, so the
    // expected list is empty.
    QTest::newRow("quote is part of the text") << QString() << u"O'"_s << QStringList();
    // The % matches any run of characters, so 甲%二 finds 甲公司二部 only.
    QTest::newRow("percent stays a wildcard") << u"甲%二"_s << QString() << QStringList{u"甲公司二部/钉子"_s};
}

void TestPricingWindows::priceListSearch()
{
    QFETCH(QString, customer);
    QFETCH(QString, name);
    QFETCH(QStringList, shown);
    // Five quotes in total: 甲公司 has two, and 丙公司 has the only null fspec.
    exec(u"insert into tproduct_customprice (fkhNAME, fCODE, fname, fspec, fcolor, funits, funitprice) values "
         "('甲公司', 'P1', '钉子', '', '', '盒', 1), ('乙公司', 'P1', '钉子', '', '', '盒', 2), "
         "('甲公司', 'P2', '螺丝', '', '', '个', 3), ('甲公司二部', 'P1', '钉子', '', '', '盒', 4), "
         "('丙公司', 'P1', '钉子', null, '', '盒', 5)"_s);
    auto *w = new shd::Tkhbjform;
    w->show();
    QCOMPARE(w->qbj->rowCount(), 5); // opening lists every quote, by customer name
    QCOMPARE(w->qbj->value(0, u"fkhname"_s).toString(), u"丙公司"_s);
    // The customer box has no items, so the search uses only the text set as its edit text.
    QCOMPARE(w->DBLK_KH->count(), 0);
    w->DBLK_KH->setEditText(customer);
    w->EDT_PM->setText(name);
    w->ToolButton6->click();
    QCOMPARE(customersShown(w), shown);
    delete w;
}

void TestPricingWindows::priceEditedInPlaceIsWrittenOnLeavingTheRow()
{
    exec(u"insert into tproduct_customprice (fkhNAME, fCODE, fname, fspec, fcolor, funits, funitprice) values "
         "('甲公司', 'P1', '钉子', '', '', '盒', 1), ('乙公司', 'P1', '钉子', '', '', '盒', 2), "
         "('丙公司', 'P1', '钉子', '', '', '盒', 3)"_s);
    auto *w = new shd::Tkhbjform;
    w->show();
    shd::ResultTableModel *m = w->dxDBGrid1->resultModel();
    // Column 6 is the price, the one column the test edits. Column 2 is checked next to show that
    // not every column is editable.
    const QModelIndex price = m->index(0, 6); // 丙公司
    QVERIFY(m->flags(price) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->index(0, 2)) & Qt::ItemIsEditable));
    // The edited row is made current first, so that leaving it later is what writes the change.
    w->dxDBGrid1->setCurrentRow(0);
    QVERIFY(m->setData(price, u"13.456"_s));
    QCOMPARE(count(u"select funitprice from tproduct_customprice where fkhNAME='丙公司'"_s), 3); // not yet
    w->dxDBGrid1->setCurrentRow(1);
    // 13.456 is stored rounded to 13.46. Multiplying by 100 lets count read it as the int 1346
    // instead of truncating it to 13.
    QCOMPARE(count(u"select funitprice*100 from tproduct_customprice where fkhNAME='丙公司'"_s), 1346);
    QCOMPARE(m->data(price).toString(), u"13.46"_s);

    // Not a number: refused with a message, the row stays current and nothing is written.
    QVERIFY(m->setData(m->index(1, 6), u"abc"_s));
    w->dxDBGrid1->setCurrentRow(2);
    // QTRY_COMPARE keeps processing events until the grid is back on row 1, so a move back made
    // after the call returns is still seen.
    QTRY_COMPARE(w->dxDBGrid1->currentRow(), 1);
    QVERIFY(m_prompter->lastText().contains(u"abc"_s));
    QVERIFY(m->hasPendingRow());
    // A quote deleted meanwhile by another workstation: the write hits no row and fails.
    QVERIFY(m->setData(m->index(1, 6), u"7"_s));
    exec(u"delete from tproduct_customprice where fkhNAME='乙公司'"_s);
    m_prompter->clear();
    // postPendingRow returns false when the update finds the 乙公司 row gone.
    QVERIFY(!w->dxDBGrid1->postPendingRow());
    QVERIFY(m_prompter->lastText().startsWith(u"存盘失败!"_s));
    // Closing offers to drop the change (answered OK by the test's prompter).
    QVERIFY(w->close());
    // Only the row deleted directly is missing. The pending price 7 was dropped when the window
    // closed.
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 2);
}

QTEST_MAIN(TestPricingWindows)
#include "tst_pricingwindows.moc"
