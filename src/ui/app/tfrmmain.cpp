/*
 * Builds the program's main window: a menu bar generated from a static entry table, a browser
 * panel showing local navigation pages whose shd: links run functions, and a status bar with
 * database, operator, clock and lock-key indicators. Menu clicks and navigation codes both end in
 * runEntry, which finds the caption in entryTable and either opens a window through WindowRegistry
 * or calls a member function. Rights are applied by hiding actions in applyRights; a navigation
 * code only runs its entry while that action is visible. startSession's sign-in must succeed
 * before beginSession applies rights, shows the home page and runs the daily backup. Closing,
 * exiting, upgrading and switching operator all first close the other top-level windows, and a
 * window that refuses to close stops the step.
 */
#include "tfrmmain.h"

#include "admin/noteoptions.h"

#include "admin/autobackup.h"
#include "admin/compactprogress.h"
#include "admin/databasemaintenance.h"
#include "admin/operatorservice.h"
#include "admin/tenter_f.h"
#include "data/session.h"
#include "desktopviewer.h"
#include "forms/prompter.h"
#include "helpwindow.h"
#include "lockkeystate.h"
#include "programend.h"
#include "shellsettings.h"
#include "tfrmsupport.h"
#include "windowregistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// The visible text of the link to url: of the occurrence under the mouse when there is one,
// else of the first. Pictures in a link count for nothing.
QString linkTextOf(const QTextBrowser *browser, const QUrl &url)
{
    // QCursor::pos is global, so it is mapped into the viewport. Only a point inside the viewport
    // gives a document position; otherwise mouseAt is -1, which no run can contain.
    const QPoint mouse = browser->viewport()->mapFromGlobal(QCursor::pos());
    const int mouseAt = browser->viewport()->rect().contains(mouse) ? browser->cursorForPosition(mouse).position() : -1;
    QString first;
    QString run;
    int runStart = -1;
    int runEnd = -1;
    // endRun finishes the current run of fragments linking to url. It removes picture
    // placeholders, collapses whitespace and records the first nonempty text. It returns true when
    // the mouse lies in the run, which stops the search. Example: runs "A" at 0–1 and "B" at 10–11
    // with the mouse at 10: first becomes "A", then "B", and "B" is returned.
    const auto endRun = [&]() -> bool {
        const QString text = run.remove(QChar::ObjectReplacementCharacter).simplified();
        run.clear();
        if (text.isEmpty())
            return false;
        if (first.isEmpty())
            first = text;
        // runEnd is one past the run's last character, and the test includes it. A mouse sitting
        // just after the link text still counts as on it.
        if (mouseAt >= runStart && mouseAt <= runEnd) {
            first = text;
            return true;
        }
        return false;
    };
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Hrefs in the document may be relative, so each is resolved against the page's source
            // before it is compared with url.
            if (format.isAnchor() && browser->source().resolved(QUrl(format.anchorHref())) == url) {
                if (run.isEmpty())
                    runStart = fragment.position();
                run += fragment.text();
                runEnd = fragment.position() + fragment.length();
            } else if (!run.isEmpty() && endRun()) {
                return first;
            }
        }
        // A link ends with its paragraph.
        if (!run.isEmpty() && endRun())
            return first;
    }
    // Returns the first occurrence's text when the mouse is over none of them, and an empty string
    // when no fragment links to url.
    return first;
}

// Shown when a navigation code names an entry whose menu action is hidden, that is, one the
// operator has no right to.
const QString kNoRight = u"你没用使用该功能的权限，请与管理员联系!"_s;

// The named entries of the address box and where they lead.
struct NamedAddress
{
    const char16_t *name;
    const char16_t *address; ///< null: the vendor's home page from shd.ini
};
// goToAddress matches these by name. The null address of the first entry is replaced by
// ShellSettings' HomePage link, read anew at each use.
const NamedAddress kNamedAddresses[] = {
    {u"睿帆软件官网", nullptr},
    {u"百度搜索", u"https://www.baidu.com/"},
    {u"必应搜索", u"https://cn.bing.com/"},
};

QString chineseWeekday(const QDate &d)
{
    static const char16_t *names[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. Subtracting 1 indexes the table, so a
    // Sunday gives index 6, the last name.
    return QString::fromUtf16(names[d.dayOfWeek() - 1]);
}

} // namespace

/// How a menu entry opens its function.
struct Tfrmmain::Entry
{
    // None does nothing when run. Single goes to openSingle. Held and HeldModal go to showHeld,
    // non-modal and modal. Action calls action.
    enum Style { None, Single, Held, HeldModal, Action };
    QString menu;        ///< object name of its top-level menu
    QString caption;
    QString objectName;
    Style style;
    QString className;   ///< the window class for Single, Held and HeldModal
    // Used only for the Action style.
    std::function<void(Tfrmmain &)> action;
    // Hidden until applyRights sets the action's visibility from the operator's rights.
    bool startsHidden = false;
    bool separatorAfter = false;
};

/// A navigation-page code: either guarded by a menu entry (and running it) or a free action.
struct Tfrmmain::NavCode
{
    // Matched in beforeNavigate as "shd:" followed by the code, anywhere in an address.
    QString code;
    // The caption of the entry it runs. When empty, action runs instead, with no rights check.
    QString entry;
    std::function<void(Tfrmmain &)> action;
};

// The caption is the key throughout. buildMenu indexes actions by it, runEntry searches for it,
// NavCode names it, and applyRights asks for the right by the action text, which is the caption.
// Captions must therefore stay unique, and the entries in codeTable must spell them the same way.
const QList<Tfrmmain::Entry> &Tfrmmain::entryTable()
{
    using E = Entry;
    // Built once, on first call. Member function pointers fit std::function<void(Tfrmmain &)>
    // because invoking one with the object as first argument calls the member on it.
    static const QList<Entry> table = {
        {u"N_xtgl"_s, u"系统参数设置"_s, u"N_xtcs"_s, E::Held, u"Tfrm_XTCS"_s, {}, false, true},
        {u"N_xtgl"_s, u"备份数据库"_s, u"N_bfsjk"_s, E::Held, u"TForm_DataBak"_s, {}, false, false},
        {u"N_xtgl"_s, u"恢复数据库"_s, u"N_hfsjk"_s, E::Action, {}, &Tfrmmain::restoreDatabase, false, false},
        {u"N_xtgl"_s, u"初始化数据库"_s, u"N_cshsjk"_s, E::None, {}, {}, false, true},
        {u"N_xtgl"_s, u"操作员管理及授权"_s, u"N_czygl"_s, E::HeldModal, u"Tfrmczygl"_s, {}, false, false},
        {u"N_xtgl"_s, u"修改操作员密码"_s, u"N_xgmm"_s, E::HeldModal, u"Tfrm_mmsg"_s, {}, false, false},
        {u"N_xtgl"_s, u"更换操作员"_s, u"N_ghczy"_s, E::Action, {}, &Tfrmmain::switchOperator, false, true},
        {u"N_xtgl"_s, u"数据库更新"_s, u"N_sjkgx"_s, E::Action, {}, &Tfrmmain::updateDatabase, false, false},
        {u"N_xtgl"_s, u"数据库压缩与修复"_s, u"N_sjkys"_s, E::Action, {}, &Tfrmmain::compactDatabase, false, true},
        {u"N_xtgl"_s, u"系统日志"_s, u"N_xtrz"_s, E::Held, u"Tfrmlog"_s, {}, false, true},
        {u"N_xtgl"_s, u"退出系统"_s, u"N_tcxt"_s, E::Action, {}, [](Tfrmmain &m) { m.close(); }, false, false},

        {u"N_jcxx"_s, u"企业信息"_s, u"N_qyxx"_s, E::Single, u"TfrmBaseCompanyInfo"_s, {}, false, false},
        {u"N_jcxx"_s, u"产品类别"_s, u"N_cplb"_s, E::Single, u"TfrmBaseProductType"_s, {}, false, false},
        {u"N_jcxx"_s, u"产品资料"_s, u"N_cpzl"_s, E::Single, u"TfrmBaseProduct"_s, {}, false, false},
        {u"N_jcxx"_s, u"计量单位"_s, u"N_jldw"_s, E::Single, u"TfrmBaseUnits"_s, {}, false, false},
        {u"N_jcxx"_s, u"区域资料"_s, u"N_qyzl"_s, E::Single, u"TfrmBaseArea"_s, {}, false, false},
        {u"N_jcxx"_s, u"客户资料"_s, u"N_khzl"_s, E::Single, u"TfrmBaseCustomer"_s, {}, false, false},
        {u"N_jcxx"_s, u"客户报价"_s, u"N_khbj"_s, E::Single, u"Tkhbjform"_s, {}, false, false},
        {u"N_jcxx"_s, u"送货车号"_s, u"N_shch"_s, E::Held, u"Tfrmshch"_s, {}, false, false},
        {u"N_jcxx"_s, u"物流公司"_s, u"N_wlgs"_s, E::Held, u"Tfrmwlgs"_s, {}, false, false},
        {u"N_jcxx"_s, u"付款方式"_s, u"N_fkfs"_s, E::Held, u"Tfrmfkfs"_s, {}, false, false},
        {u"N_jcxx"_s, u"业务员资料"_s, u"N_ywyzl"_s, E::Single, u"Tbmszform"_s, {}, false, false},

        {u"N_ywgl"_s, u"送货单"_s, u"N_shd"_s, E::Single, u"TfrmCustomerOut"_s, {}, false, false},
        {u"N_ywgl"_s, u"送货单列表"_s, u"N_shdlb"_s, E::Single, u"Tfrm_shdlb"_s, {}, false, false},
        {u"N_ywgl"_s, u"回单扫描"_s, u"N_hdsm"_s, E::Single, u"Tfrm_hdsm"_s, {}, false, false},

        {u"N_bbgl"_s, u"送货明细表"_s, u"N_shmxb"_s, E::Single, u"Tfhmxform"_s, {}, false, false},
        {u"N_bbgl"_s, u"客户对帐单"_s, u"N_khdzd"_s, E::Single, u"Tfrmdzd"_s, {}, false, false},
        {u"N_bbgl"_s, u"客户对帐单2"_s, u"N_khdzd2"_s, E::Single, u"Tfrmyjd"_s, {}, true, false},
        {u"N_bbgl"_s, u"汇总表(按货品)"_s, u"N_hzb_cpmc"_s, E::Single, u"Tfrmhzbb_cpmc"_s, {}, true, false},
        {u"N_bbgl"_s, u"汇总表(按客户)"_s, u"N_hzb_khmc"_s, E::Single, u"Tfrmhzbb_khmc"_s, {}, true, false},
        {u"N_bbgl"_s, u"汇总表(按业务员)"_s, u"N_hzb_ywymc"_s, E::Single, u"Tfrmhzbb_ywymc"_s, {}, false, false},
        {u"N_bbgl"_s, u"汇总表(按送货车号)"_s, u"N_hzb_shchmc"_s, E::Single, u"Tfrmhzbb_shchmc"_s, {}, false, false},
        {u"N_bbgl"_s, u"年度汇总(按货品)"_s, u"N_ndhz_cpmc"_s, E::Single, u"Tfrmhzbb_ndtjcpmc"_s, {}, false, false},
        {u"N_bbgl"_s, u"年度汇总(按客户)"_s, u"N_ndhz_khmc"_s, E::Single, u"Tfrmhzbb_ndtjkhmc"_s, {}, false, false},
        {u"N_bbgl"_s, u"年度汇总(按业务员)"_s, u"N_ndhz_ywymc"_s, E::Single, u"Tfrmhzbb_ndtjywymc"_s, {}, false, false},

        {u"N_bz"_s, u"帮助主题"_s, u"N_bzzt"_s, E::Action, {}, &Tfrmmain::showHelp, false, false},
        {u"N_bz"_s, u"技术支持"_s, u"N_jszc"_s, E::Action, {}, &Tfrmmain::showAfterSales, false, false},
        {u"N_bz"_s, u"升级更新"_s, u"N_sjgx"_s, E::Action, {}, &Tfrmmain::upgrade, false, true},
        {u"N_bz"_s, u"关于本系统"_s, u"N_gybxt"_s, E::Single, u"TAboutBox"_s, {}, true, false},
    };
    return table;
}

const QList<Tfrmmain::NavCode> &Tfrmmain::codeTable()
{
    // Makes an action that opens one vendor link. The ShellSettings::Link values pass as int and
    // are cast back in openVendorLink.
    auto vendor = [](int link) { return [link](Tfrmmain &m) { m.openVendorLink(link); }; };
    // beforeNavigate takes the first code whose shd: form appears in the address. Codes with an
    // empty entry, here the 50xxx and 70xxx ones, run their action for every operator.
    static const QList<NavCode> table = {
        {u"10110"_s, u"送货单"_s, {}},
        {u"10120"_s, u"送货单列表"_s, {}},
        {u"10130"_s, u"回单扫描"_s, {}},
        {u"20110"_s, u"送货明细表"_s, {}},
        {u"20120"_s, u"客户对帐单"_s, {}},
        {u"20130"_s, u"客户对帐单2"_s, {}},
        {u"20140"_s, u"汇总表(按货品)"_s, {}},
        {u"20150"_s, u"汇总表(按客户)"_s, {}},
        {u"20160"_s, u"汇总表(按业务员)"_s, {}},
        {u"20170"_s, u"汇总表(按送货车号)"_s, {}},
        {u"20180"_s, u"年度汇总(按货品)"_s, {}},
        {u"20190"_s, u"年度汇总(按客户)"_s, {}},
        {u"20200"_s, u"年度汇总(按业务员)"_s, {}},
        {u"30110"_s, u"产品类别"_s, {}},
        {u"30120"_s, u"产品资料"_s, {}},
        {u"30130"_s, u"区域资料"_s, {}},
        {u"30140"_s, u"客户资料"_s, {}},
        {u"30150"_s, u"业务员资料"_s, {}},
        {u"30160"_s, u"计量单位"_s, {}},
        {u"30170"_s, u"企业信息"_s, {}},
        {u"30180"_s, u"客户报价"_s, {}},
        {u"30190"_s, u"送货车号"_s, {}},
        {u"30200"_s, u"物流公司"_s, {}},
        {u"30210"_s, u"付款方式"_s, {}},
        {u"40110"_s, u"系统参数设置"_s, {}},
        {u"40120"_s, u"操作员管理及授权"_s, {}},
        {u"40130"_s, u"修改操作员密码"_s, {}},
        {u"40140"_s, u"系统日志"_s, {}},
        {u"40150"_s, u"备份数据库"_s, {}},
        {u"40160"_s, u"恢复数据库"_s, {}},
        {u"40170"_s, u"数据库压缩与修复"_s, {}},
        {u"40180"_s, u"升级更新"_s, {}},
        {u"50110"_s, {}, vendor(ShellSettings::VideoTutorial)},
        {u"50120"_s, {}, vendor(ShellSettings::OnlineHelp)},
        {u"50130"_s, {}, &Tfrmmain::showAfterSales},
        {u"50140"_s, {}, vendor(ShellSettings::InstantMessage)},
        {u"50150"_s, {}, vendor(ShellSettings::Shop)},
        {u"70110"_s, {}, vendor(ShellSettings::HomePage)},
        {u"70120"_s, {}, vendor(ShellSettings::CompanyProfile)},
    };
    return table;
}

// The home is made absolute once, so later path joins do not depend on the current directory. The
// two callables are the only way this window opens outside programs or URLs, and follow, showHelp,
// openVendorLink and upgrade all go through them.
Tfrmmain::Tfrmmain(const QString &home, QWidget *parent)
    : QMainWindow(parent)
    , m_home(QDir(home).absolutePath())
    , m_windows(new WindowRegistry(this))
    , m_openExternal([](const QUrl &url) { return DesktopViewer::open(url); })
    , m_startDetached([](const QString &program, const QString &folder) {
        // Started with no arguments, in the given folder; upgrade passes the home as that folder.
        return QProcess::startDetached(program, {}, folder);
    })
{
    setObjectName(u"frmmain"_s);
    setWindowTitle(u"睿帆送货单管理系统(标准版 V2.1)"_s);
    // Stored with a trailing slash, so the session's program folder can be prefixed directly to
    // file names.
    Session::instance().programFolder = m_home + QLatin1Char('/');
    ShellSettings settings(m_home); // writes the defaults a new home lacks

    buildMenu();
    setCentralWidget(buildBrowserPanel());
    buildStatusBar();
    resize(1024, 700);
    // An application-wide filter sees lock-key releases in every window, not just this one. The
    // destructor removes it.
    qApp->installEventFilter(this);
}

Tfrmmain::~Tfrmmain()
{
    qApp->removeEventFilter(this);
}

void Tfrmmain::buildMenu()
{
    const struct
    {
        QString objectName;
        QString title;
    } menus[] = {{u"N_xtgl"_s, u"系统管理(&S)"_s},
                 {u"N_jcxx"_s, u"基础信息(&B)"_s},
                 {u"N_ywgl"_s, u"业务管理(&J)"_s},
                 {u"N_bbgl"_s, u"报表管理[R]"_s},
                 {u"N_bz"_s, u"帮助(&H)"_s}};
    // Top-level menus come in this fixed order. Each one takes its entries in entryTable order by
    // matching the menu's object name.
    for (const auto &m : menus) {
        QMenu *menu = menuBar()->addMenu(m.title);
        menu->setObjectName(m.objectName);
        m_menus.append(menu);
        for (const Entry &e : entryTable()) {
            if (e.menu != m.objectName)
                continue;
            QAction *a = menu->addAction(e.caption);
            a->setObjectName(e.objectName);
            a->setStatusTip(e.caption);
            a->setVisible(!e.startsHidden);
            const QString caption = e.caption;
            // Each action runs its entry by caption, so menu clicks and navigation codes take the
            // same path.
            connect(a, &QAction::triggered, this, [this, caption] { runEntry(caption); });
            // Caption to action. menuEntry reads this map, and an action's visibility stands for
            // the operator's right to it.
            m_entries.insert(e.caption, a);
            if (e.separatorAfter)
                menu->addSeparator();
        }
    }
}

QWidget *Tfrmmain::buildBrowserPanel()
{
    auto *panel = new QWidget(this);
    auto *bar = new QFrame(panel);
    bar->setObjectName(u"webBar"_s);
    bar->setFrameShape(QFrame::StyledPanel);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->setSpacing(4);

    // Creates an auto-raised tool button with a standard style icon and matching tip and status
    // text, and appends it to the bar in call order.
    auto button = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setStatusTip(tip);
        b->setToolTip(tip);
        barLayout->addWidget(b);
        return b;
    };
    auto *homeButton = button(u"BtnHome"_s, u"主界面"_s, QStyle::SP_DirHomeIcon, u"回到业务导航页面"_s);
    auto *helpButton = button(u"BtnHelp"_s, u"帮助"_s, QStyle::SP_DialogHelpButton, u"打开帮助文件"_s);
    auto *exitButton = button(u"BtnExit"_s, u"退出"_s, QStyle::SP_DialogCloseButton, u"退出系统"_s);
    barLayout->addSpacing(12);
    barLayout->addWidget(new QLabel(u"网址:"_s, bar));
    m_address = new QComboBox(bar);
    m_address->setObjectName(u"CB_URL"_s);
    m_address->setEditable(true);
    // A typed address joins the list; Enter then reports it as chosen, so one signal covers both.
    m_address->setInsertPolicy(QComboBox::InsertAtTop);
    m_address->setMinimumWidth(320);
    m_address->setStatusTip(u"输入网址后按回车或点“转到”"_s);
    for (const NamedAddress &n : kNamedAddresses)
        m_address->addItem(QString::fromUtf16(n.name));
    // Nothing is preselected, so the placeholder shows and the first named address is not chosen
    // by default.
    m_address->setCurrentIndex(-1);
    m_address->lineEdit()->setPlaceholderText(u"http://"_s);
    barLayout->addWidget(m_address, 1);
    auto *goButton = button(u"BtnGo"_s, u"转到"_s, QStyle::SP_ArrowForward, u"打开地址栏中的网址"_s);
    barLayout->addSpacing(12);
    auto *preButton = button(u"BtnPreSales"_s, u"售前咨询"_s, QStyle::SP_MessageBoxInformation, u"售前咨询"_s);
    auto *afterButton = button(u"BtnAfterSales"_s, u"售后支持"_s, QStyle::SP_MessageBoxQuestion, u"售后支持"_s);

    connect(homeButton, &QToolButton::clicked, this, &Tfrmmain::goHome);
    connect(helpButton, &QToolButton::clicked, this, &Tfrmmain::showHelp);
    connect(exitButton, &QToolButton::clicked, this, &Tfrmmain::exitButtonClick);
    connect(goButton, &QToolButton::clicked, this, &Tfrmmain::goToAddress);
    // activated fires both when a list item is picked and when Enter commits typed text, so
    // goToAddress reads the current text in both cases.
    connect(m_address, &QComboBox::activated, this, &Tfrmmain::goToAddress);
    connect(preButton, &QToolButton::clicked, this, &Tfrmmain::showPreSales);
    connect(afterButton, &QToolButton::clicked, this, &Tfrmmain::showAfterSales);

    m_browser = new QTextBrowser(panel);
    m_browser->setObjectName(u"WebBrowser"_s);
    m_browser->setOpenLinks(false); // every link comes to onAnchorClicked before anything opens
    m_browser->setFrameShape(QFrame::NoFrame);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &Tfrmmain::onAnchorClicked);
    connect(m_browser, &QTextBrowser::highlighted, this, [this](const QUrl &url) {
        // A function link says what it opens; an address says where it goes.
        const QString text = url.scheme() == u"shd"_s ? linkTextOf(m_browser, url) : url.toString();
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser, 1);
    return panel;
}

void Tfrmmain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    // Which database is open: with several workstations on a server, the first thing to check.
    m_database = new QLabel(bar);
    m_database->setObjectName(u"LB_DATABASE"_s);
    // With no current database the label stays blank. A server connection and a local file are
    // worded differently.
    if (const Database *db = Database::current())
        m_database->setText(db->isServer() ? tr("数据库: %1").arg(db->displayName()) : tr("数据库: 本机 %1").arg(db->displayName()));
    m_database->setFrameShape(QFrame::Panel);
    m_database->setFrameShadow(QFrame::Sunken);
    m_database->setContentsMargins(6, 0, 6, 0);
    bar->addPermanentWidget(m_database);
    // Who is signed in: on a shared workstation, whose name the next note will carry.
    m_operator = new QLabel(bar);
    m_operator->setObjectName(u"LB_OPERATOR"_s);
    m_operator->setFrameShape(QFrame::Panel);
    m_operator->setFrameShadow(QFrame::Sunken);
    m_operator->setContentsMargins(6, 0, 6, 0);
    bar->addPermanentWidget(m_operator);
    // Filled at once; signing in updates it again through showOperator.
    showOperator();
    m_clock = new QLabel(bar);
    m_clock->setObjectName(u"LB_CLOCK"_s);
    m_numLock = new QLabel(u"NUM"_s, bar);
    m_numLock->setObjectName(u"LB_NUMLOCK"_s);
    m_capsLock = new QLabel(u"CAPS"_s, bar);
    m_capsLock->setObjectName(u"LB_CAPSLOCK"_s);
    for (QLabel *l : {m_clock, m_numLock, m_capsLock}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(6, 0, 6, 0);
        bar->addPermanentWidget(l);
    }
    m_numLock->setMinimumWidth(48);
    m_capsLock->setMinimumWidth(48);
    // One-second ticks drive both the clock and the polling of the lock-key lights.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Tfrmmain::tick);
    m_timer->start(1000);
    // Called at once so the clock and lock labels are filled before the first timeout.
    tick();
}

void Tfrmmain::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Year-month-day with Chinese unit characters, then the weekday name from chineseWeekday, then
    // 24-hour time.
    m_clock->setText(now.toString(u"yyyy年MM月dd日 "_s) + chineseWeekday(now.date()) + now.toString(u" HH:mm:ss"_s));
    refreshLockKeys();
}

void Tfrmmain::refreshLockKeys()
{
    // An empty optional means the platform cannot report the light. The value tracked by
    // eventFilter is then kept instead of being overwritten.
    if (const std::optional<bool> num = LockKeyState::numLock())
        m_numOn = *num;
    if (const std::optional<bool> caps = LockKeyState::capsLock())
        m_capsOn = *caps;
    // Black marks a lock that is on and grey one that is off.
    const QString on = u"QLabel { color: black; }"_s;
    const QString off = u"QLabel { color: #a0a0a0; }"_s;
    m_numLock->setStyleSheet(m_numOn ? on : off);
    m_capsLock->setStyleSheet(m_capsOn ? on : off);
}

bool Tfrmmain::eventFilter(QObject *watched, QEvent *event)
{
    // Key releases are watched; presses are left alone.
    if (event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool num = ke->key() == Qt::Key_NumLock;
        const bool caps = ke->key() == Qt::Key_CapsLock;
        // The same key event passes every widget up the parent chain: act on it once.
        if ((num || caps) && !ke->isAutoRepeat() && ke->timestamp() != m_lastLockToggle) {
            // Recording the timestamp makes later deliveries of the same event to parent widgets
            // fail the test above.
            m_lastLockToggle = ke->timestamp();
            // Where the platform cannot tell the lights, follow the presses.
            if (num && !LockKeyState::numLock())
                m_numOn = !m_numOn;
            if (caps && !LockKeyState::capsLock())
                m_capsOn = !m_capsOn;
            refreshLockKeys();
        }
    }
    // The filter only watches; it never consumes an event.
    return QMainWindow::eventFilter(watched, event);
}

QAction *Tfrmmain::menuEntry(const QString &caption) const
{
    // Null for a caption no action was built for.
    return m_entries.value(caption);
}

// Both slots hang on signedIn, so the rights and the operator label update after either
// startSession or switchOperator. The caller owns the returned dialog.
TEnter_F *Tfrmmain::newSignInDialog()
{
    auto *dlg = new TEnter_F(this);
    connect(dlg, &TEnter_F::signedIn, this, &Tfrmmain::applyRights);
    connect(dlg, &TEnter_F::signedIn, this, &Tfrmmain::showOperator);
    return dlg;
}

void Tfrmmain::showOperator()
{
    const Session &s = Session::instance();
    const QString code = s.operatorCode.trimmed();
    // An empty operator code means nobody is signed in.
    m_operator->setText(code.isEmpty() ? tr("未登录") : tr("操作员: %1 (%2)").arg(s.operatorName.trimmed(), code));
}

bool Tfrmmain::startSession()
{
    std::unique_ptr<TEnter_F> dlg(newSignInDialog());
    // Both a rejected dialog and an accepted one without a sign-in return false without starting
    // the session. The unique_ptr deletes the dialog on either path.
    if (dlg->exec() != QDialog::Accepted || !dlg->isSignedIn())
        return false;
    beginSession();
    return true;
}

void Tfrmmain::beginSession()
{
    // Rights come first, so the after-start step below tests visibility against this operator's
    // rights. The non-leaving backup is the daily one.
    applyRights();
    showOperator();
    goHome();
    runAutoBackup(false);
    // 打开软件后: the delivery-note window, a new note in it, or the note list, where the
    // operator has the right to it.
    if (Database *db = Database::current()) {
        // OpenList opens the note list and Nothing opens nothing; any other setting opens the note
        // window, and NewNote also starts a new note there.
        const NoteOptions::AfterStart after = NoteOptions::read(*db).afterStart;
        const QString entry = after == NoteOptions::AfterStart::OpenList ? u"送货单列表"_s
                              : after == NoteOptions::AfterStart::Nothing ? QString()
                                                                          : u"送货单"_s;
        const QAction *a = entry.isEmpty() ? nullptr : menuEntry(entry);
        // A hidden action means no right, so the start-up window is skipped silently.
        if (a && a->isVisible()) {
            // Deferred to the event loop so the window opens after beginSession has returned to
            // its caller.
            QTimer::singleShot(0, this, [this, entry, after] {
                runEntry(entry);
                if (after != NoteOptions::AfterStart::NewNote)
                    return;
                // The editor just opened: its 新建 starts the note.
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    // Class names are compared by suffix, so a namespace prefix on the class name
                    // still matches. Only the first visible matching window is used.
                    if (!w->isVisible() || !QByteArray(w->metaObject()->className()).endsWith("TfrmCustomerOut"))
                        continue;
                    // The new-note action is triggered only if that window has one and it is
                    // enabled.
                    if (auto *acNew = w->findChild<QAction *>(u"acNew"_s); acNew && acNew->isEnabled())
                        acNew->trigger();
                    break;
                }
            });
        }
    }
}

void Tfrmmain::runAutoBackup(bool leaving)
{
    // Runs synchronously, with a wait cursor that is restored before any message box appears.
    AutoBackup autoBackup(m_home);
    statusBar()->showMessage(tr("正在自动备份数据库…"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AutoBackup::Outcome o = leaving ? autoBackup.runOnExit() : autoBackup.runDaily();
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
    // ran false means no backup was due or configured, and nothing is reported.
    if (!o.ran)
        return;
    if (!o.ok) {
        Prompter::error(tr("自动备份失败！\n%1\n\n请在“备份数据库”中检查自动备份的设置。").arg(o.error), this);
        return;
    }
    // A successful backup with error text reports that text as information. Otherwise only a daily
    // backup shows where it went, for ten seconds.
    if (!o.error.isEmpty())
        Prompter::inform(o.error, this);
    else if (!leaving)
        statusBar()->showMessage(tr("已自动备份到 %1").arg(QDir::toNativeSeparators(o.filePath)), 10000);
}

void Tfrmmain::switchOperator()
{
    // The windows of the operator leaving are closed first (asking about unsaved work): what
    // they show was opened under that operator's rights, and what they hold unsaved would be
    // saved under the next operator's name.
    if (!closeWorkingWindows())
        return;
    std::unique_ptr<TEnter_F> dlg(newSignInDialog());
    // The result is not checked. A successful sign-in updates rights and label through the
    // signedIn connections.
    dlg->exec();
}

void Tfrmmain::applyRights()
{
    OperatorService service;
    const QString code = Session::instance().operatorCode;
    // Every non-separator action, including entries that start hidden, is shown or hidden by the
    // operator's right to its caption.
    for (QMenu *menu : std::as_const(m_menus)) {
        const QList<QAction *> actions = menu->actions();
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            const bool granted = service.hasRight(code, a->text());
            // On the first lookup error the loop stops, and the actions not yet reached keep their
            // current visibility.
            if (service.lastError().isValid()) {
                Prompter::error(service.lastError().text(), this);
                return;
            }
            a->setVisible(granted);
        }
    }
}

void Tfrmmain::runEntry(const QString &caption)
{
    // A linear search by caption. An unknown caption does nothing, and so does a None entry such
    // as the database initialisation item.
    for (const Entry &e : entryTable()) {
        if (e.caption != caption)
            continue;
        switch (e.style) {
        case Entry::None:
            return;
        case Entry::Single:
            m_windows->openSingle(e.className);
            return;
        case Entry::Held:
            m_windows->showHeld(e.className, false);
            return;
        case Entry::HeldModal:
            m_windows->showHeld(e.className, true);
            return;
        case Entry::Action:
            e.action(*this);
            return;
        }
    }
}

// Returns true when the address held a navigation code, whether its entry ran or was refused for
// lack of right. false leaves the address to normal navigation. Example: "shd:20120" finds the
// statement entry and runs it if its action is visible.
bool Tfrmmain::beforeNavigate(const QString &address)
{
    for (const NavCode &c : codeTable()) {
        if (!address.contains(u"shd:"_s + c.code))
            continue;
        if (c.entry.isEmpty()) {
            c.action(*this);
        } else {
            const QAction *a = menuEntry(c.entry);
            if (a && a->isVisible())
                runEntry(c.entry);
            else
                Prompter::inform(kNoRight, this);
        }
        return true;
    }
    return false;
}

void Tfrmmain::onAnchorClicked(const QUrl &url)
{
    // The source is empty on pages set with setHtml, and then the href is used as given. Otherwise
    // it is resolved against the current page, which leaves absolute shd: URLs unchanged.
    const QUrl target = m_browser->source().isEmpty() ? url : m_browser->source().resolved(url);
    if (beforeNavigate(target.toString()))
        return;
    // A bare "#name" href only scrolls within the page. The original url is tested because the
    // resolved one carries the page's path.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        m_browser->scrollToAnchor(url.fragment());
        return;
    }
    follow(target);
}

void Tfrmmain::navigate(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || beforeNavigate(a))
        return;
    // Relative input is taken from the home's web folder, and input without a scheme is preferably
    // read as a local file.
    follow(QUrl::fromUserInput(a, QDir(m_home).filePath(u"web"_s), QUrl::AssumeLocalFile));
}

void Tfrmmain::follow(const QUrl &url)
{
    // Invalid URLs are dropped silently, and every other URL goes to the outside viewer.
    if (!url.isValid())
        return;
    if (!url.isLocalFile()) {
        m_openExternal(url);
        return;
    }
    const QString path = url.toLocalFile();
    // A missing local file replaces the page with a short error page. The path is HTML-escaped so
    // it shows as plain text.
    if (!QFileInfo(path).isFile()) {
        m_browser->setHtml(u"<h3>无法显示该网页</h3><p>找不到文件：%1</p>"_s.arg(
            QDir::toNativeSeparators(path).toHtmlEscaped()));
        return;
    }
    // The suffix is lowercased, so "HTM" and "htm" both display inside the browser.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"htm"_s || suffix == u"html"_s || suffix == u"txt"_s)
        m_browser->setSource(url);
    else
        m_openExternal(url); // pictures, documents: the desktop's own viewer
}

QString Tfrmmain::homePage() const
{
    return QDir(m_home).filePath(u"web/ywgl.htm"_s);
}

QString Tfrmmain::helpFile() const
{
    return QDir(m_home).filePath(u"帮助.htm"_s);
}

void Tfrmmain::goHome()
{
    // The home page is ywgl.htm in the home's web folder, shown through follow like any local
    // link.
    follow(QUrl::fromLocalFile(homePage()));
}

void Tfrmmain::goToAddress()
{
    // Text matching a named entry goes to that entry's address; any other text is navigated as
    // typed.
    const QString text = m_address->currentText().trimmed();
    for (const NamedAddress &n : kNamedAddresses) {
        if (text == QString::fromUtf16(n.name)) {
            const QString address = n.address ? QString::fromUtf16(n.address)
                                              : ShellSettings(m_home).link(ShellSettings::HomePage);
            navigate(address);
            return;
        }
    }
    navigate(text);
}

void Tfrmmain::showHelp()
{
    const QString file = helpFile();
    // A missing help file only gets a notice.
    if (!QFileInfo(file).isFile()) {
        Prompter::instance().ask(this, u"找不到帮助文件,请到网站下载!"_s, u"注意"_s, Prompter::Information, Prompter::Ok,
                                 Prompter::Ok);
        return;
    }
    // The desktop viewer is tried first. The built-in HelpWindow is created only when it fails,
    // and then it is reused.
    if (m_openExternal(QUrl::fromLocalFile(file)))
        return;
    // The desktop has no viewer for it: the program shows it itself.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->showFile(file);
}

void Tfrmmain::upgrade()
{
    // Without an upgrade program there is nothing to update: say so and keep working.
    const QString program = ShellSettings(m_home).upgradeProgram();
    if (program.isEmpty()) {
        Prompter::inform(tr("没有设置升级程序，无法自动更新。\n请在 %1 的 [upgrade] Program= 中填写升级程序。")
                             .arg(QDir::toNativeSeparators(QDir(m_home).filePath(u"shd.ini"_s))),
                         this);
        return;
    }
    // Checked before any window closes, so a missing program leaves the session untouched.
    if (!QFileInfo(program).isFile()) {
        Prompter::inform(tr("找不到升级程序 %1，无法自动更新。").arg(QDir::toNativeSeparators(program)), this);
        return;
    }
    if (!closeWorkingWindows())
        return;
    // In order: close windows, take the exit backup, show the restart notice, then launch. If the
    // launch fails, the windows stay closed but the program keeps running.
    runAutoBackup(true);
    Prompter::instance().ask(this, u"系统自动更新完成后，请重新进入软件!"_s, u"注意"_s, Prompter::Information,
                             Prompter::Ok, Prompter::Ok);
    if (!m_startDetached(program, m_home)) {
        Prompter::error(tr("无法启动升级程序 %1").arg(QDir::toNativeSeparators(program)), this);
        return;
    }
    // The program ends only after the upgrade program has started.
    ProgramEnd::request();
}

bool Tfrmmain::closeWorkingWindows()
{
    // Each window is closed as its own close box would: one with unsaved work asks about it,
    // and a Cancel there keeps the program (and that window) as they are.
    QList<QPointer<QWidget>> open;
    // The visible windows are listed before any closes, because closing one can close or delete
    // others it owns. QPointer turns null for deleted ones, and the visibility test skips closed
    // ones.
    const QList<QWidget *> all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        const Qt::WindowType type = w->windowType();
        // Only real windows and dialogs are closed; tool windows, popups and this main window are
        // left alone.
        if (w != this && w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            open.append(w);
    }
    for (const QPointer<QWidget> &w : std::as_const(open)) {
        if (!w || !w->isVisible()) // closed with a window that owned it
            continue;
        // The first window that refuses is brought forward and stops the loop. Windows closed
        // before it stay closed.
        if (!w->close()) {
            w->raise();
            w->activateWindow();
            return false;
        }
    }
    return true;
}

void Tfrmmain::showSupport(int kind)
{
    // showHeld returns the held window; a null result or a widget of another type leaves the kind
    // unset.
    auto *w = qobject_cast<TfrmSupport *>(m_windows->showHeld(u"TfrmSupport"_s, false));
    if (w)
        w->setKind(TfrmSupport::Kind(kind));
}

void Tfrmmain::showPreSales()
{
    showSupport(TfrmSupport::PreSales);
}

void Tfrmmain::showAfterSales()
{
    showSupport(TfrmSupport::AfterSales);
}

void Tfrmmain::openVendorLink(int link)
{
    // The link is read anew from shd.ini each time. An empty or unparsable value gives an invalid
    // URL, and nothing opens.
    const QUrl url = QUrl::fromUserInput(ShellSettings(m_home).link(ShellSettings::Link(link)));
    if (url.isValid())
        m_openExternal(url);
}

void Tfrmmain::restoreDatabase()
{
    // The restore window opens only after the overwrite warning is confirmed.
    if (Prompter::confirm(u"恢复数据库后，将会覆盖当前数据库的数据,是否继续?(该操作无法还原,请慎重操作！！！)"_s, this))
        m_windows->showHeld(u"TForm_DataBak2"_s, false);
}

void Tfrmmain::compactDatabase()
{
    if (!Prompter::confirm(u"压缩数据前将先进行数据备份，修复过程可能会丢失数据,是否继续?(该操作无法还原,请慎重操作！！！)"_s,
                           this))
        return;
    // Backups go to DataBackup under the home. The result is either ok, or cancelled with the
    // database unchanged, or an error, which names a backup file when one was made before the
    // failure.
    const DatabaseMaintenance::Result r = CompactProgress::run(this, QDir(m_home).filePath(u"DataBackup"_s));
    if (r.ok) {
        Prompter::inform(u"修复完成!"_s, this);
        return;
    }
    if (r.cancelled) {
        Prompter::inform(u"压缩与修复已取消，数据库没有改变。"_s, this);
        return;
    }
    QString text = u"压缩与修复没有完成: "_s + r.error;
    if (!r.backupFile.isEmpty())
        text += u"\n"_s + u"操作前的备份: "_s + QDir::toNativeSeparators(r.backupFile);
    Prompter::error(text, this);
}

void Tfrmmain::updateDatabase()
{
    // Always the same message; no update check is made.
    Prompter::inform(u"你现在使用的为当前最新版本，无数据包更新!"_s, this);
}

bool Tfrmmain::writeExitRow()
{
    OperatorService service;
    // The exit row goes to the operator log. On failure a notice is shown and false returned, and
    // both callers go on ending the program either way.
    if (service.writeLog(OperatorService::LogEvent::Exit))
        return true;
    Prompter::instance().ask(this, u"您没有正常退出系统，下次注意！"_s, u"提示"_s, Prompter::Information, Prompter::Ok,
                             Prompter::Ok);
    return false;
}

void Tfrmmain::closeEvent(QCloseEvent *event)
{
    // Either a Cancel here or a window refusing to close ignores the event, and the main window
    // stays open.
    if (Prompter::instance().ask(this, u"您确定要退出当前系统吗？"_s, u"询问"_s, Prompter::Question,
                                 Prompter::Ok | Prompter::Cancel, Prompter::Ok)
            != Prompter::Ok
        || !closeWorkingWindows()) {
        event->ignore();
        return;
    }
    // The exit backup and the log row come before the event is accepted and the program's end is
    // requested.
    runAutoBackup(true);
    writeExitRow();
    event->accept();
    ProgramEnd::request();
}

void Tfrmmain::exitButtonClick()
{
    // The answer only decides whether the exit row is written.
    const bool confirmed = Prompter::instance().ask(this, u"您确定要退出当前系统吗？"_s, u"询问"_s, Prompter::Question,
                                                    Prompter::Ok | Prompter::Cancel, Prompter::Ok)
                           == Prompter::Ok;
    // Whatever the answer, the program ends, but never over a window's unsaved work.
    if (!closeWorkingWindows())
        return;
    runAutoBackup(true);
    if (confirmed)
        writeExitRow();
    ProgramEnd::request();
}

} // namespace shd
