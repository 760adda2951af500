#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shd {

/// The password window: the current operator changes their own password. Held by the main
/// window and reused; the fields keep what they held when the window was last left.
class Tfrm_mmsg : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_mmsg(QWidget *parent = nullptr);

public Q_SLOTS:
    void BtnChangeClick(); ///< "修改"
    void BtnLeaveClick();  ///< "离开"

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QLabel *m_operator;
};

} // namespace shd
