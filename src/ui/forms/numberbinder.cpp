/*
 * Binds a numeric dataset field to either a line edit or a double spin box. The line edit shows
 * the value through a display format and parses typed text back. The spin box uses its lowest
 * value to stand for null and takes its number of decimals from the field's scale on each
 * showValue. Both controls mark the binder modified as the user changes them.
 */
#include "numberbinder.h"

#include "data/displayformat.h"

#include "data/dataset.h"

#include <QDoubleSpinBox>
#include <QLineEdit>



using namespace Qt::StringLiterals;

namespace shd {

namespace {
// The spin box cannot be empty; its minimum stands for null and shows as blank.
constexpr double kSpinNull = -1e15;
}

NumberBinder::NumberBinder(QLineEdit *edit, Dataset *ds, const QString &field, const QString &displayFormat)
    : FieldBinder(edit, ds, field)
    , m_edit(edit)
    , m_format(displayFormat)
{
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(edit, &QLineEdit::textEdited, this, &NumberBinder::markModified);
    refresh();
}

NumberBinder::NumberBinder(QDoubleSpinBox *spin, Dataset *ds, const QString &field)
    : FieldBinder(spin, ds, field)
    , m_spin(spin)
{
    // The range starts at the null marker, so the special value text shows that minimum as blank.
    spin->setRange(kSpinNull, 1e13);
    spin->setSpecialValueText(u" "_s);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Without keyboard tracking, valueChanged fires when editing finishes, not on each keystroke.
    spin->setKeyboardTracking(false);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &NumberBinder::markModified);
    refresh();
}

QVariant NumberBinder::controlValue(bool *ok, QString *message) const
{
    if (m_spin) {
        *ok = true;
        // A value at or below the marker reads back as null.
        return m_spin->value() <= kSpinNull ? QVariant() : QVariant(m_spin->value());
    }
    const QString text = m_edit->text();
    const QVariant v = DisplayFormat::parseNumber(text, ok);
    if (!*ok)
        *message = u"%1 必须是数字"_s.arg(caption());
    return v;
}

void NumberBinder::showValue(const QVariant &v)
{
    if (m_spin) {
        // Two places are used when the dataset is closed, the field is unknown or its scale is
        // negative.
        int places = 2;
        if (Dataset *ds = dataset(); ds && ds->isActive()) {
            const int i = ds->fieldIndex(field());
            if (i >= 0 && ds->field(i).scale >= 0)
                places = ds->field(i).scale;
        }
        m_spin->setDecimals(places);
        m_spin->setValue(v.isNull() ? kSpinNull : v.toDouble());
        return;
    }
    m_edit->setText(DisplayFormat::format(v, m_format));
    // The caret goes to the start, so a long number shows its leading digits.
    m_edit->setCursorPosition(0);
}

} // namespace shd
