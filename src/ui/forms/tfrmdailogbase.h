#pragma once

#include "tfrmbase.h"

namespace shd {

/// The frame of the modal dialogs (filters, record pickers; caption "所有对话框的基类"):
/// a dialog border, centred on the window that owns it, shown with exec(). The size it has
/// when first shown is kept.
class TfrmDailogBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDailogBase(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace shd
