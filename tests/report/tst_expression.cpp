/*
 * Tests the text expression language used in report objects. Each row text is parsed once by
 * TextExpression and then evaluated against RowContext, which answers variables and fields from
 * fixed hashes and refuses aggregates. The evaluate rows check the printed text under an optional
 * display format. The errors rows check the message and the zero-based position of parse and
 * evaluation faults. The rmbUpper rows check amounts in cents written in capitals by
 * ReportFormat::rmbUpper.
 */
#include "report/reportformat.h"
#include "report/textexpression.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

namespace {
// Fields and variables of one row, as the layout would give them.
class RowContext : public ExpressionContext
{
public:
    QVariantHash vars{{u"page"_s, 2}, {u"title"_s, u"对帐单"_s}, {u"datefrom"_s, u"2026-12-01"_s}};
    QVariantHash fields{{u"d.fqty"_s, 3.0},        {u"d.fprice"_s, 2.5},      {u"d.fmoney"_s, 1234.56},
                        {u"d.fnull"_s, QVariant()}, {u"d.fname"_s, u"螺丝 M6"_s}, {u"d.fdate"_s, u"2026-12-01 08:30:00"_s},
                        {u"d.ftext"_s, u"abc"_s},   {u"d.fbig"_s, 1234567.891}};
    QVariant variable(const ExprNode &ref) override
    {
        // The name is lowercased before lookup, so [Title] and [Page] find the keys title and
        // page; an unknown name throws with the node's own position, which the errors test then
        // checks.
        const QString key = ref.name.toLower();
        if (!vars.contains(key))
            throw ExpressionError{ref.position, u"未知的名称“%1”"_s.arg(ref.name)};
        return vars.value(key);
    }
    QVariant field(const ExprNode &ref) override
    {
        // The key joins source and name with a dot and lowercases the whole, so d.fqty resolves
        // whatever case the text uses; a missing key throws just as variable does.
        const QString key = (ref.source + u'.' + ref.name).toLower();
        if (!fields.contains(key))
            throw ExpressionError{ref.position, u"未知的字段“%1.%2”"_s.arg(ref.source, ref.name)};
        return fields.value(key);
    }
    QVariant aggregate(const ExprNode &call) override
    {
        // Every aggregate call throws, so no evaluate row can use SUM or COUNT; the SUM row in
        // errors_data passes only because its scope fault is raised before this is reached, since
        // this message would not match.
        throw ExpressionError{call.position, u"no aggregates here"_s};
    }
};
} // namespace

class TestExpression : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void evaluate_data();
    void evaluate();
    void errors_data();
    void errors();
    void rmbUpper_data();
    void rmbUpper();
};

void TestExpression::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("literal only") << u"客户签收："_s << QString() << u"客户签收："_s;
    QTest::newRow("field in brackets") << u"品名：[d.fname]"_s << QString() << u"品名：螺丝 M6"_s;
    QTest::newRow("bracketed field inside expression") << u"[[d.fqty] * [d.fprice]]"_s << u"0.00"_s << u"7.50"_s;
    QTest::newRow("null plus number is the number") << u"[d.fnull + 5]"_s << QString() << u"5"_s;
    QTest::newRow("null times number is 0") << u"[d.fnull * d.fqty]"_s << u"0.00"_s << u"0.00"_s;
    // Null printed alone yields empty text even under a numeric format, unlike the product above,
    // which is 0 and prints 0.00.
    QTest::newRow("null alone prints empty") << u"[[d.fnull]]"_s << u"0.00"_s << QString();
    // Multiplication binds first and the second minus is unary: 1 + 6 - (-1) gives 8.
    QTest::newRow("precedence") << u"[1 + 2 * 3 - -1]"_s << QString() << u"8"_s;
    QTest::newRow("parentheses and division") << u"[(1 + 2) / 4]"_s << QString() << u"0.75"_s;
    QTest::newRow("concatenation") << u"[d.fname & \"/\" & d.fqty]"_s << QString() << u"螺丝 M6/3"_s;
    QTest::newRow("iif true") << u"[IIF(d.fmoney > 1000, \"大额\", \"小额\")]"_s << QString() << u"大额"_s;
    // In a comparison null counts as 0, so the condition holds.
    QTest::newRow("iif on null") << u"[iif(d.fnull = 0, 'zero', 'other')]"_s << QString() << u"zero"_s;
    QTest::newRow("and or not") << u"[IIF(NOT (d.fqty < 1 OR d.fqty > 5) AND d.fname <> '', 1, 0)]"_s << QString() << u"1"_s;
    QTest::newRow("text compares as text") << u"[IIF(d.ftext >= 'abb', 'y', 'n')]"_s << QString() << u"y"_s;
    // The double nearest 2.675 lies just below it, so the expected 2.68 needs half-up rounding on
    // the decimal digits, not on the binary value.
    QTest::newRow("two decimals half up") << u"[2.675]"_s << u"0.00"_s << u"2.68"_s;
    QTest::newRow("four decimals") << u"[d.fprice]"_s << u"0.0000"_s << u"2.5000"_s;
    QTest::newRow("thousands") << u"[d.fbig]"_s << u"#,##0.00"_s << u"1,234,567.89"_s;
    QTest::newRow("negative thousands") << u"[-d.fbig]"_s << u"#,##0.00"_s << u"-1,234,567.89"_s;
    QTest::newRow("optional places") << u"[d.fprice]"_s << u"0.##"_s << u"2.5"_s;
    QTest::newRow("prefix and suffix") << u"[d.fmoney]"_s << u"¥0.00元"_s << u"¥1234.56元"_s;
    QTest::newRow("date text formatted") << u"[d.fdate]"_s << u"yyyy-MM-dd"_s << u"2026-12-01"_s;
    QTest::newRow("format function") << u"[FORMAT(d.fmoney, \"#,##0.0\")]"_s << QString() << u"1,234.6"_s;
    // 2.5 × 3.333 is 8.3325, which rounds to 8.33 at two places.
    QTest::newRow("round") << u"[ROUND(d.fprice * 3.333, 2)]"_s << QString() << u"8.33"_s;
    QTest::newRow("variables") << u"[Title]第[Page]页 [DateFrom]"_s << QString() << u"对帐单第2页 2026-12-01"_s;
    QTest::newRow("money in capitals") << u"[RMBUPPER(d.fmoney)]"_s << QString() << u"壹仟贰佰叁拾肆元伍角陆分"_s;
    QTest::newRow("quote doubled in string") << u"['it''s']"_s << QString() << u"it's"_s;
    QTest::newRow("bracket inside string") << u"[\"[x]\"]"_s << QString() << u"[x]"_s;
}

void TestExpression::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    TextExpression e;
    ExpressionError error;
    // A parse failure reports its own message; an evaluation failure arrives as a thrown
    // ExpressionError and becomes a test failure that shows the message.
    QVERIFY2(e.parse(text, &error), qPrintable(error.text()));
    RowContext ctx;
    try {
        QCOMPARE(e.evaluate(ctx, format), expected);
    } catch (const ExpressionError &err) {
        QFAIL(qPrintable(err.text()));
    }
}

void TestExpression::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    // Positions count from 0 over the whole text: 7 is the closing bracket where an operand was
    // expected.
    QTest::newRow("missing operand") << u"合计[1 + ]"_s << 7 << u"此处应为值"_s;
    QTest::newRow("unclosed bracket") << u"ab[d.fqty"_s << 2 << u"没有对应的“]”"_s;
    QTest::newRow("unknown function") << u"[FOO(1)]"_s << 1 << u"未知的函数“FOO”"_s;
    QTest::newRow("wrong argument count") << u"[IIF(1, 2)]"_s << 1 << u"参数个数不对"_s;
    QTest::newRow("bad scope") << u"[SUM(d.fqty, 'week')]"_s << 13 << u"汇总范围"_s;
    // Evaluation errors carry the position in the whole text, too.
    QTest::newRow("unknown field") << u"数量：[d.fqty + d.nosuch]"_s << 13 << u"未知的字段“d.nosuch”"_s;
    QTest::newRow("text in arithmetic") << u"[d.ftext * 2]"_s << 1 << u"“abc”不是数字"_s;
    // 8 is the index of the division sign; the zero divisor is the null field, found only at
    // evaluation.
    QTest::newRow("division by zero") << u"[d.fqty / d.fnull]"_s << 8 << u"除数为 0"_s;
}

void TestExpression::errors()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, message);
    TextExpression e;
    ExpressionError error;
    // A text that fails to parse keeps the parse error; one that parses must throw on evaluation,
    // or the row fails with no error.
    if (e.parse(text, &error)) {
        RowContext ctx;
        try {
            e.evaluate(ctx, QString());
            QFAIL("no error");
        } catch (const ExpressionError &err) {
            error = err;
        }
    }
    QVERIFY2(error.message.contains(message), qPrintable(error.text()));
    QCOMPARE(error.position, position);
    // The printed text numbers positions from 1, so a stored 7 is shown as position 8.
    QVERIFY(error.text().startsWith(u"位置 %1："_s.arg(position + 1)));
}

void TestExpression::rmbUpper_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << u"零元整"_s;
    QTest::newRow("five fen") << qint64(5) << u"伍分"_s;
    QTest::newRow("ten yuan") << qint64(1000) << u"壹拾元整"_s;
    // 10001001 cents is 100010 yuan and 1 fen, with zeros between ten-thousands and tens and
    // between yuan and fen.
    QTest::newRow("zeros in the middle") << qint64(10001001) << u"壹拾万零壹拾元零壹分"_s;
    QTest::newRow("jiao only") << qint64(123450) << u"壹仟贰佰叁拾肆元伍角整"_s;
    QTest::newRow("inner zero") << qint64(100500) << u"壹仟零伍元整"_s;
    QTest::newRow("wan with zero group") << qint64(1000000000) << u"壹仟万元整"_s;
    QTest::newRow("yi") << qint64(10000030000) << u"壹亿零叁佰元整"_s;
    QTest::newRow("negative") << qint64(-1250) << u"负壹拾贰元伍角整"_s;
}

void TestExpression::rmbUpper()
{
    QFETCH(qint64, cents);
    QFETCH(QString, expected);
    QCOMPARE(ReportFormat::rmbUpper(cents), expected);
}

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
