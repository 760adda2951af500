#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货汇总(按客户): the notes' amount and number per customer over a range of days.
class Tfrmhzbb_khmc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_khmc(QWidget *parent = nullptr);
};

} // namespace shd
