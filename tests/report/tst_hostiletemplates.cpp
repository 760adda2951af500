// Templates come from files (shdctl template import, the template window's 导入): whatever one
// holds is refused when it is read, with the line and the position of the fault, or it prints
// (or stops with a message). Nothing crashes or runs out of memory.
#include "report/reportrenderer.h"
#include "report/reporttemplate.h"
#include "report/tablesource.h"
#include "report/templatestore.h"
#include "report/templatexml.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

namespace {

/// A one-band template: `objects` inside a data band over dataset d (line 3 of the file).
QByteArray withText(const QString &text, const QString &bandAttrs = u"height=\"6\""_s,
                    const QString &page = u"size=\"A5\""_s)
{
    // The text is HTML-escaped before insertion, so quotes, ampersands and angle brackets in an
    // expression survive as XML text; the text element sits on the fourth line, which is the line
    // read-time faults in it are reported on.
    return (uR"(<report version="1">
<page %3 left="10" top="10" right="10" bottom="10"/>
<band type="masterData" dataset="d" %2>
<text name="T" x="0" y="0" width="100" height="6">%1</text>
</band>
</report>)"_s)
        .arg(text.toHtmlEscaped(), bandAttrs, page)
        .toUtf8();
}

/// Rows computed on demand: as many as a test wants without holding them.
class CountingSource : public ReportDataSource
{
public:
    CountingSource(int rows, QVariantList values)
        : m_rows(rows)
        , m_values(std::move(values))
    {
    }
    int rowCount() const override { return m_rows; }
    QStringList fieldNames() const override { return {u"i"_s, u"v"_s, u"p"_s, u"z"_s}; }
    // Field 0 (i) is the one-based row number; fields 1 to 3 (v, p, z) take values[0] to values[2]
    // on every row, and an index past the list gives a null QVariant.
    QVariant value(int row, int field) const override { return field == 0 ? QVariant(row + 1) : m_values.value(field - 1); }

private:
    int m_rows;
    QVariantList m_values;
};

} // namespace

class TestHostileTemplates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedWhenRead_data();
    void refusedWhenRead();
    void printsOrStops_data();
    void printsOrStops();
    void deliveredTemplatesPass();
};

void TestHostileTemplates::refusedWhenRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // The 30,000 x elements are never closed, so the nesting limit must stop the read before the
    // malformed end of the document is met.
    QByteArray deepXml = "<report version=\"1\"><band type=\"reportTitle\" height=\"5\">";
    for (int i = 0; i < 30000; ++i)
        deepXml += "<x>";
    QTest::newRow("30,000 nested unknown elements") << deepXml << u"嵌套超过 200 层"_s;
    // report, band and text make three levels, and 198 k elements bring the depth to 201.
    QTest::newRow("201 nested elements in an object")
        << withText(QString()).replace("</text>", QByteArray("<k>").repeated(198) + QByteArray("</k>").repeated(198) + "</text>")
        << u"嵌套超过 200 层"_s;
    // The text is over 20,000 characters, so the 4000-character limit is what is reported.
    QTest::newRow("10,000 nested parentheses")
        << withText(u"["_s + QString(10000, u'(') + u"1"_s + QString(10000, u')') + u"]"_s) << u"超过 4000 个字符"_s;
    // 201 levels in 405 characters stay under the length limit, and the refusal names the template
    // line and the object.
    QTest::newRow("201 nested parentheses")
        << withText(u"["_s + QString(201, u'(') + u"1"_s + QString(201, u')') + u"]"_s) << u"模板第 4 行: 对象“T”"_s;
    // Unary minus, NOT and nested calls count toward the same 200-level limit as parentheses.
    QTest::newRow("300 minus signs") << withText(u"["_s + QString(300, u'-') + u"1]"_s) << u"嵌套超过 200 层"_s;
    QTest::newRow("NOT 300 times") << withText(u"["_s + u"NOT "_s.repeated(300) + u"1]"_s) << u"嵌套超过 200 层"_s;
    QTest::newRow("250 nested calls") << withText(u"["_s + u"ABS("_s.repeated(250) + u"1"_s + QString(250, u')') + u"]"_s)
                                      << u"嵌套超过 200 层"_s;
    // 1+ repeated 99,999 times plus a final 1 is 199,999 characters, far past the length limit.
    QTest::newRow("100,000-term chain") << withText(u"["_s + u"1+"_s.repeated(99999) + u"1]"_s) << u"超过 4000 个字符"_s;
    // Places given as a constant are checked when read; position 19 counts from 1 and lands on the
    // minus sign of -3.
    QTest::newRow("ROUND to -3 places") << withText(u"合计 [ROUND(123.456,-3)]"_s) << u"位置 19：ROUND 的小数位数应为 0 至 10"_s;
    QTest::newRow("ROUND to 40 places") << withText(u"[ROUND(123.456, 40)]"_s) << u"位置 17：ROUND"_s;
    QTest::newRow("ROUND to 1.5 places") << withText(u"[ROUND(1, 1.5)]"_s) << u"ROUND 的小数位数"_s;
    QTest::newRow("unknown function") << withText(u"[SYSTEM(\"rm\")]"_s) << u"未知的函数“SYSTEM”"_s;
    // A constant zero divisor is refused when read, at the division sign; a zero from the data is
    // caught only while printing, in printsOrStops.
    QTest::newRow("division by zero") << withText(u"[d.v / 0]"_s) << u"位置 6：除数为 0"_s;
    QTest::newRow("unclosed string") << withText(u"[\"abc]"_s) << u"模板第 4 行"_s;
    QTest::newRow("bad group expression")
        << QByteArray("<report version=\"1\">\n<band type=\"groupHeader\" height=\"5\" group=\"d.a +\"/>\n"
                      "<band type=\"masterData\" height=\"5\" dataset=\"d\"/>\n</report>")
        << u"模板第 2 行: 带“groupHeader”的分组表达式"_s;
    // Band and page sizes are range-checked as numbers: NaN, a negative height, 1e12 blank rows
    // and a 1e300 mm page are all refused.
    QTest::newRow("height nan") << withText(u"x"_s, u"height=\"nan\""_s) << u"不是数字"_s;
    QTest::newRow("padRows 1e12") << withText(u"x"_s, u"height=\"6\" padRows=\"1e12\""_s) << u"超出范围"_s;
    QTest::newRow("negative band height") << withText(u"x"_s, u"height=\"-5\""_s) << u"超出范围"_s;
    QTest::newRow("page 1e300 mm high") << withText(u"x"_s, u"height=\"6\""_s, u"size=\"custom\" width=\"100\" height=\"1e300\""_s)
                                        << u"超出范围"_s;
}

void TestHostileTemplates::refusedWhenRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString why;
    // validate must refuse the bytes, and its explanation must contain the expected piece; the
    // whole explanation is printed on mismatch.
    QVERIFY(!TemplateStore::validate(bytes, &why));
    QVERIFY2(why.contains(message), qPrintable(why));
}

void TestHostileTemplates::printsOrStops_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariantList>("values"); // d.v, d.p, d.z of every row
    QTest::addColumn<QString>("printed");     // a text on page 1, or empty when the print stops
    QTest::addColumn<QString>("error");       // the message when it stops
    QTest::addColumn<int>("maxItems");        // display items the print may hold at most

    const QVariantList plain{1.5, 2, 0};
    // 1998 copies of 1+ and a final 1 make 3,999 characters with the brackets, just inside the
    // length limit, and sum to 1999.
    QTest::newRow("1,999-term chain") << withText(u"["_s + u"1+"_s.repeated(1998) + u"1]"_s) << 1 << plain << u"1999"_s
                                      << QString() << 10;
    // 200 levels is accepted and prints, while 201 is refused above.
    QTest::newRow("200 nested parentheses")
        << withText(u"["_s + QString(200, u'(') + u"7"_s + QString(200, u')') + u"]"_s) << 1 << plain << u"7"_s << QString()
        << 10;
    // The three data rows still print, and the 100,000 blank rows of a zero-height band must keep
    // the whole print within ten display items.
    QTest::newRow("zero-height band, padRows 100000") << withText(u"[d.i]"_s, u"height=\"0\" padRows=\"100000\""_s) << 3
                                                      << plain << u"3"_s << QString() << 10;
    QTest::newRow("tiny band, padRows 100000") << withText(u"[d.i]"_s, u"height=\"0.001\" padRows=\"100000\""_s) << 3 << plain
                                               << u"1"_s << QString() << 1001;
    // The 30 mm page leaves 10 mm between its margins, so no two 15 mm rows share a page and
    // 10,001 rows would need more than 10,000 pages.
    QTest::newRow("10,001 pages") << withText(u"[d.i]"_s, u"height=\"15\""_s, u"size=\"custom\" width=\"100\" height=\"30\""_s)
                                  << 10001 << plain << QString() << u"打印超过 10000 页"_s << 0;
    // Places taken from a field pass the read-time check and are refused only on printing;
    // position 13 is d.p counted from 1.
    QTest::newRow("ROUND places from the data") << withText(u"[ROUND(d.v, d.p)]"_s) << 1 << QVariantList{123.456, -3, 0}
                                                << QString() << u"位置 13：ROUND 的小数位数"_s << 0;
    QTest::newRow("ROUND places from the data, in range") << withText(u"[ROUND(d.v, d.p)]"_s) << 1
                                                          << QVariantList{123.456, 2, 0} << u"123.46"_s << QString() << 10;
    QTest::newRow("division by zero from the data") << withText(u"[d.v / d.z]"_s) << 1 << plain << QString()
                                                    << u"对象“T”（masterData 带），位置 6：除数为 0"_s << 0;
    QTest::newRow("ROUND of 1e300") << withText(u"[ROUND(d.v, 2)]"_s) << 1 << QVariantList{1e300, 0, 0} << QString()
                                    << u"超出范围"_s << 0;
    QTest::newRow("RMBUPPER of 1e17") << withText(u"[RMBUPPER(d.v)]"_s) << 1 << QVariantList{1e17, 0, 0} << QString()
                                      << u"太大，无法大写"_s << 0;
    // 2000 rows of 1e13 total 2e16, which must stop the print with the range message.
    QTest::newRow("sum past 64 bits") << withText(u"[SUM(d.v)]"_s) << 2000 << QVariantList{1e13, 0, 0} << QString()
                                      << u"合计超出范围"_s << 0;
    // A 30-place format passes reading, yet 2.5 prints with only 10 places.
    QTest::newRow("format with 30 places") << withText(u"[d.v]"_s).replace("height=\"6\">", "height=\"6\" format=\"0.000000000000000000000000000000\">")
                                           << 1 << QVariantList{2.5, 0, 0} << u"2.5000000000"_s << QString() << 10;
}

void TestHostileTemplates::printsOrStops()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QVariantList, values);
    QFETCH(QString, printed);
    QFETCH(QString, error);
    QFETCH(int, maxItems);
    QString why;
    // Each row here must pass read-time validation; only then is it loaded and rendered.
    QVERIFY2(TemplateStore::validate(bytes, &why), qPrintable(why));
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, bytes));
    ReportRenderer r(t);
    r.setDataSource(u"d"_s, std::make_shared<CountingSource>(rows, values));
    ReportDocument doc;
    const bool ok = r.render(&doc, &why);
    if (!printed.isEmpty()) {
        QVERIFY2(ok, qPrintable(why));
        QStringList texts;
        int items = 0;
        // Texts and item counts are gathered over every page, so maxItems bounds the whole print.
        for (int p = 0; p < doc.pageCount(); ++p) {
            items += int(doc.items(p).size());
            for (const DisplayItem &item : doc.items(p))
                texts << item.text;
        }
        QVERIFY2(texts.contains(printed), qPrintable(texts.mid(0, 5).join(u'|')));
        QVERIFY2(items <= maxItems, qPrintable(QString::number(items)));
    } else {
        QVERIFY(!ok);
        QVERIFY2(why.contains(error), qPrintable(why));
        // A stopped print leaves the document with no pages, not the pages made before the fault.
        QCOMPARE(doc.pageCount(), 0);
    }
}

// The limits leave every delivered template as it was.
void TestHostileTemplates::deliveredTemplatesPass()
{
    const QDir dir(u":/delivered/report"_s);
    const QStringList files = dir.entryList({u"*.rmf"_s});
    // At least ten .rmf files must be found in the resource directory, so an empty or misplaced
    // resource cannot pass with nothing checked.
    QVERIFY(files.size() >= 10);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString why;
        QVERIFY2(TemplateStore::validate(f.readAll(), &why), qPrintable(name + u": "_s + why));
    }
}

QTEST_MAIN(TestHostileTemplates)
#include "tst_hostiletemplates.moc"
