#pragma once

#include "fieldbinder.h"

class QLineEdit;

namespace shd {

/// A single-line edit box on a text field; optionally forces what is typed to upper case.
class LineEditBinder : public FieldBinder
{
    Q_OBJECT
public:
    LineEditBinder(QLineEdit *edit, Dataset *ds, const QString &field, bool upperCase = false);
    QLineEdit *lineEdit() const;
    bool upperCase() const { return m_upper; }

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    bool m_upper;
};

} // namespace shd
