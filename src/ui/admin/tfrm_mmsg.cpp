/*
 * A fixed-size dialog in which the current operator changes their own password, with three
 * password fields and a label showing the operator's name. On each show the name is read again
 * from the Session and focus goes to the old-password field; OperatorService::changePassword does
 * the checking and storing, and the dialog only reports its outcome.
 */
#include "tfrm_mmsg.h"

#include "admin/operatorservice.h"
#include "data/session.h"
#include "forms/dialogflags.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "passwordedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tfrm_mmsg::Tfrm_mmsg(QWidget *parent)
    : QDialog(parent, kCloseOnlyDialogFlags)
{
    setObjectName(u"frm_mmsg"_s);
    setWindowTitle(u"密码修改"_s);

    m_old = new PasswordEdit(this);
    m_old->setObjectName(u"EDT_OLD"_s);
    m_new = new PasswordEdit(this);
    m_new->setObjectName(u"EDT_NEW"_s);
    m_confirm = new PasswordEdit(this);
    m_confirm->setObjectName(u"EDT_CONFIRM"_s);
    m_operator = new QLabel(this);
    m_operator->setObjectName(u"LB_OPERATOR"_s);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(u"原密码:"_s, m_old);
    form->addRow(u"新密码:"_s, m_new);
    form->addRow(u"确认新密码:"_s, m_confirm);
    form->addRow(u"当前操作员:"_s, m_operator);

    auto *change = plainButton(u"BtnChange"_s, u"修改"_s, this);
    auto *leave = plainButton(u"BtnLeave"_s, u"离开"_s, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(leave);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized; the
    // 200-pixel minimum on the first field widens the whole field column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_old->setMinimumWidth(200);

    connect(change, &QPushButton::clicked, this, &Tfrm_mmsg::BtnChangeClick);
    connect(leave, &QPushButton::clicked, this, &Tfrm_mmsg::BtnLeaveClick);
}

void Tfrm_mmsg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read on every show because the same window is reused and the operator may have changed
    // since.
    m_operator->setText(Session::instance().operatorName.trimmed());
    m_old->setFocus();
}

void Tfrm_mmsg::BtnChangeClick()
{
    OperatorService service;
    // The three texts go in untrimmed; each outcome shows one message and the fields keep their
    // contents, success included.
    switch (service.changePassword(m_old->text(), m_new->text(), m_confirm->text())) {
    case OperatorService::PasswordChange::Mismatch:
        Prompter::inform(u"新密码两次不一致!"_s, this);
        return;
    case OperatorService::PasswordChange::WrongOldPassword:
        Prompter::inform(u"原密码不对!"_s, this);
        return;
    case OperatorService::PasswordChange::DatabaseError:
        // For a database failure the service's own error text is shown.
        Prompter::error(service.lastError().text(), this);
        return;
    case OperatorService::PasswordChange::Changed:
        Prompter::inform(u"新密码修改成功!"_s, this);
        return;
    }
}

void Tfrm_mmsg::BtnLeaveClick()
{
    close();
}

} // namespace shd
