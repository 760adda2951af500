#include "labelbinder.h"

#include <QLabel>

namespace shd {

LabelBinder::LabelBinder(QLabel *label, Dataset *ds, const QString &field)
    : FieldBinder(label, ds, field)
    , m_label(label)
{
    label->setTextFormat(Qt::PlainText); // stored text is never markup
    refresh();
}

QVariant LabelBinder::controlValue(bool *ok, QString *) const
{
    // Never marked modified, so never asked; answer the field as it stands.
    *ok = true;
    const Dataset *ds = dataset();
    return ds && ds->currentRow() >= 0 ? ds->value(field()) : QVariant();
}

void LabelBinder::showValue(const QVariant &v)
{
    m_label->setText(v.toString());
}

} // namespace shd
