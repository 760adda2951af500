/*
 * Sets up the shared summary report form for the Customers report.
 */
#include "tfrmhzbb_khmc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_khmc::Tfrmhzbb_khmc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::Customers, parent)
{
    setObjectName(u"frmhzbb_khmc"_s);
}

} // namespace shd
