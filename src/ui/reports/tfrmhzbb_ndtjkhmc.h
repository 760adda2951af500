#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货年度统计(客户名称): each customer's amount in each month of a year.
class Tfrmhzbb_ndtjkhmc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_ndtjkhmc(QWidget *parent = nullptr);
};

} // namespace shd
