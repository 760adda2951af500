#pragma once

#include <QString>
#include <QVariant>

namespace shd {

/// The display formats of bound controls and grid columns: numeric patterns in the style
/// "0.00", "#,##0.0000", "0.##", and date patterns such as "yyyy-MM-dd".
class DisplayFormat
{
public:
    /// True when fmt is a numeric pattern.
    static bool isNumeric(const QString &fmt);
    /// Most places after the point of a numeric pattern ("0.00" → 2, "0" → 0); -1 when not numeric.
    static int decimals(const QString &fmt);
    /// v as text through fmt; an empty fmt shows the value as stored; null shows as empty.
    static QString format(const QVariant &v, const QString &fmt);
    /// A number typed by the user (blanks and thousands separators allowed), given back as its
    /// plain text so that the column rounds it from its digits. Empty text is null with *ok
    /// true; text that is no number gives *ok false.
    static QVariant parseNumber(const QString &text, bool *ok);
};

} // namespace shd
