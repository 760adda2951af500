#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace shd {

/// Asks for the password of a database server that wants one. The password is kept for the
/// session only; "记住" stores it in ~/.pgpass (only its owner can read it) once it worked.
class ServerPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    /// server: the URL as it may be shown (no password); problem: why it is asked again, if so.
    explicit ServerPasswordDialog(const QString &server, const QString &problem = {}, QWidget *parent = nullptr);

    QString password() const;
    bool remember() const;
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }

private:
    QLineEdit *m_password;
    QCheckBox *m_remember;
};

} // namespace shd
