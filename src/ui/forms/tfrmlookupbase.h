#pragma once

#include "tfrmbase.h"

class QFrame;
class QPushButton;

namespace shd {

/// The frame of the small condition and choice dialogs (caption "所有查询条件窗体的基类"):
/// client area 367 × 307, Panel1 for the descendant's controls, bitbtnOk "确定" (the default
/// button), bitbtnClose "取消" (Esc; closes with the Cancel result) and bitbtnClear "清除".
/// The base binds no handler to OK and Clear. Closing hides the window; its owner frees it.
class TfrmLookupBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLookupBase(QWidget *parent = nullptr);

    QFrame *Panel1;
    QPushButton *bitbtnOk;
    QPushButton *bitbtnClose;
    QPushButton *bitbtnClear;

protected:
    void FormClose(CloseAction &action) override;
};

} // namespace shd
