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
    /// A code as codes compare (products, customers, operators, regions, types): without
    /// surrounding blanks, ASCII letters in upper case ("q01 " and "Q01" are one code). Other
    /// letters are left as they are, as the engines' upper() leaves them. The value bound
    /// against SqlDialect::codeEquals.
    static QString codeKey(const QString &code);
    /// Whether two codes are the same code (see codeKey).
    static bool sameCode(const QString &a, const QString &b) { return codeKey(a) == codeKey(b); }
};

} // namespace shd
