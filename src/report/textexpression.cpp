/*
 * Splits an object's text into literal runs and bracketed expressions, and turns it back into one
 * string when printed. parse() scans left to right, finds each '[' and its matching ']' while
 * skipping quoted strings and nested brackets, and hands the inside to Expression::parse. Each
 * expression part records where its inside starts, so errors from parsing, evaluate() or
 * singleValue() all give positions in the whole text. The queries walk the same part list and ask
 * only the expression parts.
 */
#include "textexpression.h"

#include "reportformat.h"

using namespace Qt::StringLiterals;

namespace shd::report {

// On any error m_parts is cleared, so a failed parse leaves no parts. Example: "a[b[1]]c" gives
// literal "a", the expression "b[1]" with offset 2, and literal "c".
bool TextExpression::parse(const QString &text, ExpressionError *error)
{
    m_parts.clear();
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching bracket, skipping quoted strings and nested brackets.
        int depth = 0;
        // The scan starts on the '[' itself, so depth is 1 after the first step and the loop stops
        // on the ']' that brings it back to 0.
        qsizetype j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            // Inside a quoted string only the same quote character ends it, so brackets and the
            // other quote there do not count.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == u'"' || d == u'\'')
                quote = d;
            else if (d == u'[')
                ++depth;
            else if (d == u']' && --depth == 0)
                break;
        }
        // No closing bracket before the end of the text: the error points at the unmatched '['.
        if (j >= text.size()) {
            if (error)
                *error = {int(i), u"“[”没有对应的“]”"_s};
            m_parts.clear();
            return false;
        }
        if (!literal.isEmpty()) {
            m_parts.append({false, literal, 0, {}});
            literal.clear();
        }
        Part p;
        p.isExpression = true;
        p.offset = int(i + 1);
        p.expression = std::make_shared<Expression>();
        ExpressionError e;
        // Positions from Expression are relative to the inside of the bracket. For "x=[1+]" the
        // inside starts at 3, so an inner error at 2 is reported at 5.
        if (!p.expression->parse(text.mid(i + 1, j - i - 1), &e)) {
            if (error)
                *error = {int(i + 1) + e.position, e.message};
            m_parts.clear();
            return false;
        }
        m_parts.append(p);
        i = j + 1;
    }
    // A ']' outside any bracket never starts a part and is kept here as literal text.
    if (!literal.isEmpty())
        m_parts.append({false, literal, 0, {}});
    return true;
}

QString TextExpression::evaluate(ExpressionContext &ctx, const QString &format) const
{
    QString out;
    for (const Part &p : m_parts) {
        if (!p.isExpression) {
            out += p.literal;
            continue;
        }
        // Every expression part uses the same display format. An ExpressionError is shifted by the
        // part's offset and rethrown, so the caller sees positions in the whole text.
        try {
            out += ReportFormat::format(p.expression->evaluate(ctx), format);
        } catch (ExpressionError &e) {
            e.position += p.offset;
            throw;
        }
    }
    return out;
}

QVariant TextExpression::singleValue(ExpressionContext &ctx) const
{
    try {
        // Only the first part's expression is evaluated, and its error position is shifted the
        // same way as in evaluate().
        return m_parts.first().expression->evaluate(ctx);
    } catch (ExpressionError &e) {
        e.position += m_parts.first().offset;
        throw;
    }
}

bool TextExpression::isConstant() const
{
    for (const Part &p : m_parts)
        if (p.isExpression)
            return false;
    return true;
}

bool TextExpression::needsTotals() const
{
    for (const Part &p : m_parts)
        if (p.isExpression && p.expression->needsTotals())
            return true;
    return false;
}

bool TextExpression::usesName(const QString &name) const
{
    for (const Part &p : m_parts)
        if (p.isExpression && p.expression->usesName(name))
            return true;
    return false;
}

QVector<const ExprNode *> TextExpression::aggregates() const
{
    QVector<const ExprNode *> out;
    for (const Part &p : m_parts)
        if (p.isExpression)
            out += p.expression->aggregates();
    return out;
}

} // namespace shd::report
