/*
 * Builds the delivery-vehicle list window over the vehicle reference codes. It has four columns,
 * each with its width: plate number, contact, telephone and order number.
 */
#include "tfrmshch.h"

#include "masterdata/refcodelist.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmshch::Tfrmshch(QWidget *owner)
    : RefCodeListWindow(RefCodeList::vehicles(),
                        {{u"low_value"_s, u"送货车号"_s, 16},
                         {u"high_value"_s, u"联系人"_s, 12},
                         {u"mid_value"_s, u"联系电话"_s, 14},
                         {u"tag"_s, u"序号"_s, 12}},
                        owner)
{
    setObjectName(u"frmshch"_s);
    setWindowTitle(u"送货车号维护"_s);
}

} // namespace shd
