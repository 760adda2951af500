#pragma once

#include <QWidget>

class QTextBrowser;
class QUrl;

namespace shd {

/// The help file in a window of the program's own, for a desktop without a viewer for it.
/// Links within the help are followed here; web addresses go to the desktop's browser.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showFile(const QString &file);
    QTextBrowser *browser() const { return m_browser; }

private:
    void follow(const QUrl &url);

    QTextBrowser *m_browser;
};

} // namespace shd
