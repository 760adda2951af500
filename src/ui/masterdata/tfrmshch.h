#pragma once

#include "refcodelistwindow.h"

namespace shd {

/// "送货车号维护": the delivery vehicles (trefcode "送货车号"); unlike the logistics list, the
/// contact is in high_value and the telephone in mid_value.
class Tfrmshch : public RefCodeListWindow
{
    Q_OBJECT
public:
    explicit Tfrmshch(QWidget *owner = nullptr);
};

} // namespace shd
