/*
 * Sets up the shared summary report form for the AnnualGoods report, totalled by month.
 */
#include "tfrmhzbb_ndtjcpmc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_ndtjcpmc::Tfrmhzbb_ndtjcpmc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::AnnualGoods, parent)
{
    setObjectName(u"frmhzbb_ndtjcpmc"_s);
}

} // namespace shd
