#pragma once

#include "fieldbinder.h"

class QLabel;

namespace shd {

/// A label showing a field of the current record (a parent's code beside the detail boxes).
/// Nothing can be typed into it, so it never writes the field.
class LabelBinder : public FieldBinder
{
    Q_OBJECT
public:
    LabelBinder(QLabel *label, Dataset *ds, const QString &field);

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    QLabel *m_label;
};

} // namespace shd
