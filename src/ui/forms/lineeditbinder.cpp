#include "lineeditbinder.h"

#include "data/dataset.h"

#include <QLineEdit>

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
    // Typing or pasting past the column's length: the box takes no more, and says so.
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
        if (edit->maxLength() < 32767 && edit->text().size() >= edit->maxLength())
            tellLengthLimit(edit->maxLength());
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
    const QString text = v.toString();
    // Typing stops at the column's length; a stored text already longer is shown whole and
    // never cut by the box (the dataset refuses a longer text only when it was changed).
    int limit = 32767; // QLineEdit's own
    if (Dataset *ds = dataset(); ds && ds->isActive()) {
        const int i = ds->fieldIndex(field());
        if (i >= 0 && ds->field(i).length > 0)
            limit = qMax(ds->field(i).length, int(text.size()));
    }
    lineEdit()->setMaxLength(limit);
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(0);
}

} // namespace shd
