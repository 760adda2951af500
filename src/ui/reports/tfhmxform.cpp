/*
 * Sets up the shared delivery report form in its Detail mode.
 */
#include "tfhmxform.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfhmxform::Tfhmxform(QWidget *parent)
    : DeliveryReportForm(DeliveryReportQuery::Detail, parent)
{
    setObjectName(u"fhmxform"_s);
}

} // namespace shd
