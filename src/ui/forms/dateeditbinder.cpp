/*
 * Binds a QDateEdit to a field stored as "yyyy-MM-dd" text. kNullDate is both the picker's minimum
 * and its "no date" value, and the blank special value text shows it as an empty box.
 */
#include "dateeditbinder.h"

#include <QDateEdit>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
const QDate kNullDate(1900, 1, 1);
}

DateEditBinder::DateEditBinder(QDateEdit *edit, Dataset *ds, const QString &field)
    : FieldBinder(edit, ds, field)
    , m_edit(edit)
{
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNullDate);
    edit->setSpecialValueText(u" "_s);
    connect(edit, &QDateEdit::dateChanged, this, &DateEditBinder::markModified);
    refresh();
}

QVariant DateEditBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    const QDate d = m_edit->date();
    // Any date at or below kNullDate is written back as null.
    return d <= kNullDate ? QVariant() : QVariant(d.toString(u"yyyy-MM-dd"_s));
}

void DateEditBinder::showValue(const QVariant &v)
{
    // Only the first ten characters are parsed, so a trailing time part is ignored. Null or
    // unparsable text shows kNullDate, the blank box.
    const QDate d = QDate::fromString(v.toString().trimmed().left(10), u"yyyy-MM-dd"_s);
    m_edit->setDate(d.isValid() ? d : kNullDate);
}

} // namespace shd
