/*
 * Binds a check box to a field: a click marks the binder modified and commits at once. The box
 * writes -1 when ticked and 0 otherwise, and shows any non-null, non-zero value as ticked.
 */
#include "checkboxbinder.h"

#include <QCheckBox>

namespace shd {

CheckBoxBinder::CheckBoxBinder(QCheckBox *box, Dataset *ds, const QString &field)
    : FieldBinder(box, ds, field)
    , m_box(box)
{
    connect(box, &QCheckBox::clicked, this, [this] {
        markModified();
        commit();
    });
    refresh();
}

QVariant CheckBoxBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    return m_box->isChecked() ? -1 : 0;
}

void CheckBoxBinder::showValue(const QVariant &v)
{
    m_box->setChecked(!v.isNull() && v.toInt() != 0);
}

} // namespace shd
