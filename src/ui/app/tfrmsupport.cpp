/*
 * Builds the support dialog: a read-only page with the vendor's phone, mail and web address, and a
 * bar below that shows the address with buttons to open it or close the dialog. The constructor
 * lays out the widgets and ends with setKind(AfterSales), so a new dialog shows the after-sales
 * page until setKind(PreSales) is called. Each setKind call reads the contact details again from
 * ShellSettings on the session's program folder. Links clicked in the page and the open button
 * both go to the desktop's handler, never to the page itself.
 */
#include "tfrmsupport.h"

#include "data/session.h"
#include "forms/plainbutton.h"
#include "shellsettings.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmSupport::TfrmSupport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmSupport"_s);
    resize(560, 380);

    m_page = new QTextBrowser(this);
    // Links are not followed inside the page; the anchorClicked handler passes each one, the
    // mailto link included, to the desktop.
    m_page->setOpenLinks(false);
    connect(m_page, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });

    m_address = new QLineEdit(this);
    m_address->setReadOnly(true);
    auto *open = plainButton({}, u"在浏览器中打开"_s, this);
    auto *close = plainButton({}, u"关闭"_s, this);
    connect(open, &QPushButton::clicked, this, &TfrmSupport::openAddress);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"网址:"_s, this));
    bar->addWidget(m_address, 1);
    bar->addWidget(open);
    bar->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page, 1);
    layout->addLayout(bar);
    // Filling the page here means the address box and page have content before the caller shows
    // the dialog.
    setKind(AfterSales);
}

void TfrmSupport::setKind(Kind kind)
{
    const ShellSettings settings(Session::instance().programFolder);
    const bool pre = kind == PreSales;
    setWindowTitle(pre ? u"售前咨询"_s : u"售后支持"_s);
    const QString url = settings.link(pre ? ShellSettings::PreSales : ShellSettings::AfterSales);
    m_address->setText(url);
    const QString intro = pre ? u"想了解睿帆送货单管理软件的功能、版本和价格，或者需要一份演示？欢迎与我们联系。"_s
                              : u"使用中遇到问题？请先查看“帮助主题”，仍未解决时请与我们的售后工程师联系，"
                                "并说明您的版本号（标准版 V2.1）和出现问题时的操作步骤。"_s;
    // The heading is the window title, so setWindowTitle must run before this line. Phone, mail
    // and address are HTML-escaped; the intro text goes in as it is.
    m_page->setHtml(u"<h2 style=\"color:#2f6fa8\">%1</h2><p>%2</p>"
                    "<table cellpadding=\"4\">"
                    "<tr><td><b>电话：</b></td><td>%3</td></tr>"
                    "<tr><td><b>邮箱：</b></td><td><a href=\"mailto:%4\">%4</a></td></tr>"
                    "<tr><td><b>网页：</b></td><td><a href=\"%5\">%5</a></td></tr>"
                    "</table>"_s.arg(windowTitle(), intro, settings.supportPhone().toHtmlEscaped(),
                                     settings.supportEmail().toHtmlEscaped(), url.toHtmlEscaped()));
}

QString TfrmSupport::address() const
{
    return m_address->text();
}

void TfrmSupport::openAddress()
{
    // fromUserInput turns a bare host name without a scheme into a full address; when the result
    // is not valid (an empty box, for one), nothing opens.
    const QUrl url = QUrl::fromUserInput(m_address->text());
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace shd
