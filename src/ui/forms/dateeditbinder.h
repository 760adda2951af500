#pragma once

#include "fieldbinder.h"

class QDateEdit;

namespace shd {

/// A date picker on a date field stored as ISO text ("yyyy-MM-dd"). A null date shows as an
/// empty box (the picker's minimum date).
class DateEditBinder : public FieldBinder
{
    Q_OBJECT
public:
    DateEditBinder(QDateEdit *edit, Dataset *ds, const QString &field);

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    QDateEdit *m_edit;
};

} // namespace shd
