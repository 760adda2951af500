#pragma once

#include <QLineEdit>

namespace shd {

/// A line edit that masks its text with '*', as every password field of the system does.
class PasswordEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget *parent = nullptr);
};

} // namespace shd
