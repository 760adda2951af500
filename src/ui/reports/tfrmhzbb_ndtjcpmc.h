#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货年度统计(货品): each product's quantity and amount in each month of a year.
class Tfrmhzbb_ndtjcpmc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_ndtjcpmc(QWidget *parent = nullptr);
};

} // namespace shd
