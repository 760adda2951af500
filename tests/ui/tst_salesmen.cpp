/*
 * Drives the salesman list window and its edit dialog over a fresh test database in each test,
 * covering adding, editing, searching and deleting rows of tseller. ListWindow replaces the modal
 * edit dialog with one that is shown and kept in shown. A test can then fill the dialog's fields
 * and click its buttons after ToolButton1Click or ToolButton2Click returns. Rows are checked
 * straight from the table, and the window's list through Qdepartment, which the window shares with
 * the TDM built in init. cleanup deletes the window and flushes deferred deletes before the TDM
 * and the database go.
 */
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "masterdata/tbmszeditform.h"
#include "masterdata/tbmszform.h"

#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Tbmszeditform;
using shd::Tbmszform;

namespace {
// The list window with its dialog kept open for the test instead of shown modally.
class ListWindow : public Tbmszform
{
public:
    // Guarded pointer to the dialog last passed to execEditForm; it turns null if that dialog is
    // deleted.
    QPointer<Tbmszeditform> shown;

protected:
    // Shows the dialog and returns at once instead of running it modally.
    void execEditForm(Tbmszeditform *form) override
    {
        shown = form;
        form->show();
    }
};
} // namespace

class TestSalesmen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addSeveralInARow();
    void addWithEmptyNameKeepsTheCode();
    void editKeepsTheCodeAndWritesTheRowItself();
    void search_data();
    void search();
    void deleteAsksByName();

private:
    void addSeller(const QVariant &code, const QVariant &name);
    // Returns column 0 of each row that sql selects, by default ordered by rowid.
    QStringList names(const QString &sql = u"select fname from tseller order by rowid"_s) const;
    // The fcode of every record in the window's list, in list order; a null code gives an empty
    // string.
    QStringList shownCodes() const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    std::unique_ptr<shd::TDM> m_dm;
    QPointer<ListWindow> m_w;
};

void TestSalesmen::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_dm = std::make_unique<shd::TDM>(m_testDb.db());
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestSalesmen::cleanup()
{
    // The window goes before m_dm, whose Qdepartment it uses. Posted deferred deletes are then
    // run, so no widget outlives the database.
    delete m_w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dm.reset();
    m_prompter.reset();
    m_testDb.close();
}

void TestSalesmen::addSeller(const QVariant &code, const QVariant &name)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tseller (fcode, fname) values (?, ?)"_s);
    q.addBindValue(code);
    q.addBindValue(name);
    QVERIFY(q.exec());
}

QStringList TestSalesmen::names(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.exec(sql);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList TestSalesmen::shownCodes() const
{
    QStringList out;
    for (int r = 0; r < m_w->Qdepartment->recordCount(); ++r)
        out << m_w->Qdepartment->value(r, u"fcode"_s).toString();
    return out;
}

void TestSalesmen::addSeveralInARow()
{
    m_w = new ListWindow;
    m_w->show();
    QCOMPARE(m_w->windowTitle(), u"业务员资料"_s);
    QCOMPARE(m_w->Qdepartment, m_dm->Qdepartment); // the shared dataset
    m_w->ToolButton1Click();
    QVERIFY(m_w->shown);
    Tbmszeditform *d = m_w->shown;
    QCOMPARE(d->windowTitle(), u"业务员设置"_s);
    QVERIFY(d->btnAddSave->isVisibleTo(d));
    QVERIFY(!d->btnEditSave->isVisibleTo(d));
    // Blanks around the code and the name are trimmed on save, so " 01 " is stored as 01.
    for (const auto &[code, name] : {std::pair{u" 01 "_s, u" 张三 "_s}, std::pair{u"02"_s, u"李四"_s}}) {
        d->edtCode->setText(code);
        d->edtName->setText(name);
        d->memNotes->setPlainText(u"备注"_s);
        d->btnAddSave->click();
        // After each save the dialog clears its fields and stays open for the next entry.
        QVERIFY(d->edtCode->text().isEmpty());
        QVERIFY(d->edtName->text().isEmpty());
        QVERIFY(d->memNotes->toPlainText().isEmpty());
        QVERIFY(d->isVisible());
    }
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(names(u"select fcode || '|' || fname from tseller order by rowid"_s),
             (QStringList{u"01|张三"_s, u"02|李四"_s}));
    QCOMPARE(m_w->Qdepartment->recordCount(), 2);
}

void TestSalesmen::addWithEmptyNameKeepsTheCode()
{
    m_w = new ListWindow;
    m_w->show();
    m_w->ToolButton1Click();
    Tbmszeditform *d = m_w->shown;
    d->edtCode->setText(u"07"_s);
    d->edtName->setText(u"   "_s);
    d->btnAddSave->click();
    // A blank name is refused with an information prompt, and the typed code stays for a retry.
    QCOMPARE(m_prompter->lastText(), u"名称不能为空，请名称。"_s);
    QCOMPARE(m_prompter->shown().last().caption, u"提示"_s);
    QCOMPARE(m_prompter->shown().last().icon, shd::Prompter::Information);
    QCOMPARE(d->edtCode->text(), u"07"_s);
    QVERIFY(names().isEmpty());
}

// tseller has no key: the edit goes to the very row, even beside a twin with the same values.
void TestSalesmen::editKeepsTheCodeAndWritesTheRowItself()
{
    addSeller(u"01"_s, u"王五"_s);
    addSeller(u"01"_s, u"王五"_s);
    m_w = new ListWindow;
    m_w->show();
    // Moves to the second of the twin rows.
    m_w->Qdepartment->moveTo(1);
    m_w->ToolButton2Click();
    Tbmszeditform *d = m_w->shown;
    QVERIFY(d);
    QVERIFY(!d->edtCode->isEnabled());
    QVERIFY(d->btnEditSave->isVisibleTo(d));
    QVERIFY(!d->btnAddSave->isVisibleTo(d));
    QCOMPARE(d->edtName->text(), u"王五"_s);
    d->edtName->setText(u" 赵六 "_s);
    d->btnEditSave->click();
    QCOMPARE(m_w->Qdepartment->state(), Dataset::Browse);
    // Only the second row by rowid changes, and its new name is stored trimmed.
    QCOMPARE(names(), (QStringList{u"王五"_s, u"赵六"_s}));
}

void TestSalesmen::search_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codes");
    // Blank filters drop the rows with a null code or a null name, leaving 01 to 03 in code order.
    QTest::newRow("blank: non-null rows by code") << QString() << QString() << QStringList{u"01"_s, u"02"_s, u"03"_s};
    QTest::newRow("name contained") << QString() << u"李"_s << QStringList{u"02"_s};
    // The quote in O'Neil must not break the query.
    QTest::newRow("quote is text") << QString() << u"O'Neil"_s << QStringList{u"03"_s};
    // A % in the code matches any text, so 0%3 finds 03.
    QTest::newRow("percent is a wildcard") << u"0%3"_s << QString() << QStringList{u"03"_s};
}

void TestSalesmen::search()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, codes);
    addSeller(u"02"_s, u"李四"_s);
    addSeller(u"03"_s, u"O'Neil"_s);
    addSeller(u"01"_s, u"张三"_s);
    addSeller(QVariant(), u"无编码"_s);
    // One row with a null code and one with a null name, which a blank search returns neither of.
    addSeller(u"04"_s, QVariant());
    m_w = new ListWindow;
    m_w->show();
    // The first list is by name; a null name sorts first.
    QCOMPARE(shownCodes(), (QStringList{u"04"_s, u"03"_s, u"01"_s, QString(), u"02"_s}));
    m_w->edtCode->setText(code);
    m_w->edtName->setText(name);
    // Return in the name box runs the search with both boxes' text.
    QTest::keyClick(m_w->edtName, Qt::Key_Return);
    QCOMPARE(shownCodes(), codes);
}

void TestSalesmen::deleteAsksByName()
{
    addSeller(u"01"_s, u"张三"_s);
    m_w = new ListWindow;
    m_w->show();
    // The scripted answer is set before the click, and Cancel must leave the row in place.
    m_prompter->answer(shd::Prompter::Cancel);
    m_w->ToolButton3Click();
    // The prompt names the salesman inside the brackets.
    QCOMPARE(m_prompter->lastText(), u"您确认要删除[ 张三 ]区域信息吗？"_s);
    QCOMPARE(m_prompter->shown().last().icon, shd::Prompter::Question);
    QCOMPARE(names().size(), 1);
    m_prompter->answer(shd::Prompter::Ok);
    m_w->ToolButton3Click();
    QVERIFY(names().isEmpty());
}

QTEST_MAIN(TestSalesmen)
#include "tst_salesmen.moc"
