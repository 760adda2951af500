#pragma once

#include "helpwindow.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTextBrowser;
class QTimer;

namespace shd {

class TEnter_F;
class WindowRegistry;

/// The main window: the main menu with the operator's rights applied, the browser panel with
/// the navigation page whose "shd:" links run the system's functions, and the status bar.
class Tfrmmain : public QMainWindow
{
    Q_OBJECT
public:
    /// home is the folder holding the database, web/ and the help file.
    explicit Tfrmmain(const QString &home, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    /// The show step: the modal sign-in, then beginSession(). Returns false when the sign-in
    /// was cancelled (the program is ending).
    bool startSession();
    /// What follows a sign-in at start: the rights and the operator shown, the navigation page,
    /// the daily backup and the window chosen to open after start. The program signs in before
    /// this window is built, so the sign-in dialog shows at once.
    void beginSession();
    /// A sign-in dialog wired to apply the rights when it succeeds (owned by this window).
    TEnter_F *newSignInDialog();

    /// Shows or hides each menu entry after the current operator's rights.
    void applyRights();
    /// The entry with this caption, or null.
    QAction *menuEntry(const QString &caption) const;
    /// Runs the function of a menu entry as choosing it does (no rights check: a hidden entry
    /// cannot be chosen).
    void runEntry(const QString &caption);

    /// Looks for a "shd:" code in the address: on a hit runs its function (or refuses it without
    /// the right) and answers true, meaning the address must not be followed.
    bool beforeNavigate(const QString &address);
    /// Goes to an address as the browser panel does: codes first, then local files in the panel
    /// and web addresses in the desktop's browser.
    void navigate(const QString &address);
    void goHome();

    /// Writes the exit row; a failure shows "您没有正常退出系统，下次注意！". False on failure.
    bool writeExitRow();

    QTextBrowser *browser() const { return m_browser; }
    QComboBox *addressBox() const { return m_address; }
    WindowRegistry *windows() const { return m_windows; }
    QString home() const { return m_home; }
    QString homePage() const;
    QString helpFile() const;

    /// The help file's own window, once the desktop had no viewer for it.
    HelpWindow *helpWindow() const { return m_help; }

    /// How addresses outside the panel are opened (the desktop's browser or viewer by default);
    /// false when nothing could open them.
    void setExternalOpener(std::function<bool(const QUrl &)> opener) { m_openExternal = std::move(opener); }
    /// How the upgrade program is started (program, working folder); false when it could not be.
    void setProgramStarter(std::function<bool(const QString &, const QString &)> starter)
    {
        m_startDetached = std::move(starter);
    }

    /// Closes every working window as its close box would, so each one with unsaved work asks
    /// about it first. False (and the program stays as it is) when one of them stays open.
    /// Every way out of the program, and the operator switch, go through here first.
    bool closeWorkingWindows();
    /// The automatic backup that is due: the daily one after a sign-in, or the one on leaving.
    /// A failure is told; the program goes on (or ends) either way.
    void runAutoBackup(bool leaving);

public Q_SLOTS:
    void switchOperator();   ///< 更换操作员
    void showHelp();         ///< 帮助主题 and the bar's "帮助"
    void upgrade();          ///< 升级更新
    void exitButtonClick();  ///< the bar's "退出"
    void goToAddress();      ///< "转到", Enter or a choice in the address box
    void showPreSales();
    void showAfterSales();
    /// The status bar's pane of who is signed in.
    void showOperator();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry;
    struct NavCode;
    static const QList<Entry> &entryTable();
    static const QList<NavCode> &codeTable();
    void buildMenu();
    QWidget *buildBrowserPanel();
    void buildStatusBar();
    void follow(const QUrl &url);
    void onAnchorClicked(const QUrl &url);
    void showSupport(int kind);
    void openVendorLink(int link);
    void restoreDatabase();
    void compactDatabase();
    void updateDatabase();
    void tick();
    void refreshLockKeys();

    QString m_home;
    WindowRegistry *m_windows;
    QTextBrowser *m_browser = nullptr;
    QComboBox *m_address = nullptr;
    QLabel *m_database = nullptr;
    QLabel *m_operator = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_numLock = nullptr;
    QLabel *m_capsLock = nullptr;
    QTimer *m_timer = nullptr;
    bool m_numOn = false;
    bool m_capsOn = false;
    ulong m_lastLockToggle = 0;
    QHash<QString, QAction *> m_entries;
    QList<QMenu *> m_menus;
    std::function<bool(const QUrl &)> m_openExternal;
    std::function<bool(const QString &, const QString &)> m_startDetached;
    QPointer<HelpWindow> m_help;
};

} // namespace shd
