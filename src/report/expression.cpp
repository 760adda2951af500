/*
 * Parses report expressions into node trees and evaluates them against an ExpressionContext.
 * ExpressionParser is a recursive-descent parser whose levels bind, loosest first, as OR, AND,
 * NOT, one comparison, "&", + and -, * and /, unary sign, and primary. Every node it creates is
 * owned by the Expression's m_nodes list, and the nodes point at each other through args. Errors
 * at any stage are thrown as ExpressionError carrying a zero-based position; parse() catches them
 * and leaves an empty expression, while evaluate() lets them propagate. Field references,
 * variables and aggregates are answered by the context; every other operator and function is
 * computed here.
 */
#include "expression.h"

#include "reportformat.h"

#include "data/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

QString ExpressionError::text() const
{
    // Positions are zero-based internally and shown one-based, so an error at index 0 reads as
    // position 1.
    return u"位置 %1：%2"_s.arg(position + 1).arg(message);
}

bool ExprNode::isAggregate() const
{
    // Names are compared exactly; call() upper-cases names before it creates nodes, so "sum(" also
    // counts.
    return type == Call
           && (text == u"SUM"_s || text == u"COUNT"_s || text == u"AVG"_s || text == u"MIN"_s || text == u"MAX"_s);
}

// ------------------------------------------------------------------------------------------
namespace value {

// Only integer and floating types count; Bool and numeric-looking strings do not, which the
// comparison and conversion rules below depend on.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Null gives 0, Bool gives 1 or 0, blank text gives 0, and " 12.5 " gives 12.5; text such as "abc"
// throws at pos, the position of the operand that supplied it.
double toNumber(const QVariant &v, int pos)
{
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        throw ExpressionError{pos, u"“%1”不是数字"_s.arg(s)};
    return d;
}

QString toText(const QVariant &v)
{
    // An empty format is passed, so text follows ReportFormat's default rendering of the value's
    // type.
    return ReportFormat::format(v, QString());
}

bool toBool(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        return d != 0;
    // Numeric text decides by value ("0" is false, "2" is true); other text is true unless it is
    // empty or "false" in any case, so "no" is true.
    return !s.isEmpty() && s.compare(u"false"_s, Qt::CaseInsensitive) != 0;
}

} // namespace value

// ------------------------------------------------------------------------------------------
namespace {

/// The places of ROUND: a whole number from 0 to Expression::MaxRoundPlaces, else an error at pos.
int roundPlaces(double places, int pos)
{
    // Written so that NaN fails the first test as well: 2 passes, while 2.5, -1 and NaN throw.
    if (!(places >= 0 && places <= Expression::MaxRoundPlaces) || places != std::floor(places))
        throw ExpressionError{pos, u"ROUND 的小数位数应为 0 至 %1 的整数，不能是 %2"_s.arg(Expression::MaxRoundPlaces)
                                       .arg(QString::number(places, 'g', 10))};
    return int(places);
}

/// A number the exact decimal arithmetic can hold at `places` places, else an error at pos.
double decimalNumber(double v, int places, int pos)
{
    if (!dec::fits(v, places))
        throw ExpressionError{pos, u"数值 %1 超出范围"_s.arg(QString::number(v, 'g', 10))};
    return v;
}

} // namespace

// Holds a reference to the source text, with m_i as the cursor into it and m_depth as the current
// nesting; every parse method skips whitespace before it reads.
class ExpressionParser
{
public:
    ExpressionParser(Expression &e, const QString &s)
        : m_e(e)
        , m_s(s)
    {
    }

    ExprNode *parseAll()
    {
        ExprNode *n = parseOr();
        skip();
        if (m_i < m_s.size())
            throw ExpressionError{int(m_i), u"多余的“%1”"_s.arg(m_s.mid(m_i, 10))};
        return n;
    }

private:
    /// One more level of nesting (a bracket, a call, a sign or NOT) while it lives; past
    /// Expression::MaxDepth the expression is refused where the level starts.
    class Nest
    {
    public:
        // The depth is raised before the check and lowered by the destructor, so it is restored
        // even when an exception leaves the level; chains of binary operators add no depth.
        Nest(ExpressionParser &p, qsizetype pos)
            : m_p(p)
        {
            if (++m_p.m_depth > Expression::MaxDepth)
                throw ExpressionError{int(pos), u"嵌套超过 %1 层"_s.arg(Expression::MaxDepth)};
        }
        ~Nest() { --m_p.m_depth; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        ExpressionParser &m_p;
    };

    // The node is owned by the Expression, and the returned raw pointer stays valid until m_nodes
    // is cleared.
    ExprNode *node(ExprNode::Type t, qsizetype pos)
    {
        auto n = std::make_unique<ExprNode>();
        n->type = t;
        n->position = int(pos);
        m_e.m_nodes.push_back(std::move(n));
        return m_e.m_nodes.back().get();
    }
    void skip()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    bool peek(QStringView tok)
    {
        skip();
        // A case-sensitive prefix match at the cursor after whitespace; on its own it consumes
        // nothing.
        return QStringView(m_s).mid(m_i).startsWith(tok);
    }
    bool accept(QStringView tok)
    {
        if (!peek(tok))
            return false;
        m_i += tok.size();
        return true;
    }
    static bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    // Case-insensitive, and it must not be followed by a letter, digit or underscore, so "ORDER"
    // is read as a name and not as OR followed by DER.
    bool acceptKeyword(QStringView kw)
    {
        skip();
        if (!QStringView(m_s).mid(m_i).startsWith(kw, Qt::CaseInsensitive))
            return false;
        const qsizetype end = m_i + kw.size();
        if (end < m_s.size() && isIdentChar(m_s.at(end)))
            return false;
        m_i = end;
        return true;
    }
    [[noreturn]] void expected(const QString &what)
    {
        skip();
        // The error names the character at the cursor, or the end of the expression when the input
        // is used up.
        const QString found = m_i < m_s.size() ? u"“%1”"_s.arg(m_s.at(m_i)) : u"表达式结尾"_s;
        throw ExpressionError{int(m_i), u"此处应为%1，却是%2"_s.arg(what, found)};
    }
    ExprNode *binary(const QString &op, qsizetype pos, ExprNode *l, ExprNode *r)
    {
        ExprNode *n = node(ExprNode::Binary, pos);
        n->text = op;
        n->args = {l, r};
        return n;
    }

    ExprNode *parseOr()
    {
        ExprNode *l = parseAnd();
        for (;;) {
            // The operator's position after whitespace becomes the node's position, so errors
            // point at the operator.
            const qsizetype pos = (skip(), m_i);
            if (!acceptKeyword(u"OR"))
                return l;
            l = binary(u"OR"_s, pos, l, parseAnd());
        }
    }
    ExprNode *parseAnd()
    {
        ExprNode *l = parseNot();
        for (;;) {
            const qsizetype pos = (skip(), m_i);
            if (!acceptKeyword(u"AND"))
                return l;
            l = binary(u"AND"_s, pos, l, parseNot());
        }
    }
    ExprNode *parseNot()
    {
        const qsizetype pos = (skip(), m_i);
        if (acceptKeyword(u"NOT")) {
            const Nest nest(*this, pos);
            ExprNode *n = node(ExprNode::Unary, pos);
            n->text = u"NOT"_s;
            n->args = {parseNot()};
            return n;
        }
        return parseComparison();
    }
    ExprNode *parseComparison()
    {
        ExprNode *l = parseConcat();
        // Two-character operators are tried first so that "<=" is not taken as "<" followed by
        // "=".
        static const QString ops[] = {u"<="_s, u">="_s, u"<>"_s, u"="_s, u"<"_s, u">"_s};
        const qsizetype pos = (skip(), m_i);
        // At most one comparison per level: in "a<b<c" the second "<" is left over and parseAll()
        // reports it as extra text.
        for (const QString &op : ops)
            if (accept(op))
                return binary(op, pos, l, parseConcat());
        return l;
    }
    // "&" binds looser than arithmetic, so "a & b + c" joins a with the sum of b and c.
    ExprNode *parseConcat()
    {
        ExprNode *l = parseAdditive();
        for (;;) {
            const qsizetype pos = (skip(), m_i);
            if (!accept(u"&"))
                return l;
            l = binary(u"&"_s, pos, l, parseAdditive());
        }
    }
    ExprNode *parseAdditive()
    {
        ExprNode *l = parseTerm();
        for (;;) {
            const qsizetype pos = (skip(), m_i);
            if (accept(u"+"))
                l = binary(u"+"_s, pos, l, parseTerm());
            else if (accept(u"-"))
                l = binary(u"-"_s, pos, l, parseTerm());
            else
                return l;
        }
    }
    ExprNode *parseTerm()
    {
        ExprNode *l = parseUnary();
        for (;;) {
            const qsizetype pos = (skip(), m_i);
            if (accept(u"*"))
                l = binary(u"*"_s, pos, l, parseUnary());
            else if (accept(u"/")) {
                // The divisor is parsed before the check so the check can look at whether it is a
                // literal; a computed zero is caught in applyBinary().
                ExprNode *divisor = parseUnary();
                // A constant divisor of 0 could never print.
                if (divisor->type == ExprNode::Number && divisor->number == 0)
                    throw ExpressionError{int(pos), u"除数为 0"_s};
                l = binary(u"/"_s, pos, l, divisor);
            }
            else
                return l;
        }
    }
    ExprNode *parseUnary()
    {
        const qsizetype pos = (skip(), m_i);
        if (accept(u"-")) {
            const Nest nest(*this, pos);
            ExprNode *n = node(ExprNode::Unary, pos);
            n->text = u"-"_s;
            n->args = {parseUnary()};
            return n;
        }
        // A leading plus adds no node but still counts as a nesting level.
        if (accept(u"+")) {
            const Nest nest(*this, pos);
            return parseUnary();
        }
        return parsePrimary();
    }
    QString identifier()
    {
        skip();
        const qsizetype start = m_i;
        // A name taken this way may begin with a digit only inside brackets, because
        // parsePrimary() sends a leading digit to the number branch.
        while (m_i < m_s.size() && isIdentChar(m_s.at(m_i)))
            ++m_i;
        if (start == m_i)
            expected(u"名称"_s);
        return m_s.mid(start, m_i - start);
    }
    ExprNode *reference(qsizetype pos, const QString &first)
    {
        ExprNode *n = node(ExprNode::Reference, pos);
        // "src.name" becomes a field reference with a source; a bare name is an unqualified
        // variable reference.
        if (accept(u".")) {
            n->source = first;
            n->name = identifier();
        } else {
            n->name = first;
        }
        return n;
    }
    ExprNode *parsePrimary()
    {
        skip();
        const qsizetype pos = m_i;
        if (m_i >= m_s.size())
            expected(u"值"_s);
        const QChar c = m_s.at(m_i);
        if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
            while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == u'.'))
                ++m_i;
            bool ok = false;
            ExprNode *n = node(ExprNode::Number, pos);
            n->number = m_s.mid(pos, m_i - pos).toDouble(&ok);
            if (!ok)
                throw ExpressionError{int(pos), u"“%1”不是数字"_s.arg(m_s.mid(pos, m_i - pos))};
            return n;
        }
        if (c == u'"' || c == u'\'') {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size())
                    throw ExpressionError{int(pos), u"字符串没有结束引号"_s};
                // Either quote character opens a string, and only the same one closes it; a
                // doubled quote inside stands for one quote, so 'it''s' yields it's.
                if (m_s.at(m_i) == c) {
                    if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == c) {
                        text += c;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s.at(m_i++);
            }
            ExprNode *n = node(ExprNode::String, pos);
            n->text = text;
            return n;
        }
        if (accept(u"(")) {
            const Nest nest(*this, pos);
            ExprNode *n = parseOr();
            if (!accept(u")"))
                expected(u"“)”"_s);
            return n;
        }
        // A bracketed reference takes the same forms as a bare one, as [name] or [src.name].
        if (accept(u"[")) {
            const QString first = identifier();
            ExprNode *n = reference(pos, first);
            if (!accept(u"]"))
                expected(u"“]”"_s);
            return n;
        }
        if (isIdentChar(c)) {
            const QString first = identifier();
            // A name directly followed by "(" is a call, upper-cased so that function names match
            // in any case.
            if (accept(u"("))
                return call(pos, first.toUpper());
            return reference(pos, first);
        }
        expected(u"值"_s);
    }
    ExprNode *call(qsizetype pos, const QString &name)
    {
        static const QStringList known = {u"IIF"_s,     u"SUM"_s,    u"COUNT"_s, u"AVG"_s,  u"MIN"_s, u"MAX"_s,
                                          u"RMBUPPER"_s, u"FORMAT"_s, u"ROUND"_s, u"TRIM"_s, u"ABS"_s};
        if (!known.contains(name))
            throw ExpressionError{int(pos), u"未知的函数“%1”"_s.arg(name)};
        const Nest nest(*this, pos);
        ExprNode *n = node(ExprNode::Call, pos);
        n->text = name;
        if (!accept(u")")) {
            for (;;) {
                n->args.append(parseOr());
                if (accept(u")"))
                    break;
                if (!accept(u","))
                    expected(u"“,”或“)”"_s);
            }
        }
        // Functions not listed below take exactly one argument (RMBUPPER, TRIM, ABS); ROUND takes
        // 1–2, aggregates 1–2, and COUNT 0–2.
        int minArgs = 1, maxArgs = 1;
        if (name == u"IIF"_s)
            minArgs = maxArgs = 3;
        else if (name == u"FORMAT"_s)
            minArgs = maxArgs = 2;
        else if (name == u"ROUND"_s)
            maxArgs = 2;
        else if (n->isAggregate()) {
            maxArgs = 2;
            if (name == u"COUNT"_s)
                minArgs = 0;
        }
        if (n->args.size() < minArgs || n->args.size() > maxArgs)
            throw ExpressionError{int(pos), u"函数 %1 的参数个数不对"_s.arg(name)};
        if (name == u"ROUND"_s && n->args.size() == 2) {
            // Places written as a number are checked now; any other expression when it is evaluated.
            const ExprNode *places = n->args.at(1);
            // Detects a negated literal such as ROUND(x, -1) so that it is rejected at parse time
            // with its true value of -1.
            const bool negative = places->type == ExprNode::Unary && places->text == u"-"_s;
            const ExprNode *literal = negative ? places->args.at(0) : places;
            if (literal->type == ExprNode::Number)
                roundPlaces(negative ? -literal->number : literal->number, places->position);
        }
        if (n->isAggregate() && n->args.size() == 2) {
            // The second argument of an aggregate is its scope, removed from args; it must be a
            // string literal such as "Group" in any case, and anything else throws.
            const ExprNode *s = n->args.takeLast();
            const QString scope = s->type == ExprNode::String ? s->text.toLower() : QString();
            if (scope == u"band"_s)
                n->scope = ExprNode::Scope::Band;
            else if (scope == u"group"_s)
                n->scope = ExprNode::Scope::Group;
            else if (scope == u"page"_s)
                n->scope = ExprNode::Scope::Page;
            else if (scope == u"report"_s)
                n->scope = ExprNode::Scope::Report;
            else
                throw ExpressionError{s->position, u"汇总范围应为 \"band\"、\"group\"、\"page\" 或 \"report\""_s};
        }
        return n;
    }

    Expression &m_e;
    const QString &m_s;
    qsizetype m_i = 0;
    int m_depth = 0;
};

bool Expression::parse(const QString &source, ExpressionError *error)
{
    // The source is stored first because the parser holds a reference to m_source, and state is
    // cleared so a failed parse leaves nothing from an earlier one.
    m_source = source;
    m_nodes.clear();
    m_root = nullptr;
    if (source.size() > MaxLength) {
        if (error)
            *error = {MaxLength, u"表达式超过 %1 个字符"_s.arg(MaxLength)};
        return false;
    }
    try {
        ExpressionParser p(*this, m_source);
        m_root = p.parseAll();
        return true;
    } catch (const ExpressionError &e) {
        m_nodes.clear();
        m_root = nullptr;
        if (error)
            *error = e;
        return false;
    }
}

QVector<const ExprNode *> Expression::aggregates() const
{
    QVector<const ExprNode *> out;
    // Nodes are created children first, so nested aggregates come before their parents.
    for (const auto &n : m_nodes)
        if (n->isAggregate())
            out.append(n.get());
    return out;
}

bool Expression::needsTotals() const
{
    for (const auto &n : m_nodes) {
        if (n->isAggregate())
            return true;
        // TotalPages counts only as an unqualified reference in any case; a field of that name
        // does not.
        if (n->type == ExprNode::Reference && n->source.isEmpty()
            && n->name.compare(u"TotalPages"_s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Expression::usesName(const QString &name) const
{
    // Only unqualified references are matched, case-insensitively.
    for (const auto &n : m_nodes)
        if (n->type == ExprNode::Reference && n->source.isEmpty() && n->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant Expression::evaluate(ExpressionContext &ctx) const
{
    // An empty or failed expression evaluates to an invalid QVariant and raises no error.
    if (!m_root)
        return {};
    return evaluate(m_root, ctx);
}

namespace {

int compareValues(const QVariant &a, const QVariant &b, int pos)
{
    const bool an = value::isNumeric(a) || a.isNull(), bn = value::isNumeric(b) || b.isNull();
    // Two numbers, or a number against null, compare numerically with null as 0; two nulls fall
    // through to the text comparison and come out equal.
    if ((an && bn) && !(a.isNull() && b.isNull())) {
        const double x = value::toNumber(a, pos), y = value::toNumber(b, pos);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (value::isNumeric(a) != value::isNumeric(b)) {
        // A number against text that holds a number compares as numbers ("5" = 5).
        bool ok1 = false, ok2 = false;
        const double x = value::isNumeric(a) ? a.toDouble() : a.toString().trimmed().toDouble(&ok1);
        const double y = value::isNumeric(b) ? b.toDouble() : b.toString().trimmed().toDouble(&ok2);
        if ((value::isNumeric(a) || ok1) && (value::isNumeric(b) || ok2))
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Anything else compares as formatted text with a case-sensitive comparison, so 10 against
    // "abc" is a text comparison.
    return value::toText(a).compare(value::toText(b));
}

} // namespace

namespace {

/// A binary operator applied to the value so far and its right operand; AND and OR evaluate the
/// right operand only when it decides.
QVariant applyBinary(const ExprNode *n, const QVariant &a, ExpressionContext &ctx)
{
    const QString &op = n->text;
    if (op == u"AND"_s)
        return value::toBool(a) && value::toBool(Expression::evaluate(n->args.at(1), ctx));
    if (op == u"OR"_s)
        return value::toBool(a) || value::toBool(Expression::evaluate(n->args.at(1), ctx));
    const QVariant b = Expression::evaluate(n->args.at(1), ctx);
    if (op == u"&"_s)
        return value::toText(a) + value::toText(b);
    // Both operands are converted, so "3" + 4 gives 7; joining text is done only by "&".
    if (op == u"+"_s || op == u"-"_s || op == u"*"_s || op == u"/"_s) {
        const double x = value::toNumber(a, n->args.at(0)->position);
        const double y = value::toNumber(b, n->args.at(1)->position);
        double r = 0;
        if (op == u"+"_s)
            r = x + y;
        else if (op == u"-"_s)
            r = x - y;
        else if (op == u"*"_s)
            r = x * y;
        else if (y == 0)
            throw ExpressionError{n->position, u"除数为 0"_s};
        else
            r = x / y;
        // Catches overflow such as 1e308 * 10, whose result is infinite.
        if (!std::isfinite(r))
            throw ExpressionError{n->position, u"计算结果超出范围"_s};
        return r;
    }
    const int c = compareValues(a, b, n->position);
    if (op == u"="_s)
        return c == 0;
    if (op == u"<>"_s)
        return c != 0;
    if (op == u"<"_s)
        return c < 0;
    if (op == u">"_s)
        return c > 0;
    if (op == u"<="_s)
        return c <= 0;
    return c >= 0;
}

} // namespace

QVariant Expression::evaluate(const ExprNode *n, ExpressionContext &ctx)
{
    switch (n->type) {
    case ExprNode::Number:
        return n->number;
    case ExprNode::String:
        return n->text;
    case ExprNode::Reference:
        // Unqualified names go to the context's variables and qualified names to its fields.
        return n->source.isEmpty() ? ctx.variable(*n) : ctx.field(*n);
    case ExprNode::Unary: {
        const QVariant v = evaluate(n->args.at(0), ctx);
        if (n->text == u"NOT"_s)
            return !value::toBool(v);
        // The error position is the operand's, since it is the operand that failed to convert.
        return -value::toNumber(v, n->args.at(0)->position);
    }
    case ExprNode::Binary: {
        // A chain a + b + c … is a tree as deep as it is long: walk its left spine in a loop, so
        // only brackets and calls (bounded by MaxDepth) nest the evaluation.
        QVarLengthArray<const ExprNode *, 16> spine;
        const ExprNode *leftmost = n;
        while (leftmost->type == ExprNode::Binary) {
            spine.append(leftmost);
            leftmost = leftmost->args.at(0);
        }
        QVariant acc = evaluate(leftmost, ctx);
        // For a-b-c the spine holds [(a-b)-c, a-b] and the leftmost is a; walking it backwards
        // applies a-b first, then -c, which keeps the operators left-associative.
        for (qsizetype i = spine.size() - 1; i >= 0; --i)
            acc = applyBinary(spine.at(i), acc, ctx);
        return acc;
    }
    case ExprNode::Call: {
        const QString &f = n->text;
        // Aggregate values come from the context; their arguments are not evaluated here.
        if (n->isAggregate())
            return ctx.aggregate(*n);
        if (f == u"IIF"_s)
            return value::toBool(evaluate(n->args.at(0), ctx)) ? evaluate(n->args.at(1), ctx)
                                                               : evaluate(n->args.at(2), ctx);
        const QVariant a = evaluate(n->args.at(0), ctx);
        const int pos = n->args.at(0)->position;
        if (f == u"RMBUPPER"_s) {
            const double amount = value::toNumber(a, pos);
            // Written so that NaN is rejected too; the amount is then taken at 2 decimal places
            // for the upper-case form.
            if (!(std::fabs(amount) < 1e16))
                throw ExpressionError{pos, u"金额 %1 太大，无法大写"_s.arg(QString::number(amount, 'g', 10))};
            return ReportFormat::rmbUpper(dec::toUnits(amount, 2));
        }
        if (f == u"FORMAT"_s)
            return ReportFormat::format(a, value::toText(evaluate(n->args.at(1), ctx)));
        if (f == u"ROUND"_s) {
            // Places default to 0; a computed places value gets the same range check as a literal,
            // with its error at the second argument.
            const int places = n->args.size() > 1 ? roundPlaces(value::toNumber(evaluate(n->args.at(1), ctx),
                                                                                n->args.at(1)->position),
                                                                n->args.at(1)->position)
                                                  : 0;
            return dec::round(decimalNumber(value::toNumber(a, pos), places, pos), places);
        }
        if (f == u"TRIM"_s)
            return value::toText(a).trimmed();
        if (f == u"ABS"_s)
            return std::fabs(value::toNumber(a, pos));
        break;
    }
    }
    // Reached only when a call name passed the parser but has no branch here.
    throw ExpressionError{n->position, u"无法计算"_s};
}

} // namespace shd::report
