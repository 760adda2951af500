/*
 * Sets up the modal dialog frame: the constructor gives the caption and modal mode, and the first
 * show fixes the window's size so that it cannot be resized.
 */
#include "tfrmdailogbase.h"

#include <QLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmDailogBase::TfrmDailogBase(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(u"所有对话框的基类"_s);
    makeModalDialog();
}

void TfrmDailogBase::showEvent(QShowEvent *event)
{
    // A dialog border: no resizing once shown.
    if (minimumSize() != maximumSize()) {
        // Grows the window to the layout's preferred size before fixing it, so that no control is
        // cut off; once minimum and maximum are equal, later shows skip this block.
        if (layout())
            resize(size().expandedTo(layout()->sizeHint()));
        setFixedSize(size());
    }
    TfrmBase::showEvent(event);
}

} // namespace shd
