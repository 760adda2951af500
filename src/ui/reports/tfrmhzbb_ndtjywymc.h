#pragma once

#include "summaryreportform.h"

namespace shd {

/// 送货年度统计(业务员名称): each salesman's amount in each month of a year.
class Tfrmhzbb_ndtjywymc : public SummaryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmhzbb_ndtjywymc(QWidget *parent = nullptr);
};

} // namespace shd
