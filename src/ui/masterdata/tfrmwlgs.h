#pragma once

#include "refcodelistwindow.h"

namespace shd {

/// "物流公司维护": the logistics companies of the delivery note (trefcode "快递物流"); contact in
/// mid_value, telephone in meaning, the tracking address in high_value.
class Tfrmwlgs : public RefCodeListWindow
{
    Q_OBJECT
public:
    explicit Tfrmwlgs(QWidget *owner = nullptr);
};

} // namespace shd
