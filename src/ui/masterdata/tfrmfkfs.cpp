/*
 * Builds the payment-mode list window over the payment-mode reference codes, showing each mode's
 * text and its order number.
 */
#include "tfrmfkfs.h"

#include "masterdata/refcodelist.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmfkfs::Tfrmfkfs(QWidget *owner)
    : RefCodeListWindow(RefCodeList::paymentModes(),
                        {{u"low_value"_s, u"付款方式"_s, 16}, {u"tag"_s, u"序号"_s, 12}}, owner)
{
    setObjectName(u"frmfkfs"_s);
    setWindowTitle(u"付款方式维护"_s);
}

} // namespace shd
