#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shd {

/// The sign-in dialog: operator code and password. Success sets the session's operator,
/// writes the sign-in row and emits signedIn() (the main window applies the rights);
/// "取消" or Escape ends the program; the close box is refused.
class TEnter_F : public QDialog
{
    Q_OBJECT
public:
    explicit TEnter_F(QWidget *parent = nullptr);

    bool isSignedIn() const { return m_signedIn; }
    QLabel *nameLabel() const { return m_name; }

Q_SIGNALS:
    /// Emitted once the new operator is set and the sign-in row is written, before the dialog closes.
    void signedIn();

public Q_SLOTS:
    /// Enter in the code field: shows the operator's name, or refuses an unknown code.
    void EDT_USERReturn();
    void acOkExecute();
    void acCancelExecute();
    /// Leaving the code field: the name of the operator with the code typed, or nothing.
    void showNameOfCode();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape

private:
    QLineEdit *m_code;
    QLabel *m_name;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    bool m_signedIn = false;
};

} // namespace shd
