#pragma once

#include "refcodelistwindow.h"

namespace shd {

/// "付款方式维护": the payment modes of the delivery note (trefcode "付款方式").
class Tfrmfkfs : public RefCodeListWindow
{
    Q_OBJECT
public:
    explicit Tfrmfkfs(QWidget *owner = nullptr);
};

} // namespace shd
