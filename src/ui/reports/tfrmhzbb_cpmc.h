#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货汇总(按货品): per product, unit and 规格 (size or model) over a range of days.
class Tfrmhzbb_cpmc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_cpmc(QWidget *parent = nullptr);
};

} // namespace shd
