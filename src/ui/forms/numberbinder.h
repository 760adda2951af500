#pragma once

#include "fieldbinder.h"

class QDoubleSpinBox;
class QLineEdit;

namespace shd {

/// A number field in an edit box shown through a display format ("0.0000" shows a cost price
/// with four places), or in a QDoubleSpinBox. Text that is no number is refused with a message.
class NumberBinder : public FieldBinder
{
    Q_OBJECT
public:
    NumberBinder(QLineEdit *edit, Dataset *ds, const QString &field, const QString &displayFormat = {});
    NumberBinder(QDoubleSpinBox *spin, Dataset *ds, const QString &field);
    QString displayFormat() const { return m_format; }

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    QLineEdit *m_edit = nullptr;
    QDoubleSpinBox *m_spin = nullptr;
    QString m_format;
};

} // namespace shd
