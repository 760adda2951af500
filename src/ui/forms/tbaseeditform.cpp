/*
 * Builds a fixed-size dialog laid out top to bottom: a sunken panel holding the title label, a
 * group box that takes all spare height for a descendant's edit boxes, and a right-aligned row of
 * two flat buttons. Only SpeedButton2 is connected here, and it closes the dialog. keyPressEvent
 * swallows Esc, so QDialog never rejects on it.
 */
#include "tbaseeditform.h"

#include "formparts.h"
#include "dialogflags.h"
#include "tfrmbase.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tbaseeditform::Tbaseeditform(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"baseeditform"_s);
    setFont(TfrmBase::formFont());
    setWindowFlags(kFixedDialogFlags);
    // The size is fixed, so the layouts below only place the widgets and the user cannot resize
    // the dialog.
    setFixedSize(681, 444);

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(u"RzPanel1"_s);
    RzPanel1->setFrameShape(QFrame::Panel);
    RzPanel1->setFrameShadow(QFrame::Sunken);
    lblTitle = new QLabel(RzPanel1);
    auto *pl = new QHBoxLayout(RzPanel1);
    pl->setContentsMargins(8, 4, 8, 4);
    pl->addWidget(lblTitle);

    RzGroupBox1 = new QGroupBox(this);
    RzGroupBox1->setObjectName(u"RzGroupBox1"_s);

    // Flat buttons that never take the focus, so Enter in an edit box never presses them.
    auto makeButton = [this](const QString &name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        // Icons are taken from the dialog's own style through FormParts, keyed by the standard
        // pixmap passed in.
        b->setIcon(FormParts::standardIcon(style(), icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(80);
        return b;
    };
    SpeedButton1 = makeButton(u"SpeedButton1"_s, u"保存"_s, QStyle::SP_DialogSaveButton);
    SpeedButton2 = makeButton(u"SpeedButton2"_s, u"退出"_s, QStyle::SP_DialogCloseButton);
    // The lambda calls the virtual slot, so a descendant's override of SpeedButton2Click is what
    // runs on click.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPanel1);
    // Stretch factor 1 gives the group box all the height that the title panel and the button row
    // leave over.
    layout->addWidget(RzGroupBox1, 1);
    layout->addLayout(buttons);
}

void Tbaseeditform::SpeedButton2Click()
{
    close();
}

void Tbaseeditform::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Esc does not close the dialog behind the user's back.
    if (event->key() == Qt::Key_Escape)
        return;
    // Every other key, Enter included, keeps QDialog's own handling.
    QDialog::keyPressEvent(event);
}

} // namespace shd
