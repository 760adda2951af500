#pragma once

#include <QString>
#include <QVariant>

namespace shd {

/// How the rules read the text of stored values; the C++ side of what SqlDialect::trimmed does
/// in statements.
class TextRules
{
public:
    /// The text without trailing white space (stored codes may carry blanks).
    static QString rtrimmed(const QString &s);
    /// A value whose text form is empty: null is empty, blanks are not.
    static bool isEmptyText(const QVariant &v);
};

} // namespace shd
