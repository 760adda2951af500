/*
 * Qt Test cases that drive the main window against a home directory and database rebuilt for every
 * test. init creates the home, opens its database, clears the signed-in operator and installs test
 * doubles. The doubles are a scripted prompter that records each message box and gives back queued
 * answers, a counter in place of ending the program, and a recorder in place of the desktop's URL
 * opener. Tests sign in through the window's own dialog and register counting window factories, so
 * entries and page links can be checked without building real forms. Answers must be queued on the
 * prompter before the action that asks.
 */
#include "admin/passwordhash.h"
#include "admin/tenter_f.h"
#include "app/applicationsetup.h"
#include "app/helpwindow.h"
#include "app/programend.h"
#include "app/tfrmmain.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/home.h"
#include "data/session.h"
#include "forms/prompter.h"
#include "forms/tfrminfobase.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTextBrowser>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Prompter;
using shd::Tfrmmain;
using shd::WindowRegistry;

namespace {
// Compared word for word with the prompter's texts, so any change to the window's wording must be
// copied here.
const QString kNoRight = u"你没用使用该功能的权限，请与管理员联系!"_s;
// The question that opens every exit path checked below: menu entry, exit button and closing the
// window.
const QString kAskExit = u"您确定要退出当前系统吗？"_s;

// The guarded codes of the navigation page and the menu entries that guard them.
const QList<QPair<QString, QString>> kGuardedCodes = {
    {u"10110"_s, u"送货单"_s}, {u"10120"_s, u"送货单列表"_s}, {u"10130"_s, u"回单扫描"_s},
    {u"20110"_s, u"送货明细表"_s}, {u"20120"_s, u"客户对帐单"_s}, {u"20130"_s, u"客户对帐单2"_s},
    {u"20140"_s, u"汇总表(按货品)"_s}, {u"20150"_s, u"汇总表(按客户)"_s}, {u"20160"_s, u"汇总表(按业务员)"_s},
    {u"20170"_s, u"汇总表(按送货车号)"_s}, {u"20180"_s, u"年度汇总(按货品)"_s}, {u"20190"_s, u"年度汇总(按客户)"_s},
    {u"20200"_s, u"年度汇总(按业务员)"_s}, {u"30110"_s, u"产品类别"_s}, {u"30120"_s, u"产品资料"_s},
    {u"30130"_s, u"区域资料"_s}, {u"30140"_s, u"客户资料"_s}, {u"30150"_s, u"业务员资料"_s},
    {u"30160"_s, u"计量单位"_s}, {u"30170"_s, u"企业信息"_s}, {u"30180"_s, u"客户报价"_s},
    {u"30190"_s, u"送货车号"_s}, {u"30200"_s, u"物流公司"_s}, {u"30210"_s, u"付款方式"_s},
    {u"40110"_s, u"系统参数设置"_s}, {u"40120"_s, u"操作员管理及授权"_s}, {u"40130"_s, u"修改操作员密码"_s},
    {u"40140"_s, u"系统日志"_s}, {u"40150"_s, u"备份数据库"_s}, {u"40160"_s, u"恢复数据库"_s},
    {u"40170"_s, u"数据库压缩与修复"_s}, {u"40180"_s, u"升级更新"_s},
};
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuLayout();
    void deliveredPageCarriesEveryCode();
    void noRightsRows();
    void operatorSwitchReevaluatesEveryEntry();
    void addressWithCodeDispatches_data();
    void addressWithCodeDispatches();
    void addressWithoutCodeNavigates();
    void existFormBringsTheFirstToFront();
    void windowNamesAreComparedWhole();
    void closedWindowIsForgotten();
    void closing_data();
    void closing();
    void exitButtonEndsWhateverTheAnswer_data();
    void exitButtonEndsWhateverTheAnswer();
    void failedExitRowWarns();
    void waysOutAskAboutUnsavedWork_data();
    void waysOutAskAboutUnsavedWork();
    void upgradeWithoutProgramStays();
    void statusBarShowsWhoIsSignedIn();
    void helpFile();
    void clock();
    void statusBarShowsLinkText_data();
    void statusBarShowsLinkText();
    void qtSpeaksChineseAndTitlesStayCaptions();

private:
    void signIn(const QString &code, const QString &password = {});
    void addOperator(const QString &code, const QStringList &rights);
    QStringList visibleEntries() const;
    void countingFactory(const QString &className, int *count);

    // Opened in each init on the database inside the fresh home, and closed in cleanup.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    // Removed and rebuilt in each init, so files written by one test (upgrade.sh, shd.ini,
    // web/other.htm) never reach the next.
    QString m_home;
    // Recreated per test, so texts() and shown() start empty and no queued answer carries over.
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    std::unique_ptr<Tfrmmain> m_frm;
    QList<QUrl> m_external;
    // How often the program-end handler set in init has run; tests expect 0 or 1.
    int m_ends = 0;
    // Class names given a factory during a test; cleanup registers an empty factory for each of
    // them.
    QStringList m_registered;
};

void TestMainWindow::init()
{
    m_home = m_testDb.filePath(u"home"_s);
    // Removed first, so Home::ensure delivers a new home instead of reusing the last test's files.
    QDir(m_home).removeRecursively();
    QString err;
    QVERIFY2(shd::Home::ensure(m_home, &err), qPrintable(err));
    QVERIFY2(m_testDb.open(shd::Home::databasePath(m_home), &err), qPrintable(err));
    // Starting signed out is what statusBarShowsWhoIsSignedIn expects to see as "未登录".
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    m_ends = 0;
    shd::ProgramEnd::setHandler([this] { ++m_ends; });
    m_external.clear();
    // The window uses this home: relative links resolve against its web folder, and its help file
    // is looked for here.
    m_frm = std::make_unique<Tfrmmain>(m_home);
    // Returning true tells the window that the address was opened outside; helpFile swaps in an
    // opener that fails.
    m_frm->setExternalOpener([this](const QUrl &url) {
        m_external.append(url);
        return true;
    });
}

void TestMainWindow::cleanup()
{
    // The window is destroyed first; then factories are reset and deferred deletions of closed
    // forms are flushed before the prompter and database go.
    m_frm.reset();
    for (const QString &c : std::as_const(m_registered))
        WindowRegistry::registerFactory(c, {});
    m_registered.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shd::ProgramEnd::setHandler({});
    m_prompter.reset();
    m_testDb.close();
}

void TestMainWindow::signIn(const QString &code, const QString &password)
{
    // The dialog comes from the window itself, so a sign-in also re-evaluates the window's menu
    // entries and page guards; unique_ptr deletes it on return.
    std::unique_ptr<shd::TEnter_F> dlg(m_frm->newSignInDialog());
    dlg->show();
    // findChild returns null if a child is renamed, and the test then crashes here instead of
    // failing.
    dlg->findChild<QLineEdit *>(u"EDT_USER"_s)->setText(code);
    dlg->findChild<QLineEdit *>(u"EDT_PWD"_s)->setText(password);
    dlg->findChild<QPushButton *>(u"BtnOK"_s)->click();
    // A failed QVERIFY returns only from this helper, but it already marks the calling test as
    // failed.
    QVERIFY(dlg->isSignedIn());
}

void TestMainWindow::addOperator(const QString &code, const QStringList &rights)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tuser (fcode, fname, fpwd) values (?, ?, ?)"_s);
    q.addBindValue(code);
    q.addBindValue(u"操作员"_s + code);
    // Every added operator gets the hash of an empty password, which matches signIn's default
    // password.
    q.addBindValue(shd::PasswordHash::hash(QString()));
    QVERIFY(q.exec());
    for (const QString &r : rights) {
        // One row per right, naming the menu entry's text; an empty list gives an operator with no
        // rights, as in noRightsRows.
        q.prepare(u"insert into tuseraction (fuserid, ffunctionname) values (?, ?)"_s);
        q.addBindValue(code);
        q.addBindValue(r);
        QVERIFY(q.exec());
    }
}

// Entries that show across all menus, without separators or hidden entries, sorted so that
// comparisons ignore menu order.
QStringList TestMainWindow::visibleEntries() const
{
    QStringList out;
    const QList<QAction *> tops = m_frm->menuBar()->actions();
    for (QAction *top : tops) {
        const QList<QAction *> entries = top->menu()->actions();
        for (QAction *a : entries) {
            if (!a->isSeparator() && a->isVisible())
                out << a->text();
        }
    }
    out.sort();
    return out;
}

void TestMainWindow::countingFactory(const QString &className, int *count)
{
    m_registered << className;
    // Each build only counts and returns a plain widget owned by `owner`, so tests see how often a
    // class was opened without building the real form.
    WindowRegistry::registerFactory(className, [count](QWidget *owner) -> QWidget * {
        ++*count;
        return new QWidget(owner);
    });
}

void TestMainWindow::menuLayout()
{
    // The exact caption, version text included.
    QCOMPARE(m_frm->windowTitle(), u"睿帆送货单管理系统(标准版 V2.1)"_s);
    // Each menu as its entries in order, "-" for a separator, "(…)" for an entry that starts hidden.
    QStringList menus;
    const QList<QAction *> tops = m_frm->menuBar()->actions();
    for (QAction *top : tops) {
        QStringList entries;
        const QList<QAction *> actions = top->menu()->actions();
        for (QAction *a : actions)
            entries << (a->isSeparator() ? u"-"_s : a->isVisible() ? a->text() : u"("_s + a->text() + u")"_s);
        menus << top->text() + u": "_s + entries.join(u' ');
    }
    const QStringList expected = {
        u"系统管理(&S): 系统参数设置 - 备份数据库 恢复数据库 初始化数据库 - 操作员管理及授权 修改操作员密码 更换操作员 - "
        "数据库更新 数据库压缩与修复 - 系统日志 - 退出系统"_s,
        u"基础信息(&B): 企业信息 产品类别 产品资料 计量单位 区域资料 客户资料 客户报价 送货车号 物流公司 付款方式 业务员资料"_s,
        u"业务管理(&J): 送货单 送货单列表 回单扫描"_s,
        u"报表管理[R]: 送货明细表 客户对帐单 (客户对帐单2) (汇总表(按货品)) (汇总表(按客户)) 汇总表(按业务员) "
        "汇总表(按送货车号) 年度汇总(按货品) 年度汇总(按客户) 年度汇总(按业务员)"_s,
        u"帮助(&H): 帮助主题 技术支持 升级更新 - (关于本系统)"_s,
    };
    QCOMPARE(menus, expected);

    // Operator 001 holds every function: after signing in, every entry shows, hidden ones too.
    signIn(u"001"_s);
    // 39 is every non-separator entry listed above (11+11+3+10+4), so the bracketed hidden ones
    // show as well.
    QCOMPARE(visibleEntries().size(), 39);
}

void TestMainWindow::deliveredPageCarriesEveryCode()
{
    QFile page(m_frm->homePage());
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QSet<QString> codes;
    // Captures the five-digit code of each shd: link; the set drops repeats, so only the set of
    // codes is compared.
    const QRegularExpression re(u"href=\"shd:(\\d{5})\""_s);
    for (auto it = re.globalMatch(html); it.hasNext();)
        codes.insert(it.next().captured(1));
    QSet<QString> expected;
    for (const auto &c : kGuardedCodes)
        expected.insert(c.first);
    // Codes on the page that no menu entry guards; with the 32 guarded codes, the set must match
    // exactly, with nothing missing or extra.
    for (const char16_t *c : {u"50110", u"50120", u"50130", u"50140", u"50150", u"70110", u"70120"})
        expected.insert(QString::fromUtf16(c));
    QCOMPARE(codes, expected);

    signIn(u"001"_s);
    m_frm->goHome();
    QCOMPARE(m_frm->browser()->source(), QUrl::fromLocalFile(m_frm->homePage()));
    QVERIFY(m_frm->browser()->toPlainText().contains(u"送货单列表"_s));
}

void TestMainWindow::noRightsRows()
{
    addOperator(u"005"_s, {});
    int opened = 0;
    countingFactory(u"TfrmBaseCustomer"_s, &opened);
    signIn(u"005"_s);
    // Counted so that the test can show that no link opened any window or dialog.
    const int windowsBefore = QApplication::topLevelWidgets().size();

    const QList<QAction *> tops = m_frm->menuBar()->actions();
    // The five top menus stay visible even when every entry under them is hidden.
    QCOMPARE(tops.size(), 5);
    for (QAction *top : tops)
        QVERIFY2(top->isVisible(), qPrintable(top->text()));
    QCOMPARE(visibleEntries(), QStringList());

    for (const auto &c : kGuardedCodes) {
        // Cleared for each code, so every link must raise exactly one box of its own.
        m_prompter->clear();
        const QUrl before = m_frm->browser()->source();
        Q_EMIT m_frm->browser()->anchorClicked(QUrl(u"shd:"_s + c.first));
        QCOMPARE(m_prompter->texts(), QStringList{kNoRight});
        // A refused link leaves the page where it was.
        QCOMPARE(m_frm->browser()->source(), before);
    }
    QCOMPARE(opened, 0);
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    // 40180 is the upgrade entry, which would otherwise end the program.
    QCOMPARE(m_ends, 0); // 升级更新 did not run
}

void TestMainWindow::operatorSwitchReevaluatesEveryEntry()
{
    const QStringList a = {u"送货单"_s, u"客户资料"_s, u"系统日志"_s};
    // b holds 客户对帐单2 and 关于本系统, which start hidden: a right alone makes them show.
    const QStringList b = {u"客户对帐单2"_s, u"关于本系统"_s, u"送货单列表"_s, u"系统日志"_s};
    addOperator(u"010"_s, a);
    addOperator(u"020"_s, b);
    signIn(u"010"_s);
    QStringList expected = a;
    expected.sort();
    QCOMPARE(visibleEntries(), expected);

    // Signing in again without exiting switches operators.
    signIn(u"020"_s);
    expected = b;
    expected.sort();
    QCOMPARE(visibleEntries(), expected);
    QCOMPARE(shd::Session::instance().operatorCode, u"020"_s);
    // Two sign-ins write two log rows, and the switch writes no exit row.
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 2);
    QCOMPARE(m_testDb.logRows(u"退出系统"_s), 0);

    // The switch re-evaluates the guards of the page too.
    Q_EMIT m_frm->browser()->anchorClicked(QUrl(u"shd:10110"_s));
    QCOMPARE(m_prompter->texts(), QStringList{kNoRight});
}

void TestMainWindow::addressWithCodeDispatches_data()
{
    QTest::addColumn<QString>("address");
    // The same code, found bare, after a path, inside a file name with an extension and inside a
    // query.
    QTest::newRow("bare") << "shd:30140";
    QTest::newRow("behind a protocol and path") << "http://example.com/web/shd:30140";
    QTest::newRow("local file path") << "file:///tmp/web/shd:30140.htm";
    QTest::newRow("in a query") << "https://example.com/go?to=shd:30140&x=1";
}

void TestMainWindow::addressWithCodeDispatches()
{
    QFETCH(QString, address);
    int opened = 0;
    // 30140 is 客户资料; its window is looked up below as frmBaseCustomer.
    countingFactory(u"TfrmBaseCustomer"_s, &opened);
    signIn(u"001"_s);
    m_frm->goHome();
    const QUrl home = m_frm->browser()->source();

    Q_EMIT m_frm->browser()->anchorClicked(QUrl(address));
    QCOMPARE(opened, 1);
    QVERIFY(WindowRegistry::existForm(u"frmBaseCustomer"_s));
    // Dispatching opens the window but leaves the page where it was and calls no outside opener.
    QCOMPARE(m_frm->browser()->source(), home);
    QVERIFY(m_external.isEmpty());

    m_frm->navigate(address); // typed into the address box: the same examination
    // Still 1: the open window is reused rather than built again.
    QCOMPARE(opened, 1);
    QCOMPARE(m_frm->browser()->source(), home);
    QVERIFY(m_prompter->shown().isEmpty());
}

void TestMainWindow::addressWithoutCodeNavigates()
{
    signIn(u"001"_s);
    m_frm->goHome();
    const QString other = QDir(m_home).filePath(u"web/other.htm"_s);
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>other page</p><a href=\"ywgl.htm\">back</a></body></html>");
    f.close();

    // Resolved against the page shown, which is the home page in the web folder.
    Q_EMIT m_frm->browser()->anchorClicked(QUrl(u"other.htm"_s)); // relative to the page shown
    QCOMPARE(m_frm->browser()->source(), QUrl::fromLocalFile(other));
    QVERIFY(m_frm->browser()->toPlainText().contains(u"other page"_s));

    // Blanks around it are trimmed; "shd:3014" has only four digits, so it is no code and goes to
    // the outside opener.
    m_frm->addressBox()->setEditText(u"  https://example.com/shd:3014  "_s);
    m_frm->goToAddress();
    QCOMPARE(m_external, QList<QUrl>{QUrl(u"https://example.com/shd:3014"_s)});
    // A web address opened outside leaves the browser where it was.
    QCOMPARE(m_frm->browser()->source(), QUrl::fromLocalFile(other));
    QVERIFY(m_prompter->shown().isEmpty());
}

void TestMainWindow::existFormBringsTheFirstToFront()
{
    int opened = 0;
    countingFactory(u"Tfrmhzbb_ndtjkhmc"_s, &opened);
    signIn(u"001"_s);
    m_frm->runEntry(u"年度汇总(按客户)"_s);
    // Looked up in upper case here and in lower case below, and found both times, so names are
    // compared ignoring case.
    QWidget *first = WindowRegistry::existForm(u"FRMHZBB_NDTJKHMC"_s);
    QVERIFY(first);
    QVERIFY(first->isWindow());
    QVERIFY(first->isVisible());
    // No parent means the window stands alone rather than being owned by the main window.
    QVERIFY(!first->parentWidget()); // style A windows have no owner
    first->showMinimized();

    Q_EMIT m_frm->browser()->anchorClicked(QUrl(u"shd:20190"_s));
    // The link to 20190 builds nothing new; it restores and shows the first window.
    QCOMPARE(opened, 1);
    QCOMPARE(WindowRegistry::existForm(u"frmhzbb_ndtjkhmc"_s), first);
    QVERIFY(!first->isMinimized());
    QVERIFY(first->isVisible());
}

void TestMainWindow::windowNamesAreComparedWhole()
{
    int types = 0;
    int products = 0;
    countingFactory(u"TfrmBaseProductType"_s, &types);
    countingFactory(u"TfrmBaseProduct"_s, &products);
    signIn(u"001"_s);
    m_frm->runEntry(u"产品类别"_s);
    m_frm->runEntry(u"产品资料"_s);
    QCOMPARE(types, 1);
    QCOMPARE(products, 1);
    QWidget *type = WindowRegistry::existForm(u"frmBaseProductType"_s);
    QWidget *product = WindowRegistry::existForm(u"frmBaseProduct"_s);
    QVERIFY(type && product && type != product);
    // "frmBase" is a prefix of both names and matches neither, so names must match whole.
    QVERIFY(!WindowRegistry::existForm(u"frmBase"_s));

    // A class without a window opens nothing.
    m_registered << u"TfrmCustomerOut"_s;
    // An empty factory means the class has no window to build.
    WindowRegistry::registerFactory(u"TfrmCustomerOut"_s, {});
    const int before = QApplication::topLevelWidgets().size();
    m_frm->runEntry(u"送货单"_s);
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

void TestMainWindow::closedWindowIsForgotten()
{
    int opened = 0;
    countingFactory(u"TfrmBaseCustomer"_s, &opened);
    signIn(u"001"_s);
    m_frm->runEntry(u"客户资料"_s);
    QPointer<QWidget> first = WindowRegistry::existForm(u"frmBaseCustomer"_s);
    QVERIFY(first);
    first->close();
    // Closing removes the form from the registry at once, before it is deleted.
    QVERIFY(!WindowRegistry::existForm(u"frmBaseCustomer"_s));
    // Flushing deferred deletions lets the closed form delete itself; the QPointer then reads
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull()); // freed itself

    m_frm->runEntry(u"客户资料"_s);
    // Opened again after closing, the entry builds a second window.
    QCOMPARE(opened, 2);
}

void TestMainWindow::closing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Cancel") << int(Prompter::Cancel) << false;
    QTest::newRow("OK") << int(Prompter::Ok) << true;
}

void TestMainWindow::closing()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    signIn(u"001"_s);
    m_frm->show();
    // Queued before the entry that asks.
    m_prompter->answer(Prompter::Button(answer));
    m_frm->runEntry(u"退出系统"_s);
    QCOMPARE(m_prompter->shown().size(), 1);
    const shd::ScriptedPrompter::Shown box = m_prompter->shown().first();
    QCOMPARE(box.text, kAskExit);
    QCOMPARE(box.caption, u"询问"_s);
    QCOMPARE(box.icon, Prompter::Question);
    QCOMPARE(box.buttons, Prompter::Buttons(Prompter::Ok | Prompter::Cancel));
    // OK hides the window, ends the program and writes one exit row; Cancel does none of these.
    QCOMPARE(m_frm->isVisible(), !closes);
    QCOMPARE(m_ends, closes ? 1 : 0);
    QCOMPARE(m_testDb.logRows(u"退出系统"_s), closes ? 1 : 0);
}

void TestMainWindow::exitButtonEndsWhateverTheAnswer_data()
{
    closing_data();
}

void TestMainWindow::exitButtonEndsWhateverTheAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    signIn(u"001"_s);
    m_prompter->answer(Prompter::Button(answer));
    m_frm->findChild<QAbstractButton *>(u"BtnExit"_s)->click();
    QCOMPARE(m_prompter->texts(), QStringList{kAskExit});
    // The button ends the program whatever the answer; only OK writes the exit row.
    QCOMPARE(m_ends, 1);
    QCOMPARE(m_testDb.logRows(u"退出系统"_s), closes ? 1 : 0);
}

void TestMainWindow::failedExitRowWarns()
{
    signIn(u"001"_s);
    m_frm->show();
    QSqlQuery q(m_testDb.db().connection());
    // Without the log table, the exit row cannot be written.
    QVERIFY(q.exec(u"drop table tsyslog"_s));
    m_prompter->answer(Prompter::Ok);
    m_frm->close();
    // The failed write adds a second box, captioned 提示, and the program still ends.
    QCOMPARE(m_prompter->texts(), (QStringList{kAskExit, u"您没有正常退出系统，下次注意！"_s}));
    QCOMPARE(m_prompter->shown().last().caption, u"提示"_s);
    QCOMPARE(m_ends, 1);
}

void TestMainWindow::waysOutAskAboutUnsavedWork_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer"); // to "是否保存当前的修改？"
    // Four ways out times two answers gives eight rows.
    for (const char *way : {"退出系统", "退出", "升级更新", "更换操作员"}) {
        QTest::addRow("%s, Cancel keeps the work", way) << QString::fromUtf8(way) << int(Prompter::Cancel);
        QTest::addRow("%s, No drops it and goes", way) << QString::fromUtf8(way) << int(Prompter::No);
    }
}

void TestMainWindow::waysOutAskAboutUnsavedWork()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    signIn(u"001"_s);
    m_frm->show();
    // An empty script, named in shd.ini by a name relative to the home; the starter below must
    // receive its full path.
    QFile script(QDir(m_home).filePath(u"upgrade.sh"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.close();
    QSettings(QDir(m_home).filePath(u"shd.ini"_s), QSettings::IniFormat).setValue(u"upgrade/Program"_s, u"upgrade.sh"_s);
    QStringList started;
    // Records what would be started instead of starting it.
    m_frm->setProgramStarter([&](const QString &program, const QString &) {
        started << program;
        return true;
    });

    // A unit typed and not saved.
    m_frm->runEntry(u"计量单位"_s);
    QPointer<shd::TfrmInfoBase> units = qobject_cast<shd::TfrmInfoBase *>(WindowRegistry::existForm(u"frmBaseUnits"_s));
    QVERIFY(units);
    // A row is appended and given a value but not saved, so the form holds unsaved work.
    QVERIFY(units->QBaseInfo->append());
    QVERIFY(units->QBaseInfo->setValue(u"fName"_s, u"未存单位"_s));

    // Only the two exit ways ask "退出" first; for the other two, the save question is the first
    // box.
    if (way != u"升级更新"_s && way != u"更换操作员"_s)
        m_prompter->answer(Prompter::Ok); // the exit question comes first
    m_prompter->answer(Prompter::Button(answer));
    // A new sign-in is cancelled: that ends the program too.
    QTimer::singleShot(0, this, [] {
        if (auto *dlg = qobject_cast<shd::TEnter_F *>(QApplication::activeModalWidget()))
            dlg->findChild<QPushButton *>(u"BtnCancel"_s)->click();
    });
    if (way == u"退出"_s)
        m_frm->findChild<QAbstractButton *>(u"BtnExit"_s)->click();
    else
        m_frm->runEntry(way);
    // A discarded form deletes itself here, so the QPointer below reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY2(m_prompter->texts().contains(u"是否保存当前的修改？"_s), qPrintable(m_prompter->texts().join(u'|')));
    // No drops the work and goes on; Cancel keeps the form, its unsaved row and the main window.
    const bool goes = answer == int(Prompter::No);
    QCOMPARE(m_ends, goes ? 1 : 0);
    QCOMPARE(bool(units), !goes);
    if (!goes) {
        QVERIFY(units->isVisible());
        QVERIFY(units->QBaseInfo->isEditing());
        QCOMPARE(units->QBaseInfo->text(u"fName"_s), u"未存单位"_s);
        QVERIFY(m_frm->isVisible());
        QCOMPARE(m_testDb.logRows(u"退出系统"_s), 0);
        QVERIFY(started.isEmpty());
    } else {
        // Only the two exit ways write an exit row; upgrading and switching operators do not.
        QCOMPARE(m_testDb.logRows(u"退出系统"_s), way == u"退出系统"_s || way == u"退出"_s ? 1 : 0);
        QCOMPARE(started, way == u"升级更新"_s ? QStringList{QDir(m_home).filePath(u"upgrade.sh"_s)} : QStringList());
    }
    QSqlQuery q(m_testDb.db().connection());
    // Neither answer saves the typed unit.
    QVERIFY(q.exec(u"select count(*) from tUnits where fName='未存单位'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // Frees the kept form; when the form is already gone the pointer is null and delete does
    // nothing.
    delete units;
}

void TestMainWindow::upgradeWithoutProgramStays()
{
    signIn(u"001"_s);
    m_frm->show();
    bool started = false;
    m_frm->setProgramStarter([&](const QString &, const QString &) { return started = true; });
    m_frm->runEntry(u"升级更新"_s);
    // With no upgrade program set in this home's settings, one box explains this, and nothing is
    // started or ended.
    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY2(m_prompter->lastText().startsWith(u"没有设置升级程序"_s), qPrintable(m_prompter->lastText()));
    QCOMPARE(m_ends, 0);
    QVERIFY(!started);
    QVERIFY(m_frm->isVisible());
}

void TestMainWindow::statusBarShowsWhoIsSignedIn()
{
    auto *pane = m_frm->findChild<QLabel *>(u"LB_OPERATOR"_s);
    QVERIFY(pane);
    QCOMPARE(pane->text(), u"未登录"_s);
    signIn(u"001"_s);
    // Shows the operator's name and, in brackets, the code; for 002 only the code part is checked.
    QCOMPARE(pane->text(), u"操作员: admin (001)"_s);
    addOperator(u"002"_s, {});
    signIn(u"002"_s);
    QVERIFY2(pane->text().endsWith(u"(002)"_s), qPrintable(pane->text()));
}

void TestMainWindow::helpFile()
{
    signIn(u"001"_s);
    // Home::ensure delivers the help file into the home.
    QVERIFY(QFileInfo::exists(m_frm->helpFile())); // delivered into the home
    m_frm->runEntry(u"帮助主题"_s);
    QCOMPARE(m_external, QList<QUrl>{QUrl::fromLocalFile(m_frm->helpFile())});
    QVERIFY(m_prompter->shown().isEmpty());

    // A desktop without a viewer for it: the program's own window shows it.
    m_frm->setExternalOpener([](const QUrl &) { return false; });
    m_frm->runEntry(u"帮助主题"_s);
    QVERIFY(m_prompter->shown().isEmpty());
    QVERIFY(m_frm->helpWindow() && m_frm->helpWindow()->isVisible());
    QCOMPARE(m_frm->helpWindow()->browser()->source(), QUrl::fromLocalFile(m_frm->helpFile()));
    QVERIFY(!m_frm->helpWindow()->browser()->toPlainText().trimmed().isEmpty());

    QVERIFY(QFile::remove(m_frm->helpFile()));
    m_frm->findChild<QAbstractButton *>(u"BtnHelp"_s)->click();
    // With the file gone, the help button warns under the caption 注意 and calls no opener; the
    // count stays at the one URL from the first opening.
    QCOMPARE(m_prompter->texts(), QStringList{u"找不到帮助文件,请到网站下载!"_s});
    QCOMPARE(m_prompter->shown().first().caption, u"注意"_s);
    QCOMPARE(m_external.size(), 1);
}

void TestMainWindow::clock()
{
    const QString text = m_frm->findChild<QLabel *>(u"LB_CLOCK"_s)->text();
    // For example "2024年03月05日 星期二 14:07:09": two-digit month, day and time, and a one-character
    // weekday.
    const QRegularExpression re(u"^\\d{4}年\\d{2}月\\d{2}日 星期[一二三四五六日] \\d{2}:\\d{2}:\\d{2}$"_s);
    QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
}

void TestMainWindow::statusBarShowsLinkText_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("function link: its text") << QUrl(u"shd:30120"_s) << u"产品资料"_s;
    QTest::newRow("step link: its text") << QUrl(u"shd:10110"_s) << u"① 开送货单"_s;
    QTest::newRow("web address: the address") << QUrl(u"http://example.com/a"_s) << u"http://example.com/a"_s;
    QTest::newRow("leaving a link: nothing") << QUrl() << QString();
}

void TestMainWindow::statusBarShowsLinkText()
{
    QFETCH(QUrl, link);
    QFETCH(QString, shown);
    m_frm->goHome();
    // A message set beforehand shows that an empty link clears the bar instead of leaving old text
    // in it.
    m_frm->statusBar()->showMessage(u"before"_s);
    Q_EMIT m_frm->browser()->highlighted(link);
    QCOMPARE(m_frm->statusBar()->currentMessage(), shown);
}

void TestMainWindow::qtSpeaksChineseAndTitlesStayCaptions()
{
    shd::setUpApplication();
    // Returns true once Qt's own translations are installed.
    QVERIFY(shd::installQtTranslations());
    // Qt's own buttons and file dialogs.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"查找范围："_s);
    // Message boxes still carry the program's title, but Qt appends no display name to titles.
    QCOMPARE(Prompter::applicationTitle(), u"睿帆送货单管理软件"_s);
    // The display name equals the application name, so titles keep their caption.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
