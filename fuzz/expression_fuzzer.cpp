// Any text as a template expression: parsed (or refused with a position inside the text) and,
// when it parses, evaluated against fixed values; a fault is an ExpressionError, never more.
#include "report/expression.h"
#include "report/textexpression.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace shd::report;

namespace {

class FixedContext : public ExpressionContext
{
public:
    QVariant variable(const ExprNode &ref) override
    {
        const QString n = ref.name.toLower();
        if (n == QStringLiteral("page"))
            return 1;
        if (n == QStringLiteral("date"))
            return QDate(2026, 12, 14);
        if (n == QStringLiteral("title"))
            return QStringLiteral("送货单");
        throw ExpressionError{ref.position, QStringLiteral("unknown")};
    }
    QVariant field(const ExprNode &ref) override
    {
        switch (ref.name.size() % 5) {
        case 0:
            return QVariant();
        case 1:
            return 12.345;
        case 2:
            return QStringLiteral("钉子");
        case 3:
            return -0.005;
        default:
            return QStringLiteral("1e308");
        }
    }
    QVariant aggregate(const ExprNode &call) override
    {
        return call.args.isEmpty() ? QVariant(3) : Expression::evaluate(call.args.first(), *this);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    FixedContext ctx;
    Expression e;
    ExpressionError error;
    if (e.parse(text, &error)) {
        try {
            e.evaluate(ctx);
        } catch (const ExpressionError &) {
        }
    } else if (error.position < 0 || error.position > text.size() || error.message.isEmpty()) {
        std::abort(); // a refusal says where, inside the text
    }
    TextExpression t;
    if (t.parse(text, &error)) {
        try {
            t.evaluate(ctx, QStringLiteral("0.00"));
        } catch (const ExpressionError &) {
        }
    }
    return 0;
}
