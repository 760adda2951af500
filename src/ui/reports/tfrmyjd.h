#pragma once

#include "deliveryreportform.h"

#include <QVector>

namespace shd {

/// 客户对帐单二: the notes of exactly one customer in a range of days, one row per note with its
/// total, printed through report/yjd.rmf four notes side by side per row. The print rows are
/// built in memory from the grid's rows for every print and design, so two programs signed in
/// under the same name never share them. A double-click does nothing.
class Tfrmyjd : public DeliveryReportForm
{
    Q_OBJECT
public:
    explicit Tfrmyjd(QWidget *parent = nullptr);

    /// The rows the template gets (fdh1, fje1 … fdh4, fje4), as the last print or design built them.
    const QVector<QVariantList> &printRows() const { return m_printRows; }

protected:
    void rowActivated() override {}

private:
    QVector<QVariantList> m_printRows;
};

} // namespace shd
