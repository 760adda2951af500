/*
 * Builds the per-vehicle delivery summary window by handing SummaryReportForm its Vehicles query.
 */
#include "tfrmhzbb_shchmc.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmhzbb_shchmc::Tfrmhzbb_shchmc(QWidget *parent)
    : SummaryReportForm(SummaryReportQuery::Vehicles, parent)
{
    setObjectName(u"frmhzbb_shchmc"_s);
}

} // namespace shd
