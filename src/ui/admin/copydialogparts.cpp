/*
 * Builds the shared widgets into the given dialog, all parented to it, and returns non-owning
 * pointers so each window connects its own slots. The dialog gets its vertical box layout here, so
 * callers can add more widgets to it afterwards.
 */
#include "copydialogparts.h"

#include "forms/plainbutton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

CopyDialogParts CopyDialogParts::build(QDialog *dialog, const QString &prompt, const QString &startCaption)
{
    CopyDialogParts p;
    auto *label = new QLabel(prompt, dialog);
    p.path = new QLineEdit(dialog);
    p.path->setObjectName(u"Edit1"_s);
    p.path->setMinimumWidth(360);
    p.choose = plainButton(u"BtnChoose"_s, u"选择"_s, dialog);
    p.progress = new QProgressBar(dialog);
    p.progress->setObjectName(u"ProgressBar1"_s);
    p.progress->setRange(0, 100);
    p.progress->setValue(0);
    // Hidden until a copy starts; the 0 to 100 range matches the percentage the callers set.
    p.progress->setVisible(false);
    p.start = plainButton(u"BtnStart"_s, startCaption, dialog);
    p.cancel = plainButton(u"BtnCancel"_s, u"取消"_s, dialog);

    auto *row = new QHBoxLayout;
    row->addWidget(p.path, 1);
    row->addWidget(p.choose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.start);
    buttons->addWidget(p.cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(p.progress);
    layout->addLayout(buttons);
    // The dialog's size follows its contents and cannot be resized, even after widgets are added
    // later.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return p;
}

} // namespace shd
