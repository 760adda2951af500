/*
 * Turns TfrmInfoBase into a top-level window, setting the Qt::Window flag and its caption.
 */
#include "tfrmbaseinfobase.h"

using namespace Qt::StringLiterals;

namespace shd {

TfrmBaseInfoBase::TfrmBaseInfoBase(QWidget *parent)
    : TfrmInfoBase(parent)
{
    setWindowTitle(u"\\"_s);
    setWindowFlag(Qt::Window, true);
}

} // namespace shd
