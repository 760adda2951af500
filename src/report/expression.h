#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace shd::report {

/// A fault in an expression, with the character position (0-based) it was found at.
struct ExpressionError
{
    int position = 0;
    QString message;
    /// "位置 5：…" as shown to the user.
    QString text() const;
};

/// One node of a parsed expression.
struct ExprNode
{
    enum Type { Number, String, Reference, Unary, Binary, Call };
    enum class Scope { Default, Band, Group, Page, Report };

    Type type = Number;
    int position = 0;
    double number = 0;
    QString text;      ///< string value, operator ("+", "<=", "AND" …) or upper-case function name
    QString source;    ///< of a reference "source.field"; empty for a plain name (Page, a variable)
    QString name;      ///< field or variable name
    QVector<ExprNode *> args;
    Scope scope = Scope::Default; ///< of an aggregate
    // Filled by whoever evaluates, to find a reference or an aggregate again quickly.
    mutable int slot = -1;
    mutable int index = -1;

    bool isAggregate() const;
};

/// What an expression reads when it is evaluated. Implementations throw ExpressionError for a
/// name they do not know.
class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    /// Page, TotalPages, Line, Date, Title or a variable set by the caller.
    virtual QVariant variable(const ExprNode &ref) = 0;
    virtual QVariant field(const ExprNode &ref) = 0;
    /// SUM/COUNT/AVG/MIN/MAX: the value accumulated for the node's scope.
    virtual QVariant aggregate(const ExprNode &call) = 0;
};

/// A parsed expression: [source.field] or source.field, Page, TotalPages, numbers, "strings",
/// + - * / (null counts as 0), & (concatenation), = <> < > <= >=, AND OR NOT, IIF, aggregates
/// SUM/COUNT/AVG/MIN/MAX(expr[, "band"|"group"|"page"|"report"]), RMBUPPER, FORMAT, ROUND, TRIM, ABS.
class Expression
{
public:
    /// Limits that are part of the template format: deeper or longer expressions are refused
    /// when they are read, so no file can make the parser or the evaluator run out of stack.
    static constexpr int MaxDepth = 200;     ///< nested brackets, calls, signs and NOTs
    static constexpr int MaxLength = 4000;   ///< characters of one expression
    static constexpr int MaxRoundPlaces = 10; ///< ROUND(x, places): places 0 … 10

    Expression() = default;
    Expression(Expression &&) = default;
    Expression &operator=(Expression &&) = default;

    /// Parses; on failure *error says where.
    bool parse(const QString &source, ExpressionError *error = nullptr);
    bool isValid() const { return m_root != nullptr; }
    QString source() const { return m_source; }
    const ExprNode *root() const { return m_root; }
    /// Every aggregate call in the expression (nested ones first).
    QVector<const ExprNode *> aggregates() const;
    /// Whether evaluating needs something known only at the end (TotalPages) or an aggregate.
    bool needsTotals() const;
    bool usesName(const QString &name) const;

    /// Evaluates the whole expression; throws ExpressionError.
    QVariant evaluate(ExpressionContext &ctx) const;
    /// Evaluates one node (an aggregate's argument, say); throws ExpressionError.
    static QVariant evaluate(const ExprNode *node, ExpressionContext &ctx);

private:
    friend class ExpressionParser;
    QString m_source;
    std::vector<std::unique_ptr<ExprNode>> m_nodes;
    ExprNode *m_root = nullptr;
};

/// Arithmetic and conversion rules the evaluator and the aggregates share.
namespace value {
bool isNumeric(const QVariant &v);
/// A number from a value; null and empty text are 0, text that is no number throws at `pos`.
double toNumber(const QVariant &v, int pos);
QString toText(const QVariant &v);
bool toBool(const QVariant &v);
} // namespace value

} // namespace shd::report
