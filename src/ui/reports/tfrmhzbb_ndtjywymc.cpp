/*
 * Sets up the shared summary report form for the AnnualSalesmen report, totalled by month.
 */
#include "tfrmhzbb_ndtjywymc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_ndtjywymc::Tfrmhzbb_ndtjywymc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::AnnualSalesmen, parent)
{
    setObjectName(u"frmhzbb_ndtjywymc"_s);
}

} // namespace shd
