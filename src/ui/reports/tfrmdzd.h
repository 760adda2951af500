#pragma once

#include "deliveryreportform.h"

namespace shd {

/// 对帐单: the lines of exactly one customer (its name however stored) in a range of days,
/// narrowed by vehicle, order number, product, 规格 (size or model), salesman and state, printed
/// through report/dzd.rmf with the customer, the days and the statement remark.
class Tfrmdzd : public DeliveryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmdzd(QWidget *parent = nullptr);
};

} // namespace shd
