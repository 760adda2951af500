/*
 * Builds the logistics-company list window over the logistics reference codes. It has five
 * columns, each with its width: company, contact, telephone, order number and tracking-query
 * address.
 */
#include "tfrmwlgs.h"

#include "masterdata/refcodelist.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmwlgs::Tfrmwlgs(QWidget *owner)
    : RefCodeListWindow(RefCodeList::logistics(),
                        {{u"low_value"_s, u"物流公司"_s, 11},
                         {u"mid_value"_s, u"联系人"_s, 12},
                         {u"meaning"_s, u"联系电话"_s, 14},
                         {u"tag"_s, u"序号"_s, 5},
                         {u"high_value"_s, u"货运单查询网址"_s, 40}},
                        owner)
{
    setObjectName(u"frmwlgs"_s);
    setWindowTitle(u"物流公司维护"_s);
}

} // namespace shd
