#pragma once

#include "fieldbinder.h"

class QCheckBox;

namespace shd {

/// A check box on a yes/no field (-1 ticked, 0 not). A click is written at once; outside edit
/// state the box springs back.
class CheckBoxBinder : public FieldBinder
{
    Q_OBJECT
public:
    CheckBoxBinder(QCheckBox *box, Dataset *ds, const QString &field);

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    QCheckBox *m_box;
};

} // namespace shd
