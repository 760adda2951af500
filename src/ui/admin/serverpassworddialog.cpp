/*
 * Builds the password prompt: a line naming the server, an optional red line saying why it is
 * asked again, a masked password box and a 记住 box. 确定 and 取消 end the dialog through accept and
 * reject. The caller reads password() and remember() afterwards; nothing here stores the password.
 */
#include "serverpassworddialog.h"

#include "data/pgpass.h"
#include "forms/dialogflags.h"
#include "forms/plainbutton.h"
#include "passwordedit.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

ServerPasswordDialog::ServerPasswordDialog(const QString &server, const QString &problem, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(u"ServerPassword"_s);
    setWindowTitle(tr("数据库服务器密码"));
    auto *text = new QLabel(tr("数据库服务器 %1 需要密码。").arg(server), this);
    text->setWordWrap(true);
    auto *why = new QLabel(problem, this);
    why->setObjectName(u"LB_PROBLEM"_s);
    why->setWordWrap(true);
    why->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    // Hidden on the first request, when no problem text is given.
    why->setVisible(!problem.isEmpty());
    m_password = new PasswordEdit(this);
    m_password->setObjectName(u"EDT_PWD"_s);
    m_remember = new QCheckBox(u"记住"_s, this);
    m_remember->setObjectName(u"CHK_REMEMBER"_s);
    // The tooltip shows the path PgPass reports, with the platform's separators.
    m_remember->setToolTip(tr("保存在 %1 (只有您自己可以读取)").arg(QDir::toNativeSeparators(PgPass::path())));
    auto *form = new QFormLayout;
    form->addRow(u"密码："_s, m_password);
    form->addRow(QString(), m_remember);
    auto *ok = plainButton(u"BtnOK"_s, u"确定"_s, this);
    auto *cancel = plainButton(u"BtnCancel"_s, u"取消"_s, this);
    // As the default button, 确定 is triggered by Enter in the password box.
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(why);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus is set before the dialog is shown, so typing starts in the password box.
    m_password->setFocus();
}

QString ServerPasswordDialog::password() const
{
    return m_password->text();
}

bool ServerPasswordDialog::remember() const
{
    return m_remember->isChecked();
}

} // namespace shd
