/*
 * Implements the sign-in dialog. The code box looks up the operator's name through
 * OperatorService, and 确定 or Enter in the password box calls signIn. Success sets m_signedIn,
 * emits signedIn and accepts. 取消 and Escape (through reject) request the program's end and close
 * with Rejected. closeEvent refuses the close box unless m_signedIn is set. Each handler makes its
 * own OperatorService, so no state is kept between calls except m_signedIn.
 */
#include "tenter_f.h"

#include "admin/operatorservice.h"
#include "app/programend.h"
#include "forms/dialogflags.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "passwordedit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TEnter_F::TEnter_F(QWidget *parent)
    : QDialog(parent, kCloseOnlyDialogFlags)
{
    setObjectName(u"Enter_F"_s);
    setWindowTitle(u"睿帆送货单软件[用户登录]"_s);
    // Modal, so the rest of the program waits for the sign-in.
    setModal(true);

    auto *banner = new QLabel(u"睿帆送货单管理软件"_s, this);
    banner->setObjectName(u"LB_TITLE"_s);
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(54);
    // Colours and font set directly: a style sheet would bring the style-sheet machinery into
    // the program's first window.
    QPalette bannerColours = banner->palette();
    bannerColours.setColor(QPalette::Window, QColor(0x2f, 0x6f, 0xa8));
    bannerColours.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(bannerColours);
    banner->setAutoFillBackground(true);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(18);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);

    // Opens with code 001 and the name admin; showEvent looks the name up again in the database.
    m_code = new QLineEdit(u"001"_s, this);
    m_code->setObjectName(u"EDT_USER"_s);
    m_name = new QLabel(u"admin"_s, this);
    m_name->setObjectName(u"LB_NAME"_s);
    m_name->setMinimumWidth(110);
    m_name->setFrameShape(QFrame::StyledPanel);
    m_name->setFrameShadow(QFrame::Sunken);
    m_password = new PasswordEdit(this);
    m_password->setObjectName(u"EDT_PWD"_s);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(new QLabel(u"帐户："_s, this), 0, 0, Qt::AlignRight);
    fields->addWidget(m_code, 0, 1);
    fields->addWidget(m_name, 0, 2);
    fields->addWidget(new QLabel(u"密码："_s, this), 1, 0, Qt::AlignRight);
    // The password box spans both the code column and the name column.
    fields->addWidget(m_password, 1, 1, 1, 2);

    auto *info = new QLabel(u"请输入操作员及密码进入系统. 初始密码为空.\n"
                            "如何问题请联系我们或访问我们的网站.\n"
                            "下载后首次使用，直接按确定进入系统。"_s,
                            this);
    info->setObjectName(u"LB_INFO"_s);
    QPalette infoColours = info->palette();
    infoColours.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    info->setPalette(infoColours);

    // Enter belongs to the fields (look up the code, or sign in from the password), never to a
    // default button.
    m_ok = plainButton(u"BtnOK"_s, u"确定"_s, this);
    m_cancel = plainButton(u"BtnCancel"_s, u"取消"_s, this);
    for (QPushButton *b : {m_ok, m_cancel})
        b->setMinimumWidth(80);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    body->addLayout(fields);
    body->addWidget(info);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter checks the code and reports problems. editingFinished, connected below, also fires on
    // Enter, so both handlers run then.
    connect(m_code, &QLineEdit::returnPressed, this, &TEnter_F::EDT_USERReturn);
    // The name beside the box always belongs to the code in it: cleared while the code is typed,
    // looked up again when the box is left.
    connect(m_code, &QLineEdit::textEdited, m_name, &QLabel::clear);
    connect(m_code, &QLineEdit::editingFinished, this, &TEnter_F::showNameOfCode);
    connect(m_password, &QLineEdit::returnPressed, this, &TEnter_F::acOkExecute);
    connect(m_ok, &QPushButton::clicked, this, &TEnter_F::acOkExecute);
    connect(m_cancel, &QPushButton::clicked, this, &TEnter_F::acCancelExecute);
    // Tab moves from the code to the password, then to 确定 and 取消; the name label takes no focus.
    setTabOrder(m_code, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
}

void TEnter_F::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the primary screen's available area after the show, when the frame size is known.
    // Without a primary screen the position is left to the window system.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_code->setFocus();
    m_code->selectAll();
    // Refreshes the name for the preset or kept code each time the dialog appears.
    showNameOfCode();
}

void TEnter_F::showNameOfCode()
{
    // Quietly: an unknown code is told on Enter or on 确定, not on every move of the focus.
    OperatorService service;
    const std::optional<OperatorInfo> op = service.findByCode(m_code->text());
    // With no match the label is left empty.
    m_name->setText(op ? op->name.trimmed() : QString());
}

void TEnter_F::EDT_USERReturn()
{
    OperatorService service;
    const std::optional<OperatorInfo> op = service.findByCode(m_code->text());
    // A lookup error is reported first, before an empty result can be taken for an unknown code.
    if (service.lastError().isValid()) {
        Prompter::error(service.lastError().text(), this);
        return;
    }
    if (!op) {
        Prompter::inform(u"用户代码错误!"_s, this);
        // The wrong code is cleared, and focus stays in the code box for another try.
        m_code->clear();
        m_code->setFocus();
        return;
    }
    m_name->setText(op->name);
    m_password->setFocus();
}

void TEnter_F::acOkExecute()
{
    OperatorService service;
    // Uses the code and password as typed. Each SignInResult has its case, and only SignedIn goes
    // on to the lines below.
    switch (service.signIn(m_code->text(), m_password->text())) {
    case OperatorService::SignInResult::WrongPassword:
        Prompter::instance().ask(this, u"密码错误！"_s, u"信息窗口"_s, Prompter::Information, Prompter::Ok,
                                 Prompter::Ok);
        return;
    case OperatorService::SignInResult::DatabaseError:
        Prompter::error(service.lastError().text(), this);
        return;
    case OperatorService::SignInResult::SignedIn:
        break;
    }
    // Set before the signal, so handlers reading isSignedIn and the later closeEvent see a
    // signed-in dialog.
    m_signedIn = true;
    Q_EMIT signedIn();
    accept();
}

void TEnter_F::acCancelExecute()
{
    ProgramEnd::request();
    // Calls QDialog::done directly, which avoids the overridden reject that would call back here.
    QDialog::done(QDialog::Rejected);
}

void TEnter_F::reject()
{
    // Escape takes the same path as 取消.
    acCancelExecute();
}

void TEnter_F::closeEvent(QCloseEvent *event)
{
    // Only a sign-in or "取消" leaves this dialog.
    if (m_signedIn)
        event->accept();
    else
        event->ignore();
}

} // namespace shd
