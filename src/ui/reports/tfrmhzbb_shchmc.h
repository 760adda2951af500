#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货汇总(按车号): the notes' amount and number per vehicle over a range of days.
class Tfrmhzbb_shchmc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_shchmc(QWidget *parent = nullptr);
};

} // namespace shd
