#pragma once

#include "deliveryreportform.h"

namespace shd {

/// 送货明细: the delivered lines with their notes' data, filtered by customer (a prefix),
/// vehicle, order number, product, 规格 (size or model), salesman, days, product type and state;
/// grouped and totalled in the grid, exported, and each opened on its note with a double-click.
/// It only reads and has no template print.
class Tfhmxform : public DeliveryReportForm
{
    Q_OBJECT
public:
    explicit Tfhmxform(QWidget *parent = nullptr);
};

} // namespace shd
