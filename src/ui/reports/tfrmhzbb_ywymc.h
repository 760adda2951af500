#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货汇总(按业务员): the notes' amount and number per salesman over a range of days.
class Tfrmhzbb_ywymc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_ywymc(QWidget *parent = nullptr);
};

} // namespace shd
