/*
 * Checks the report engine's outputs with external readers. It fills a test database with one
 * delivery note, three lines and a company row holding a generated logo. It then loads the
 * delivered templates or hand-written XML, binds datasets, records, variables and pictures by
 * name, and exports PDF, PNG and XLSX files into a temporary directory. The files are read back
 * with pdftotext, pdfimages, pdfinfo, zbarimg and unzip, and the checks look for text in their
 * standard output. initTestCase must run first, since the tests read the three shared datasets it
 * opens.
 */
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "report/tablesource.h"
#include "report/templatexml.h"

#include "data/dataset.h"
#include "testdatabase.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;
using namespace shd::report;

namespace {

// Returns only standard output, so callers match text the tool prints, not its error messages. The
// wait is 60000 ms; a tool that does not finish yields a marker text that fails the later contains
// checks.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return u"<%1 did not finish>"_s.arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads a template from the Qt resource tree; a missing resource gives an empty array rather than
// an error, so the load that follows reports the failure.
QByteArray delivered(const QString &name)
{
    QFile f(u":/delivered/report/"_s + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a 120 x 60 PNG in memory; notePdfReadsBack finds an image of exactly this size in the PDF
// to show the logo was embedded unscaled.
QByteArray logoPng()
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(u"#2060c0"_s));
    QPainter(&img).fillRect(20, 10, 40, 40, Qt::yellow);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deliveredTemplatesRoundTrip_data();
    void deliveredTemplatesRoundTrip();
    void deliveredTemplatesRenderTheirData_data();
    void deliveredTemplatesRenderTheirData();
    void notePdfReadsBack_data();
    void notePdfReadsBack();
    void barcodeDecodes_data();
    void barcodeDecodes();
    void spreadsheetHoldsNumbers();
    void cellFramesAsDrawn();

private:
    void bindNote(ReportEngine &engine);

    // Recreated by initTestCase; the datasets below read through its connection and are parented
    // to the test object.
    TestDatabase m_db;
    QTemporaryDir m_out;
    Dataset *m_master = nullptr;
    Dataset *m_detail = nullptr;
    Dataset *m_company = nullptr;
};

void TestReportOutput::initTestCase()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"update tCompanyInfo set fCompanyName=?, fLogo=?"_s);
    q.addBindValue(u"睿帆测试贸易有限公司"_s);
    // The logo goes in as raw PNG bytes; bindNote later reads them back from the fLogo field to
    // set Picture1.
    q.addBindValue(logoPng());
    QVERIFY(q.exec());
    // fID 7 ties this note to its lines and to the "where fID=7" datasets; famountmoney 1234.56
    // equals the sum of the three line amounts, 1000 + 200.06 + 34.5.
    QVERIFY(q.exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, flxr, flxdh, flxdz, fDate, fMaker, "
                   "fseller, fShch, famountmoney, Fstate) values (7, 'SH2026120001', 'HW0815', 'C001', '东方五金店', "
                   "'张三', '13800000000', '南京路 1 号', '2026-12-13', '李四', '王五', '沪A12345', 1234.56, '未打印')"_s));
    // Each tuple starts with "(" for readability; mid(1) drops it because the statement text
    // already ends with "values (7, ". Each fMoney is fQty times fUnitPrice, for example 2 x
    // 100.03 = 200.06.
    const QStringList lines = {u"('001', '六角螺栓 M8', 'M8×40', '个', 100, 10, 1000)"_s,
                               u"('002', '平垫圈', 'Φ8', '包', 2, 100.03, 200.06)"_s,
                               u"('003', '弹簧垫片', 'Φ8', '盒', 3, 11.5, 34.5)"_s};
    for (const QString &l : lines)
        QVERIFY(q.exec(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) values (7, "_s
                       + l.mid(1)));

    m_master = new Dataset(&m_db.db(), this);
    m_master->setSql(u"select * from tsellout where fID=7"_s);
    m_detail = new Dataset(&m_db.db(), this);
    m_detail->setSql(u"select * from tselloutsub where fid=7 order by id"_s);
    m_company = new Dataset(&m_db.db(), this);
    m_company->setSql(u"select * from tCompanyInfo"_s);
    // All three must open here, because tests bind them without opening them again and bindNote
    // reads fLogo from the company dataset's current row.
    QVERIFY(m_master->open() && m_detail->open() && m_company->open());
    QCOMPARE(m_detail->recordCount(), 3);
    QVERIFY(m_out.isValid());
}

void TestReportOutput::deliveredTemplatesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = QDir(u":/delivered/report"_s).entryList({u"*.rmf"_s});
    // The count pins the set of delivered templates; adding or removing a file fails this data
    // function rather than silently changing the rows.
    QCOMPARE(names.size(), 12);
    for (const QString &n : names)
        QTest::newRow(qPrintable(n)) << n;
}

void TestReportOutput::deliveredTemplatesRoundTrip()
{
    QFETCH(QString, name);
    const QByteArray bytes = delivered(name);
    ReportTemplate t;
    QString error;
    QVERIFY2(TemplateXml::load(t, bytes, &error), qPrintable(error));
    // save may hand back the bytes kept from the load, so the next comparison with write is what
    // proves the delivered files are already in the writer's canonical form.
    QCOMPARE(TemplateXml::save(t), bytes);
    QCOMPARE(TemplateXml::write(t), bytes); // our own canonical form, not just the kept bytes
}

void TestReportOutput::deliveredTemplatesRenderTheirData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("company");
    // Each row gives the template, the SQL its detail dataset runs, the record name the template
    // uses for the company, and the expected count of spreadsheet columns.
    QTest::addColumn<int>("columns"); // data columns the spreadsheet gets
    // The statements the report windows run before their first query.
    QTest::newRow("list") << u"shdlb.rmf"_s << u"select * from tsellout"_s << u"RMDBDataSet1"_s << 14;
    QTest::newRow("statement") << u"dzd.rmf"_s << u"select * from view_cpfh_mx"_s << u"rmdb_COMPANY"_s << 10;
    QTest::newRow("monthly statement") << u"yjd.rmf"_s
                                       << u"select 1 as id, 'x' as fname, fNO as fdh1, famountmoney as fje1, fNO as fdh2, "
                                          "famountmoney as fje2, null as fdh3, null as fje3, null as fdh4, null as fje4 from tsellout"_s
                                       << u"rmdb_COMPANY"_s << 8;
    QTest::newRow("goods") << u"hzbb_cp.rmf"_s
                           << u"select fcode,fname,fspec,fcolor,funits,sum(fqty) as fqty,sum(fmoney) as fmoney, "
                              "sum(fmoney)/sum(fqty) as Funitprice from view_cpfh_mx group by fcode,fname,fspec,fcolor,funits"_s
                           << u"rmdb_COMPANY"_s << 7;
    QTest::newRow("customers") << u"hzbb_kh.rmf"_s
                               << u"select fkhbh,fkhmc,sum(famountmoney) as famountmoney,count(*) as sl  from tsellout group by fkhbh,fkhmc"_s
                               << u"rmdb_COMPANY"_s << 4;
    QTest::newRow("salesmen") << u"hzbb_ywy.rmf"_s
                              << u"select fseller,sum(famountmoney) as famountmoney,count(*) as sl  from tsellout group by fseller"_s
                              << u"rmdb_COMPANY"_s << 3;
    QTest::newRow("vehicles") << u"hzbb_shch.rmf"_s
                              << u"select fshch,sum(famountmoney) as famountmoney,count(*) as sl  from tsellout group by fshch"_s
                              << u"rmdb_COMPANY"_s << 3;
    // An empty statement selects the in-memory TableSource branch of the test instead of a
    // database query.
    QTest::newRow("annual goods") << u"hzbbnd_cp.rmf"_s << QString() << u"rmdb_COMPANY"_s << 29;
    QTest::newRow("annual customers") << u"hzbbnd_kh.rmf"_s << QString() << u"rmdb_COMPANY"_s << 14;
    QTest::newRow("annual salesmen") << u"hzbbnd_ywy.rmf"_s << QString() << u"rmdb_COMPANY"_s << 13;
}

void TestReportOutput::deliveredTemplatesRenderTheirData()
{
    QFETCH(QString, name);
    QFETCH(QString, statement);
    QFETCH(QString, company);
    QFETCH(int, columns);
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromBytes(delivered(name), &error), qPrintable(error));
    Dataset rows(&m_db.db());
    if (statement.isEmpty()) {
        // The annual summaries print their month table from memory.
        QStringList fields{u"Fcode"_s, u"Fname"_s, u"fspec"_s, u"fcolor"_s, u"funits"_s};
        QVariantList row{u"001"_s, u"六角螺栓 M8"_s, u"M8×40"_s, u"黑"_s, u"个"_s};
        // Five fixed fields plus n and m for each of the twelve months give 29 fields, matching
        // the 29 columns of the annual goods row; only month 12 holds values, the rest are null.
        for (int m = 1; m <= 12; ++m) {
            fields << u"n%1"_s.arg(m) << u"m%1"_s.arg(m);
            row << (m == 12 ? QVariant(100.0) : QVariant()) << (m == 12 ? QVariant(1000.0) : QVariant());
        }
        engine.setDataSource(u"rmdb_detail"_s, std::make_shared<TableSource>(fields, QVector<QVariantList>{row}));
    } else {
        rows.setSql(statement); // left closed: the engine opens it, as a print before the first query does
        engine.setDataset(u"rmdb_detail"_s, &rows);
    }
    // The company record name differs between templates: the list uses RMDBDataSet1, the others
    // rmdb_COMPANY.
    engine.setRecord(company, m_company);
    engine.setVariable(u"DateFrom"_s, u"2026-12-01"_s);
    engine.setVariable(u"Year"_s, 2026);
    QVERIFY2(engine.prepare(&error), qPrintable(error));
    // The test data is small enough for one page, so only page 0's items are checked for width.
    QCOMPARE(engine.document().pageCount(), 1);
    // Every column fits on the paper.
    for (const DisplayItem &item : engine.document().items(0))
        QVERIFY2(item.rect.right() <= engine.document().pageSize().width() - 9.99, qPrintable(item.text));
    // Each template writes its own file, so the data rows do not overwrite one another in the
    // shared directory.
    const QString xlsx = m_out.filePath(name + u".xlsx"_s);
    QVERIFY2(engine.exportXlsx(xlsx, &error), qPrintable(error));
    const QString sheet = run(u"unzip"_s, {u"-p"_s, xlsx, u"xl/worksheets/sheet1.xml"_s});
    // Converts the column count to a spreadsheet column name. For 14: 'A' + 13 gives N. For 29:
    // (28 / 26) - 1 = 0 gives A and 28 % 26 = 2 gives C, so AC.
    const QString lastColumn = columns > 26 ? QString(QChar(u'A' + (columns - 1) / 26 - 1)) + QChar(u'A' + (columns - 1) % 26)
                                            : QString(QChar(u'A' + columns - 1));
    // Only the start of the dimension is matched, so the column count is checked but not the
    // number of rows.
    QVERIFY2(sheet.contains(u"<dimension ref=\"A1:%1"_s.arg(lastColumn)), qPrintable(sheet.left(400)));
}

// Binds the names the delivery-note templates refer to: the note as a record, its lines as a
// dataset, the company as a record, and the logo picture.
void TestReportOutput::bindNote(ReportEngine &engine)
{
    engine.setRecord(u"rpt_master"_s, m_master);
    engine.setDataset(u"Rpt_Detail"_s, m_detail);
    engine.setRecord(u"rmdb_COMPANY"_s, m_company);
    QVERIFY(engine.setPicture(u"Picture1"_s, m_company->value(u"fLogo"_s).toByteArray()));
}

void TestReportOutput::notePdfReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("A4") << u"delivery_a4.rmf"_s;
    // The second row uses a custom paper size, which the pdfinfo check below expects in points.
    QTest::newRow("241 x 140 continuous") << u"delivery_241x140.rmf"_s;
}

void TestReportOutput::notePdfReadsBack()
{
    QFETCH(QString, name);
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromBytes(delivered(name), &error), qPrintable(error));
    bindNote(engine);
    const QString pdf = m_out.filePath(name + u".pdf"_s);
    QVERIFY2(engine.exportPdf(pdf, &error), qPrintable(error));
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // The list covers header fields, each line, a line amount, the total in figures and in Chinese
    // capital numerals, the signature label, the date and the page count.
    for (const QString &expected : {u"睿帆测试贸易有限公司"_s, u"SH2026120001"_s, u"HW0815"_s, u"东方五金店"_s,
                                    u"六角螺栓 M8"_s, u"平垫圈"_s, u"弹簧垫片"_s, u"200.06"_s, u"1234.56"_s,
                                    u"壹仟贰佰叁拾肆元伍角陆分"_s, u"客户签收："_s, u"2026-12-13"_s, u"第1页 共1页"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
    const QString images = run(u"pdfimages"_s, {u"-list"_s, pdf});
    QVERIFY2(images.contains(u" 120    60 "_s), qPrintable(images)); // the logo, at its own size
    const QString pdfinfo = run(u"pdfinfo"_s, {pdf});
    // Page sizes in points are millimetres / 25.4 x 72: A4 gives 595 x 842, and 241 x 140 mm gives
    // 683.1 x 396.9, which pdfinfo rounds to 683 x 397.
    QVERIFY2(pdfinfo.contains(name.contains(u"a4"_s) ? u"595 x 842 pts"_s : u"683 x 397 pts"_s), qPrintable(pdfinfo));

    // "Print what the grid shows": a row filter on the line dataset leaves its line out.
    m_detail->setRowFilter([](const Dataset &ds, int row) { return ds.sourceValue(row, u"fcode"_s).toString() != u"002"_s; });
    // The export result is saved and the filter cleared before checking it, so a failed export
    // cannot leave the shared detail dataset filtered for spreadsheetHoldsNumbers, which expects
    // all three lines.
    const bool ok = engine.exportPdf(pdf, &error);
    m_detail->setRowFilter({});
    QVERIFY2(ok, qPrintable(error));
    const QString filtered = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(!filtered.contains(u"平垫圈"_s));
    QVERIFY(filtered.contains(u"1034.50"_s));
}

void TestReportOutput::barcodeDecodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("code 128") << u"code128"_s << u"SH2026120001"_s << u"CODE-128:SH2026120001"_s;
    QTest::newRow("qr") << u"qr"_s << u"SH2026120001 东方五金店"_s << u"QR-Code:SH2026120001 东方五金店"_s;
}

void TestReportOutput::barcodeDecodes()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(QString, decoded);
    // Fills in width, height and type: a square 30 x 30 mm symbol for QR, a 60 x 15 mm strip for
    // Code 128; the content comes from the Code variable.
    const QByteArray xml = uR"(<report version="1"><page size="A5"/>
<band type="pageHeader" height="40"><barcode x="10" y="5" width="%1" height="%2" barcode="%3">[Code]</barcode></band></report>)"_s
                               .arg(type == u"qr"_s ? u"30"_s : u"60"_s, type == u"qr"_s ? u"30"_s : u"15"_s, type)
                               .toUtf8();
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromBytes(xml, &error), qPrintable(error));
    engine.setVariable(u"Code"_s, data);
    const QString png = m_out.filePath(type + u".png"_s);
    QVERIFY2(engine.exportPng(png, 300, &error), qPrintable(error));
    // The page is A5, 148 mm wide, so at 300 dpi the image is 148 / 25.4 x 300 = 1748.03, rounded
    // to 1748 pixels.
    QCOMPARE(QImage(png).width(), qRound(148 / 25.4 * 300));
    // With -q, zbarimg prints only the decoded symbols as type:data lines, which the expected
    // values in the data rows match after trimming.
    const QString out = run(u"zbarimg"_s, {u"-q"_s, png});
    QCOMPARE(out.trimmed(), decoded);
}

void TestReportOutput::spreadsheetHoldsNumbers()
{
    ReportEngine engine;
    QString error;
    QVERIFY(engine.loadFromBytes(delivered(u"delivery_a4.rmf"_s)));
    bindNote(engine);
    // The path is passed without an extension; the unzip calls below add it themselves.
    const QString xlsx = m_out.filePath(u"note"_s); // ".xlsx" is added
    QVERIFY2(engine.exportXlsx(xlsx, &error), qPrintable(error));
    const QString sheet = run(u"unzip"_s, {u"-p"_s, xlsx + u".xlsx"_s, u"xl/worksheets/sheet1.xml"_s});
    const QString strings = run(u"unzip"_s, {u"-p"_s, xlsx + u".xlsx"_s, u"xl/sharedStrings.xml"_s});
    // Header from the column header, the three lines, amounts as numbers.
    for (const QString &s : {u"序号"_s, u"品名"_s, u"金额"_s, u"六角螺栓 M8"_s, u"弹簧垫片"_s})
        QVERIFY2(strings.contains(s), qPrintable(s));
    // Amounts must appear as <v> numeric cell values, not shared strings; 1000 is written without
    // decimals.
    for (const QString &v : {u"<v>1000</v>"_s, u"<v>200.06</v>"_s, u"<v>34.5</v>"_s, u"<v>100.03</v>"_s})
        QVERIFY2(sheet.contains(v), qPrintable(v + u"\n"_s + sheet));
    // A1:I4 means nine columns and four rows: the header row plus the three note lines.
    QVERIFY(sheet.contains(u"<dimension ref=\"A1:I4\"/>"_s));
}

void TestReportOutput::cellFramesAsDrawn()
{
    // Two cells side by side, a gap, then a framed cell followed by a filled one with no left
    // side: its fill covers the right half of its neighbour's side, as it is painted later.
    const QByteArray xml = uR"(<report version="1"><page size="A5" left="0" top="0" right="0" bottom="0"/>
<band type="pageHeader" height="40">
<text x="10" y="10" width="20" height="10" frames="LTRB" frameWidth="1">甲</text>
<text x="30" y="10" width="20" height="10" frames="LTRB" frameWidth="1">乙</text>
<text x="60" y="10" width="20" height="10" frames="LTRB" frameWidth="1"></text>
<text x="80" y="10" width="20" height="10" frames="TRB" frameWidth="1" fill="#ff0000"></text>
<text x="10" y="20" width="40" height="10" frames="LTRB" frameWidth="1">丙</text>
</band></report>)"_s.toUtf8();
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromBytes(xml, &error), qPrintable(error));
    QVERIFY2(engine.prepare(&error), qPrintable(error));
    // 254 dpi divided by 25.4 mm per inch gives exactly 10 pixels per millimetre, so the at lambda
    // only multiplies by 10.
    const QImage page = engine.document().renderPage(0, 254); // ten pixels a millimetre
    const auto at = [&](double xMm, double yMm) { return page.pixelColor(qRound(xMm * 10), qRound(yMm * 10)); };
    // A threshold rather than exact black, since frame edges may be drawn with antialiasing.
    const auto dark = [&](double x, double y) { return at(x, y).lightness() < 60; };
    // Every side of the grid is there: tops, the shared middle line, the sides, the bottom.
    for (const QPointF &p : {QPointF(15, 10), QPointF(40, 10), QPointF(30, 15), QPointF(10, 15), QPointF(50, 15),
                             QPointF(20, 20), QPointF(45, 20), QPointF(40, 30), QPointF(70, 10),
                             QPointF(90, 10), QPointF(60, 15), QPointF(90, 20), QPointF(100, 15)})
        QVERIFY2(dark(p.x(), p.y()), qPrintable(u"no frame at %1, %2 mm"_s.arg(p.x()).arg(p.y())));
    // No line across the gap, none inside the cells.
    for (const QPointF &p : {QPointF(55, 10), QPointF(55, 20), QPointF(20, 15), QPointF(30, 25), QPointF(70, 15)})
        QVERIFY2(at(p.x(), p.y()) == QColor(Qt::white), qPrintable(u"a line at %1, %2 mm"_s.arg(p.x()).arg(p.y())));
    // The fill painted after the framed cell covers the half of its side under the fill.
    QVERIFY(dark(79.7, 15));
    // The frame of the cell at x 60 to 80 is 1 mm wide and centred on x = 80; the filled cell
    // starts at 80, so 0.3 mm to the right is fill red while 0.3 mm to the left still shows the
    // frame.
    QCOMPARE(at(80.3, 15), QColor(Qt::red));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
