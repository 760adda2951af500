#include "lineeditbinder.h"

#include "data/dataset.h"

#include <QLineEdit>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace shd {

LineEditBinder::LineEditBinder(QLineEdit *edit, Dataset *ds, const QString &field, bool upperCase)
    : FieldBinder(edit, ds, field)
    , m_upper(upperCase)
{
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
        if (m_upper && text != text.toUpper()) {
            const int pos = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(pos);
        }
        markModified();
    });
    refresh();
}

QLineEdit *LineEditBinder::lineEdit() const
{
    return static_cast<QLineEdit *>(widget());
}

QVariant LineEditBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    const QString t = lineEdit()->text();
    // An emptied box stores null, as a cleared data-aware edit does.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

void LineEditBinder::showValue(const QVariant &v)
{
    // The box holds no more than the column does.
    if (Dataset *ds = dataset(); ds && ds->isActive()) {
        const int i = ds->fieldIndex(field());
        if (i >= 0) {
            static const QRegularExpression sizeRe(uR"(^(?:VAR)?CHAR\s*\(\s*(\d+)\s*\))"_s);
            const auto m = sizeRe.match(ds->field(i).declaredType);
            if (m.hasMatch())
                lineEdit()->setMaxLength(m.captured(1).toInt());
        }
    }
    lineEdit()->setText(v.toString());
    lineEdit()->setCursorPosition(0);
}

} // namespace shd
