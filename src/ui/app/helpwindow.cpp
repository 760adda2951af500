/*
 * The browser opens no links by itself, so every click goes through follow(). follow() decides
 * whether a page stays in this window or is passed to the desktop.
 */
#include "helpwindow.h"

#include "desktopviewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(u"HelpWindow"_s);
    setWindowTitle(u"帮助"_s);
    m_browser->setObjectName(u"HelpBrowser"_s);
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(800, 600);
}

void HelpWindow::showFile(const QString &file)
{
    m_browser->setSource(QUrl::fromLocalFile(file));
    show();
    raise();
    activateWindow();
}

void HelpWindow::follow(const QUrl &url)
{
    // Relative links are resolved against the page being shown.
    const QUrl target = m_browser->source().resolved(url);
    // For an address that is not a local file, toLocalFile gives an empty path, so the suffix is
    // empty.
    const QString suffix = QFileInfo(target.toLocalFile()).suffix().toLower();
    // Only local htm, html and txt files stay here; other files and web addresses go to
    // DesktopViewer, and its false result is ignored.
    if (target.isLocalFile() && (suffix == u"htm"_s || suffix == u"html"_s || suffix == u"txt"_s))
        m_browser->setSource(target);
    else
        DesktopViewer::open(target);
}

} // namespace shd
