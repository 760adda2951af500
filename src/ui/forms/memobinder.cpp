#include "memobinder.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace shd {

MemoBinder::MemoBinder(QPlainTextEdit *memo, Dataset *ds, const QString &field)
    : FieldBinder(memo, ds, field)
    , m_plain(memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, &MemoBinder::markModified);
    refresh();
}

MemoBinder::MemoBinder(QTextEdit *memo, Dataset *ds, const QString &field)
    : FieldBinder(memo, ds, field)
    , m_rich(memo)
{
    memo->setAcceptRichText(false);
    connect(memo, &QTextEdit::textChanged, this, &MemoBinder::markModified);
    refresh();
}

QVariant MemoBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    const QString t = m_plain ? m_plain->toPlainText() : m_rich->toPlainText();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

void MemoBinder::showValue(const QVariant &v)
{
    if (m_plain)
        m_plain->setPlainText(v.toString());
    else
        m_rich->setPlainText(v.toString());
}

} // namespace shd
