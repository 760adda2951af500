/*
 * Sets up the shared summary report form for the Goods report.
 */
#include "tfrmhzbb_cpmc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_cpmc::Tfrmhzbb_cpmc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::Goods, parent)
{
    setObjectName(u"frmhzbb_cpmc"_s);
}

} // namespace shd
