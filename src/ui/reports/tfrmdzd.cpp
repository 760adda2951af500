/*
 * Sets up the shared delivery report form in its Statement mode.
 */
#include "tfrmdzd.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmdzd::Tfrmdzd(QWidget *parent)
    : DeliveryReportForm(DeliveryReportQuery::Statement, parent)
{
    setObjectName(u"frmdzd"_s);
}

} // namespace shd
