/*
 * Tests the reference-code list windows (Tfrmwlgs, Tfrmfkfs, Tfrmshch, all RefCodeListWindow)
 * against a freshly created test database. Each test seeds trefcode rows directly with SQL, opens
 * one window, and drives it through its actions, its dataset or simulated keys. It then checks
 * both the window's dataset and the table as read back in rowid order. init recreates the
 * database, installs a scripted prompter that answers confirmations, and clears the session caller
 * tag. cleanup tears the window down before the prompter and database, so no test sees another's
 * rows or state.
 */
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "masterdata/refcodelist.h"
#include "masterdata/tfrmfkfs.h"
#include "masterdata/tfrmshch.h"
#include "masterdata/tfrmwlgs.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QAction>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::RefCodeListWindow;

class TestRefLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void windows_data();
    void windows();
    void newEntryReachesTheEditorsList();
    void noMarkerNoRefresh();
    void identicalRowsStayIndependent();
    void orderedByTagNullFirst();
    void deleteNamesTheEntry();
    void enterWalksTheCellsAndAddsARow();

private:
    int insertRow(const QString &domain, const QString &low, const QVariant &tag);
    QStringList lowValues(const QString &domain) const;

    // A single database object, recreated by init and closed by cleanup around every test.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // QPointer goes null if the window is destroyed elsewhere, and deleting null in cleanup does
    // nothing for tests that never create a window.
    QPointer<RefCodeListWindow> m_w;
};

void TestRefLists::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    shd::Session::instance().callerTag.clear();
}

void TestRefLists::cleanup()
{
    // The window goes first, while the prompter and database it was built with still exist.
    delete m_w;
    // Runs any pending deleteLater requests now, so those objects are destroyed before the
    // prompter and database are released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

// Writes straight to trefcode, bypassing every window, so tests control the starting rows. A null
// QVariant tag stores NULL. The result is the new row id, or -1 if the insert fails; callers here
// ignore it.
int TestRefLists::insertRow(const QString &domain, const QString &low, const QVariant &tag)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into trefcode (domain_no, low_value, tag) values (?, ?, ?)"_s);
    q.addBindValue(domain);
    q.addBindValue(low);
    q.addBindValue(tag);
    return q.exec() ? q.lastInsertId().toInt() : -1;
}

// rowid order is insertion order, so callers can tell which stored row changed, not just which
// values exist.
QStringList TestRefLists::lowValues(const QString &domain) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select low_value from trefcode where domain_no=? order by rowid"_s);
    q.addBindValue(domain);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// One row per window: its kind, expected caption, domain, and the grid's column titles and bound
// fields in display order.
void TestRefLists::windows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("logistics") << u"wlgs"_s << u"物流公司维护"_s << u"快递物流"_s
                               << QStringList{u"物流公司"_s, u"联系人"_s, u"联系电话"_s, u"序号"_s, u"货运单查询网址"_s}
                               << QStringList{u"low_value"_s, u"mid_value"_s, u"meaning"_s, u"tag"_s, u"high_value"_s};
    QTest::newRow("payment") << u"fkfs"_s << u"付款方式维护"_s << u"付款方式"_s
                             << QStringList{u"付款方式"_s, u"序号"_s} << QStringList{u"low_value"_s, u"tag"_s};
    QTest::newRow("vehicles") << u"shch"_s << u"送货车号维护"_s << u"送货车号"_s
                              << QStringList{u"送货车号"_s, u"联系人"_s, u"联系电话"_s, u"序号"_s}
                              << QStringList{u"low_value"_s, u"high_value"_s, u"mid_value"_s, u"tag"_s};
}

// Each window shows its own domain with its columns; the first column counts the rows.
void TestRefLists::windows()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, domain);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, fields);
    // One row in the window's domain and one in an unrelated domain; the loop below proves the
    // second is filtered out.
    insertRow(domain, u"甲"_s, 1);
    insertRow(u"颜色"_s, u"不属于这里"_s, 1);
    // Any kind other than wlgs or fkfs opens Tfrmshch.
    if (kind == u"wlgs"_s)
        m_w = new shd::Tfrmwlgs;
    else if (kind == u"fkfs"_s)
        m_w = new shd::Tfrmfkfs;
    else
        m_w = new shd::Tfrmshch;
    m_w->show();
    QCOMPARE(m_w->windowTitle(), caption);
    QCOMPARE(m_w->domainNo(), domain);
    QStringList shownTitles, shownFields;
    for (const auto &c : m_w->DBGridEh1->columns()) {
        shownTitles << c.title;
        shownFields << c.field;
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(shownFields, fields);
    for (int r = 0; r < m_w->QMaster->recordCount(); ++r)
        QCOMPARE(m_w->QMaster->value(r, u"domain_no"_s).toString(), domain);
    // At least one row rather than exactly one, since a domain can already hold rows in the
    // created database (the payment list contains 月结 without any insert).
    QVERIFY(m_w->QMaster->recordCount() >= 1);
    // Column 0's footer must equal the row count, e.g. 1 seeded row plus 1 existing row gives a
    // footer of 2.
    QCOMPARE(m_w->DBGridEh1->footerValue(0).toInt(), m_w->QMaster->recordCount());
}

// The editor opens the window after leaving "FH" in the session and connects the signal to a
// re-run of its own list: the new entry is there, with the window's domain, after closing.
void TestRefLists::newEntryReachesTheEditorsList()
{
    // A separate dataset opened with the logistics list definition; its refresh is what the signal
    // must trigger.
    Dataset editorList(&m_testDb.db());
    shd::RefCodeList::applyTo(editorList, shd::RefCodeList::logistics());
    QVERIFY(editorList.open());
    const int before = editorList.recordCount();

    // Set before the window is constructed. After close it must be empty again.
    shd::Session::instance().callerTag = u"FH"_s;
    m_w = new shd::Tfrmwlgs;
    QSignalSpy spy(m_w.data(), &RefCodeListWindow::callerListChanged);
    // The refresh runs from the signal itself; the spy only counts emissions and records
    // arguments.
    connect(m_w.data(), &RefCodeListWindow::callerListChanged, &editorList, [&] { editorList.refresh(); });
    m_w->show();
    m_w->acAdd->trigger();
    QCOMPARE(m_w->QMaster->state(), Dataset::Insert);
    // The text contains a quote to show it is stored exactly as typed.
    QVERIFY(m_w->QMaster->setValue(u"low_value"_s, u"顺丰 'express'"_s));
    m_w->acSave->trigger();
    QCOMPARE(m_w->QMaster->state(), Dataset::Browse);
    QVERIFY(m_w->close());

    // Exactly one emission by the time the window is closed, and its argument is the window's
    // domain string.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), u"快递物流"_s);
    QVERIFY(shd::Session::instance().callerTag.isEmpty());
    // One more row after the refresh, e.g. 3 before gives 4.
    QCOMPARE(editorList.recordCount(), before + 1);
    QVERIFY(editorList.locate(u"low_value"_s, u"顺丰 'express'"_s));
    QCOMPARE(editorList.text(u"domain_no"_s), u"快递物流"_s);
    QVERIFY(lowValues(u"快递物流"_s).contains(u"顺丰 'express'"_s));
}

// init cleared the caller tag, so opening and closing without a change must emit nothing.
void TestRefLists::noMarkerNoRefresh()
{
    m_w = new shd::Tfrmshch;
    QSignalSpy spy(m_w.data(), &RefCodeListWindow::callerListChanged);
    m_w->show();
    QVERIFY(m_w->close());
    QCOMPARE(spy.count(), 0);
}

// trefcode has no key: each row is written back as itself, never found by its text.
void TestRefLists::identicalRowsStayIndependent()
{
    // Two rows that differ only in tag. A write located by low_value alone could not tell them
    // apart.
    insertRow(u"送货车号"_s, u"粤A12345"_s, 1);
    insertRow(u"送货车号"_s, u"粤A12345"_s, 2);
    m_w = new shd::Tfrmshch;
    m_w->show();
    Dataset *ds = m_w->QMaster;
    QCOMPARE(ds->recordCount(), 2);
    // Edits the second row in display order. After leaving it, only the second stored row changes.
    ds->moveTo(1);
    QVERIFY(ds->edit());
    QVERIFY(ds->setValue(u"low_value"_s, u"粤B99999"_s));
    ds->first(); // leaving the row writes it
    QCOMPARE(ds->state(), Dataset::Browse);
    QCOMPARE(lowValues(u"送货车号"_s), (QStringList{u"粤A12345"_s, u"粤B99999"_s}));

    // The first row still holds the original text. Deleting it must remove that row only.
    ds->first();
    // Queued before the delete so its confirmation is accepted.
    m_prompter->answer(shd::Prompter::Ok);
    m_w->acDeleteExecute();
    QCOMPARE(lowValues(u"送货车号"_s), QStringList{u"粤B99999"_s});
}

void TestRefLists::orderedByTagNullFirst()
{
    // Inserted as 2, NULL, 1, an order that differs from the expected display. Only sorting by tag
    // with NULL first yields 无号, 一, 二.
    insertRow(u"送货车号"_s, u"二"_s, 2);
    insertRow(u"送货车号"_s, u"无号"_s, QVariant());
    insertRow(u"送货车号"_s, u"一"_s, 1);
    m_w = new shd::Tfrmshch;
    m_w->show();
    QStringList shown;
    for (int r = 0; r < m_w->QMaster->recordCount(); ++r)
        shown << m_w->QMaster->value(r, u"low_value"_s).toString();
    QCOMPARE(shown, (QStringList{u"无号"_s, u"一"_s, u"二"_s}));
}

void TestRefLists::deleteNamesTheEntry()
{
    m_w = new shd::Tfrmfkfs;
    m_w->show();
    // 月结 comes with the created database's payment list. No row is inserted here.
    QVERIFY(m_w->QMaster->locate(u"low_value"_s, u"月结"_s));
    // Cancel refuses the confirmation. The prompt is still recorded, and the row must survive.
    m_prompter->answer(shd::Prompter::Cancel);
    m_w->acDelete->trigger();
    QCOMPARE(m_prompter->lastText(), u"您确认要删除[ 月结 ]基本信息吗？"_s);
    QCOMPARE(m_prompter->shown().last().caption, u"提示"_s);
    QCOMPARE(m_prompter->shown().last().icon, shd::Prompter::Question);
    QVERIFY(lowValues(u"付款方式"_s).contains(u"月结"_s));
}

// Typed from the keyboard: Enter writes the cell and moves to the next one, from the last cell
// of the last row to a new row; the rows are stored with the window's domain.
void TestRefLists::enterWalksTheCellsAndAddsARow()
{
    m_w = new shd::Tfrmfkfs;
    m_w->show();
    // Key events go to the focus widget, so the window must be active before typing.
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    QTableView *view = m_w->DBGridEh1->tableView();
    const int before = m_w->QMaster->recordCount();
    // Adding a row must put keyboard focus in the grid's view.
    m_w->acAdd->trigger();
    QVERIFY(view->hasFocus());
    // Looks up the focus widget for every character because an editor can open after the first
    // key. Non-ASCII characters are sent as a KeyPress with no key code, carried only by the event
    // text.
    const auto type = [](const QString &text, bool enter = true) {
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        if (enter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type(u"现金"_s);
    // Enter in column 0 moved to column 1. The payment grid has two columns, low_value and tag.
    QCOMPARE(view->currentIndex().column(), 1);
    type(u"1"_s);
    // Enter in the last cell of the last row appended a row: the one from acAdd plus this one, so
    // before+2. The current row is its zero-based index before+1, in column 0.
    QCOMPARE(m_w->QMaster->recordCount(), before + 2); // a new row after the last cell
    QCOMPARE(view->currentIndex().row(), before + 1);
    QCOMPARE(view->currentIndex().column(), 0);
    type(u"月结"_s);
    // No Enter here; on the last cell it would append a third row. Save writes the pending one
    // instead.
    type(u"2"_s, false);
    m_w->acSave->trigger();
    QCOMPARE(m_w->QMaster->recordCount(), before + 2);
    // The last two rows in rowid order are the two typed entries, in typing order.
    QCOMPARE(lowValues(u"付款方式"_s).mid(lowValues(u"付款方式"_s).size() - 2), (QStringList{u"现金"_s, u"月结"_s}));
}

QTEST_MAIN(TestRefLists)
#include "tst_reflists.moc"
