#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QToolButton;

namespace shd {

/// The small edit dialog (caption "baseeditform", client area 681 × 444): a title panel
/// RzPanel1, the group box RzGroupBox1 for the descendant's edit boxes, SpeedButton1 "保存"
/// (bound by the descendant) and SpeedButton2 "退出" (closes).
class Tbaseeditform : public QDialog
{
    Q_OBJECT
public:
    explicit Tbaseeditform(QWidget *parent = nullptr);

    QFrame *RzPanel1;
    QLabel *lblTitle;   ///< the caption shown on RzPanel1
    QGroupBox *RzGroupBox1;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;

public Q_SLOTS:
    virtual void SpeedButton2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace shd
