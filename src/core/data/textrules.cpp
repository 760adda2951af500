/*
 * Text helpers for stored values: trimming trailing blanks, testing a value's text for emptiness,
 * and building the ASCII-uppercased key that codes compare by.
 */
#include "textrules.h"

namespace shd {

QString TextRules::rtrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

bool TextRules::isEmptyText(const QVariant &v)
{
    return v.toString().isEmpty();
}

QString TextRules::codeKey(const QString &code)
{
    QString key = code.trimmed();
    for (QChar &c : key) {
        // Only a to z fold, so "é" stays as it is.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return key;
}

} // namespace shd
