/*
 * Sets up the shared summary report form for the AnnualCustomers report, totalled by month.
 */
#include "tfrmhzbb_ndtjkhmc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_ndtjkhmc::Tfrmhzbb_ndtjkhmc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::AnnualCustomers, parent)
{
    setObjectName(u"frmhzbb_ndtjkhmc"_s);
}

} // namespace shd
