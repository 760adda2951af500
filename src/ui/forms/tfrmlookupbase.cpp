/*
 * Builds the fixed-size modal frame of the condition dialogs: a styled Panel1 that takes the spare
 * height above one row of buttons, with Clear held at the left by a stretch and OK and Cancel at
 * the right. Of the three buttons only Cancel is wired here, to reject, and FormClose turns every
 * close into a hide.
 */
#include "tfrmlookupbase.h"

#include "formparts.h"
#include "plainbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupBase::TfrmLookupBase(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(u"所有查询条件窗体的基类"_s);
    makeModalDialog();
    setFixedSize(367, 307);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFrameShape(QFrame::StyledPanel);

    auto icon = [this](QStyle::StandardPixmap pixmap) { return FormParts::standardIcon(style(), pixmap); };
    bitbtnClear = plainButton(u"bitbtnClear"_s, u"清除"_s, this, icon(QStyle::SP_DialogResetButton));
    bitbtnOk = plainButton(u"bitbtnOk"_s, u"确定"_s, this, icon(QStyle::SP_DialogOkButton));
    bitbtnClose = plainButton(u"bitbtnClose"_s, u"取消"_s, this, icon(QStyle::SP_DialogCancelButton));
    bitbtnOk->setDefault(true);
    setCancelButton(bitbtnClose);
    // A cancel-kind button: it closes a modal dialog with the Cancel result by itself.
    connect(bitbtnClose, &QPushButton::clicked, this, &TfrmLookupBase::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bitbtnClear);
    buttons->addStretch(1);
    buttons->addWidget(bitbtnOk);
    buttons->addWidget(bitbtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // Stretch factor 1 gives Panel1 all the height that the button row leaves over.
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
}

void TfrmLookupBase::FormClose(CloseAction &action)
{
    // Whatever action the caller proposed, the close becomes a hide, so the object outlives the
    // dialog closing.
    action = caHide;
}

} // namespace shd
