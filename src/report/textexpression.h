#pragma once

#include "expression.h"

#include <QString>
#include <QVector>

namespace shd::report {

/// An object's text: literal parts and bracketed expressions, "单号：[rpt_master.fNO]".
/// A bracket that holds a dotted name or an expression is evaluated; the rest prints as it is.
class TextExpression
{
public:
    /// On failure *error says where (position in the whole text).
    bool parse(const QString &text, ExpressionError *error = nullptr);
    /// The text with each expression replaced by its value in the display format.
    QString evaluate(ExpressionContext &ctx, const QString &format) const;
    /// The text is exactly one bracketed expression (a cell that can carry a number).
    bool isSingleExpression() const { return m_parts.size() == 1 && m_parts.first().isExpression; }
    /// The value of the single expression; throws ExpressionError.
    QVariant singleValue(ExpressionContext &ctx) const;
    bool isConstant() const;
    bool needsTotals() const;
    bool usesName(const QString &name) const;
    QVector<const ExprNode *> aggregates() const;

private:
    struct Part
    {
        bool isExpression = false;
        QString literal;
        int offset = 0; ///< where the expression starts in the whole text
        std::shared_ptr<Expression> expression;
    };
    QVector<Part> m_parts;
};

} // namespace shd::report
