/*
 * Tests how ReportRenderer lays bands out on pages. Each test loads a template from XML text with
 * TemplateXml::load, attaches a TableSource under a data set name, renders into a ReportDocument
 * and checks display items page by page. The statement template has a page header, column header
 * and footer, a data band, a summary and a page footer; tests add objects or band attributes
 * through its two placeholders. Text items are looked up by their left edge in page coordinates,
 * which include the 10 mm left margin, so an object at template x 60 is found at 70.
 */
#include "report/reportrenderer.h"
#include "report/reporttemplate.h"
#include "report/tablesource.h"
#include "report/templatexml.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

namespace {

// A5 statement: 190 mm between the margins; header 10, column header 6, column footer 6,
// page footer 6 leave 162 mm, so 27 rows of 6 mm fit on a page.
QByteArray statement(const QString &dataExtra = QString(), const QString &bandExtra = QString())
{
    // %1 adds objects to the data band after Line, and %2 adds attributes to the data band itself.
    return uR"(<report version="1" name="对帐单">
<page size="A5" left="10" top="10" right="10" bottom="10"/>
<band type="pageHeader" height="10"><text x="0" y="0" width="128" height="10">[Title]</text></band>
<band type="columnHeader" height="6"><text x="0" y="0" width="60" height="6">品名</text><text x="60" y="0" width="30" height="6">金额</text></band>
<band type="masterData" height="6" dataset="d" %2>
  <text name="Name" x="0" y="0" width="60" height="6" stretch="1" wrap="1">[d.name]</text>
  <text name="Money" x="60" y="0" width="30" height="6" stretch="1" format="0.00">[d.money]</text>
  <text name="Line" x="90" y="0" width="10" height="6">[Line]</text>%1
</band>
<band type="columnFooter" height="6"><text name="PageSum" x="60" y="0" width="30" height="6" format="0.00">[SUM(d.money)]</text></band>
<band type="reportSummary" height="6">
  <text name="ReportSum" x="0" y="0" width="30" height="6" format="0.00">[SUM(d.money)]</text>
  <text name="Nested" x="30" y="0" width="98" height="6">[SUM(d.qty * d.price)]|[FORMAT(SUM(d.qty) / COUNT(), "0.00")]|[IIF(SUM(d.money) > 100, "大", "小")]|[COUNT(d.note)]|[MAX(d.money) - MIN(d.money)]|[RMBUPPER(SUM(d.money))]</text>
</band>
<band type="pageFooter" height="6"><text name="PageNo" x="0" y="0" width="100" height="6">第[Page]页 共[TotalPages]页</text></band>
</report>)"_s.arg(dataExtra, bandExtra).toUtf8();
}

std::shared_ptr<TableSource> rows(int n)
{
    auto t = std::make_shared<TableSource>(QStringList{u"name"_s, u"money"_s, u"qty"_s, u"price"_s, u"note"_s});
    for (int i = 1; i <= n; ++i)
        t->appendRow({u"货品%1"_s.arg(i), i * 0.1 + 0.01, i, 0.5, i % 2 ? QVariant(u"x"_s) : QVariant()});
    return t;
}

QStringList texts(const ReportDocument &doc, int page, double x)
{
    QStringList out;
    for (const DisplayItem &item : doc.items(page))
        if (item.kind == DisplayItem::Text && qAbs(item.rect.x() - x) < 0.01)
            out << item.text;
    return out;
}

const DisplayItem *findText(const ReportDocument &doc, int page, const QString &text)
{
    for (const DisplayItem &item : doc.items(page))
        if (item.kind == DisplayItem::Text && item.text == text)
            return &item;
    return nullptr;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void threePageStatement();
    void bandThatDoesNotFitMovesWhole();
    void padding();
    void groups();
    void faults_data();
    void faults();
};

void TestReportLayout::threePageStatement()
{
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, statement()));
    ReportRenderer r(t);
    // The set is attached as D while the template names d, so the lookup must not depend on case.
    r.setDataSource(u"D"_s, rows(60));
    r.setTitle(u"客户对帐单"_s);
    ReportDocument doc;
    QString error;
    QVERIFY2(r.render(&doc, &error), qPrintable(error));
    QCOMPARE(doc.pageCount(), 3);

    qint64 pageCents = 0;
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(findText(doc, p, u"品名"_s), "column header repeated");
        QVERIFY(findText(doc, p, u"客户对帐单"_s));
        // Every footer, the first included, must show the final count of 3 pages.
        QVERIFY(findText(doc, p, u"第%1页 共3页"_s.arg(p + 1)));
        // The page sum is the sum of exactly the rows printed on that page.
        const QStringList money = texts(doc, p, 70);
        QVERIFY(money.size() >= 3);
        QCOMPARE(money.first(), u"金额"_s);
        qint64 rowsCents = 0;
        for (qsizetype i = 1; i < money.size() - 1; ++i)
            rowsCents += qRound64(money.at(i).toDouble() * 100);
        const qint64 footer = qRound64(money.last().toDouble() * 100);
        QCOMPARE(footer, rowsCents);
        pageCents += footer;
    }
    // 27 rows on each full page, in order.
    QCOMPARE(texts(doc, 0, 100).size(), 27);
    QCOMPARE(texts(doc, 1, 100).first(), u"28"_s);
    QCOMPARE(texts(doc, 2, 100).size(), 6);

    // Report sum: sum over i of (0.1 i + 0.01), exact to the cent; it equals the page sums.
    QVERIFY(findText(doc, 2, u"183.60"_s));
    QCOMPARE(pageCents, 18360);
    // Aggregates inside expressions: sum of qty × price, average, comparison, non-null count,
    // max − min, capitals.
    QVERIFY2(findText(doc, 2, u"915|30.50|大|30|5.9|壹佰捌拾叁元陆角整"_s),
             qPrintable(texts(doc, 2, 40).join(u'\n')));
}

void TestReportLayout::bandThatDoesNotFitMovesWhole()
{
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, statement({}, u"stretch=\"1\""_s)));
    auto data = rows(40);
    // Row 26 wraps to several lines and no longer fits below row 25.
    auto tall = std::make_shared<TableSource>(data->fieldNames());
    for (int i = 0; i < data->rowCount(); ++i) {
        QVariantList row;
        for (int f = 0; f < 5; ++f)
            row << data->value(i, f);
        // Only index 25, the 26th row, gets the name repeated twelve times; every other field is
        // copied unchanged.
        if (i == 25)
            row[0] = u"很长的货品名称，"_s.repeated(12);
        tall->appendRow(row);
    }
    ReportRenderer r(t);
    r.setDataSource(u"d"_s, tall);
    ReportDocument doc;
    QString error;
    QVERIFY2(r.render(&doc, &error), qPrintable(error));
    // Unstretched, row 26 would fit on page 1; grown, it moves whole to page 2, so page 1 ends at
    // row 25.
    QCOMPARE(texts(doc, 0, 100).last(), u"25"_s);
    QCOMPARE(texts(doc, 1, 100).first(), u"26"_s);
    const DisplayItem *name = nullptr, *money = nullptr;
    for (const DisplayItem &item : doc.items(1)) {
        if (item.text.startsWith(u"很长"_s))
            name = &item;
        // 2.61 is the money of row 26: 26 × 0.1 + 0.01.
        if (item.text == u"2.61"_s)
            money = &item;
    }
    QVERIFY(name && money);
    // Right below the repeated headers, grown to its text, and its neighbour grown alike.
    QCOMPARE(name->rect.top(), 10.0 + 10 + 6);
    QVERIFY(name->rect.height() > 12);
    QCOMPARE(money->rect.height(), name->rect.height());
    // The next row starts below the tall one.
    const DisplayItem *next = findText(doc, 1, u"27"_s);
    QVERIFY(next);
    QCOMPARE(next->rect.top(), name->rect.bottom());
}

void TestReportLayout::padding()
{
    ReportTemplate t;
    // A 6 mm frame in the data band makes each row, blank or not, countable as a Rect item;
    // padRows 10 asks for ten rows.
    QVERIFY(TemplateXml::load(t, statement(u"<rect x=\"0\" y=\"0\" width=\"100\" height=\"6\"/>"_s, u"padRows=\"10\""_s)));
    for (bool actual : {false, true}) {
        ReportRenderer r(t);
        r.setDataSource(u"d"_s, rows(3));
        // With actual rows only, the three data rows print without padding to ten.
        r.setPrintActualRows(actual);
        ReportDocument doc;
        QVERIFY(r.render(&doc));
        int frames = 0;
        for (const DisplayItem &item : doc.items(0))
            frames += item.kind == DisplayItem::Rect;
        QCOMPARE(frames, actual ? 3 : 10);
        QCOMPARE(texts(doc, 0, 100).filter(QRegularExpression(u"\\d"_s)).size(), 3); // blank rows carry no text
    }
    // More blank rows than the page holds: they fill the page and stop, and the summary still
    // fits on it (a line limit of 50 must not print pages of empty grid).
    ReportTemplate many;
    QVERIFY(TemplateXml::load(many, statement(u"<rect x=\"0\" y=\"0\" width=\"100\" height=\"6\"/>"_s, u"padRows=\"200\""_s)));
    ReportRenderer r(many);
    r.setDataSource(u"d"_s, rows(3));
    ReportDocument doc;
    QVERIFY(r.render(&doc));
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(findText(doc, 0, u"0.63"_s)); // the report sum of 0.11 + 0.21 + 0.31
    int frames = 0;
    for (const DisplayItem &item : doc.items(0))
        frames += item.kind == DisplayItem::Rect;
    QVERIFY(frames > 10);
    QVERIFY(frames < 200);
}

void TestReportLayout::groups()
{
    // No page element is given, so the default page applies; its text items are still expected at
    // x 10.
    const QByteArray xml = uR"(<report version="1">
<band type="groupHeader" height="6" group="d.customer"><text x="0" y="0" width="60" height="6">客户：[d.customer]</text></band>
<band type="masterData" height="6" dataset="d"><text x="0" y="0" width="60" height="6">[d.money]</text></band>
<band type="groupFooter" height="6"><text x="0" y="0" width="60" height="6" format="0.00">小计[SUM(d.money)]/[COUNT()]</text></band>
<band type="reportSummary" height="6"><text x="0" y="0" width="60" height="6" format="0.00">总计[SUM(d.money)]</text></band>
</report>)"_s.toUtf8();
    ReportTemplate t;
    QString error;
    QVERIFY2(TemplateXml::load(t, xml, &error), qPrintable(error));
    auto data = std::make_shared<TableSource>(QStringList{u"customer"_s, u"money"_s},
                                              QVector<QVariantList>{{u"甲"_s, 1.1}, {u"甲"_s, 2.2}, {u"乙"_s, 3.3}});
    ReportRenderer r(t);
    r.setDataSource(u"d"_s, data);
    ReportDocument doc;
    QVERIFY2(r.render(&doc, &error), qPrintable(error));
    // The footer's 0.00 format applies to each bracketed value in its text, so a COUNT() of 2
    // prints 2.00, while data rows have no format and print 1.1. Group totals restart for each
    // customer; the summary covers all three rows.
    QCOMPARE(texts(doc, 0, 10), (QStringList{u"客户：甲"_s, u"1.1"_s, u"2.2"_s, u"小计3.30/2.00"_s, u"客户：乙"_s,
                                             u"3.3"_s, u"小计3.30/1.00"_s, u"总计6.60"_s}));
}

void TestReportLayout::faults_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("message");
    // The renderer gets a set named other, so the template's d has no data.
    QTest::newRow("data set not given") << u"other"_s << QString() << u"数据集“d”没有提供"_s;
    // Position 11 counts from 1 within the object's text and lands on the d of d.nosuch; the
    // message also names the object and its band.
    QTest::newRow("unknown field") << u"d"_s << u"<text name=\"Bad\" x=\"0\" y=\"0\" width=\"9\" height=\"6\">[d.name] [d.nosuch]</text>"_s
                                   << u"对象“Bad”（masterData 带），位置 11：数据集“d”没有字段“nosuch”"_s;
    QTest::newRow("unknown name") << u"d"_s << u"<text x=\"0\" y=\"0\" width=\"9\" height=\"6\">[Foo + 1]</text>"_s
                                  << u"未知的名称“Foo”"_s;
}

void TestReportLayout::faults()
{
    QFETCH(QString, dataset);
    QFETCH(QString, extra);
    QFETCH(QString, message);
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, statement(extra)));
    ReportRenderer r(t);
    r.setDataSource(dataset, rows(2));
    ReportDocument doc;
    QString error;
    // Each fault must make render return false and leave the document with no pages.
    QVERIFY(!r.render(&doc, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(doc.pageCount(), 0);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
