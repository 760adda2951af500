#pragma once

#include "tfrminfobase.h"

namespace shd {

/// TfrmInfoBase as an ordinary top-level window: the base of every concrete master-data window
/// (products, product types, customers, regions, units).
class TfrmBaseInfoBase : public TfrmInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseInfoBase(QWidget *parent = nullptr);
};

} // namespace shd
