/*
 * Binds a plain-text or rich-text edit box to a dataset text field, keeping whichever was given in
 * one of two pointers and reading both as plain text. Each text change first takes back typing
 * beyond the column's length and then marks the binder modified. showValue records the length of
 * the stored text, so keepToLimit never cuts a value that was already longer.
 */
#include "memobinder.h"

#include "data/dataset.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

namespace shd {

MemoBinder::MemoBinder(QPlainTextEdit *memo, Dataset *ds, const QString &field)
    : FieldBinder(memo, ds, field)
    , m_plain(memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        keepToLimit();
        markModified();
    });
    refresh();
}

MemoBinder::MemoBinder(QTextEdit *memo, Dataset *ds, const QString &field)
    : FieldBinder(memo, ds, field)
    , m_rich(memo)
{
    // Pasted formatting is dropped, so the box holds the same plain text the field stores.
    memo->setAcceptRichText(false);
    connect(memo, &QTextEdit::textChanged, this, [this] {
        keepToLimit();
        markModified();
    });
    refresh();
}

QString MemoBinder::text() const
{
    return m_plain ? m_plain->toPlainText() : m_rich->toPlainText();
}

void MemoBinder::keepToLimit()
{
    Dataset *ds = dataset();
    const int i = ds && ds->isActive() ? ds->fieldIndex(field()) : -1;
    if (i < 0 || ds->field(i).length <= 0)
        return;
    // The limit is the larger of the column length and the length last shown: with a 50-character
    // column and a stored 60-character value, the box keeps up to 60.
    const int limit = qMax(ds->field(i).length, m_shownLength);
    QString t = text();
    if (t.size() <= limit)
        return;
    // What was just typed or pasted beyond the limit is taken back, before the caret.
    QTextCursor cursor = m_plain ? m_plain->textCursor() : m_rich->textCursor();
    // Example: with a limit of 10, a 13-character text and the caret at 12, the three characters
    // at positions 9 to 11 are removed, the ones just before the caret.
    const int extra = int(t.size()) - limit;
    const int at = qMax(0, cursor.position() - extra);
    t.remove(at, extra);
    {
        // Signals are blocked so that setting the shortened text does not re-enter this handler.
        const QSignalBlocker blockPlain(m_plain);
        const QSignalBlocker blockRich(m_rich);
        if (m_plain)
            m_plain->setPlainText(t);
        else
            m_rich->setPlainText(t);
    }
    // Setting the text moves the caret, so a fresh cursor is taken and placed where the removed
    // text began.
    cursor = m_plain ? m_plain->textCursor() : m_rich->textCursor();
    cursor.setPosition(qMin(at, int(t.size())));
    if (m_plain)
        m_plain->setTextCursor(cursor);
    else
        m_rich->setTextCursor(cursor);
    tellLengthLimit(limit);
}

QVariant MemoBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    const QString t = text();
    // An empty box stores null, not an empty string.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

void MemoBinder::showValue(const QVariant &v)
{
    m_shownLength = int(v.toString().size());
    if (m_plain)
        m_plain->setPlainText(v.toString());
    else
        m_rich->setPlainText(v.toString());
}

} // namespace shd
