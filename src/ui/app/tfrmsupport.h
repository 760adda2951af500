#pragma once

#include <QDialog>

class QLineEdit;
class QTextBrowser;

namespace shd {

/// The support window (售前咨询, 售后支持, 技术支持): how to reach the vendor, and its support
/// page, which opens in the desktop's browser.
class TfrmSupport : public QDialog
{
    Q_OBJECT
public:
    enum Kind { PreSales, AfterSales };

    explicit TfrmSupport(QWidget *parent = nullptr);

    /// Shows the page of the given kind; the addresses come from the home's shd.ini.
    void setKind(Kind kind);
    QString address() const;

private:
    void openAddress();
    QTextBrowser *m_page;
    QLineEdit *m_address;
};

} // namespace shd
