/*
 * Builds the per-salesman delivery summary window by handing SummaryReportForm its Salesmen query.
 */
#include "tfrmhzbb_ywymc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_ywymc::Tfrmhzbb_ywymc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::Salesmen, parent)
{
    setObjectName(u"frmhzbb_ywymc"_s);
}

} // namespace shd
