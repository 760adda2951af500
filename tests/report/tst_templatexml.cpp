/*
 * Tests how TemplateXml loads and writes ReportTemplate. A canonical template must be written back
 * to identical bytes. An unedited hand-written file with unknown elements and attributes must save
 * back unchanged, and it keeps those unknown parts after an edit. Property changes must signal
 * only real changes and set a modified flag that saving clears. Bad input must fail with a Chinese
 * message and leave the template empty.
 */
#include "report/reporttemplate.h"
#include "report/templatexml.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

class TestTemplateXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void canonicalFileRoundTrips();
    void handWrittenFileSavesBackByteForByte();
    void editKeepsUnknownParts();
    void modelChangesAreSignalled();
    void badInput_data();
    void badInput();
};

// Our own writer's form of a small note template: loading and writing gives the same bytes.
static QByteArray canonical()
{
    // Ids run from 1 to 10 across bands and objects, which is why a newly allocated id must exceed
    // 10.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="送货单" font="WenQuanYi Micro Hei" fontSize="9">
  <page size="custom" width="241" height="140" orientation="portrait" left="5" top="5" right="5" bottom="5"/>
  <band id="1" type="pageHeader" height="12.5">
    <text id="2" name="Memo1" x="0" y="0" width="231" height="8" fontSize="14" bold="1" align="center">[rmdb_COMPANY.fCompanyName]</text>
    <picture id="3" name="Picture1" x="0" y="0" width="20" height="10"/>
    <barcode id="4" x="170" y="0" width="60" height="10" barcode="code128">[rpt_master.fNO]</barcode>
  </band>
  <band id="5" type="masterData" height="6" dataset="Rpt_Detail" padRows="8" stretch="1">
    <text id="6" x="0" y="0" width="60" height="6" wrap="1" stretch="1" frames="LTRB">[Rpt_Detail.FNAME]</text>
    <text id="7" x="60" y="0" width="30" height="6" align="right" frames="TRB" format="0.00">[Rpt_Detail.fMoney]</text>
    <line id="8" x="0" y="6" width="231" height="0" frameWidth="0.5"/>
  </band>
  <band id="9" type="pageFooter" height="8" firstPage="0">
    <text id="10" x="0" y="0" width="100" height="8" valign="bottom" color="#ff0000" fill="#eeeeee">第[Page]页 共[TotalPages]页</text>
  </band>
</report>
)"_ba;
}

void TestTemplateXml::canonicalFileRoundTrips()
{
    ReportTemplate t;
    QString error;
    QVERIFY2(TemplateXml::load(t, canonical(), &error), qPrintable(error));
    // A custom page takes its size from the width and height attributes.
    QCOMPARE(t.pageSize(), QSizeF(241, 140));
    QCOMPARE(t.bands().size(), 3);
    QCOMPARE(t.bands().at(1)->padRows(), 8);
    QVERIFY(!t.bands().at(2)->printOnFirstPage());
    // The lookup finds Picture1 under a lower-case name, so object names are matched without
    // regard to case.
    QCOMPARE(t.findObject(u"picture1"_s)->kind(), ReportObject::Picture);
    QCOMPARE(t.findObject(u"Memo1"_s)->hAlign(), ReportObject::Center);
    // The frames letters map to side flags: TRB becomes top, right and bottom, with no left side.
    QCOMPARE(t.bands().at(1)->objects().at(1)->frames(), int(ReportObject::TopSide | ReportObject::RightSide | ReportObject::BottomSide));
    QCOMPARE(t.bands().at(2)->objects().at(0)->fillColor(), QColor(u"#eeeeee"_s));
    // The writer's own output, not just the kept bytes.
    QCOMPARE(TemplateXml::write(t), canonical());
}

void TestTemplateXml::handWrittenFileSavesBackByteForByte()
{
    // Odd spacing, attribute order, comments and elements of a later version.
    const QByteArray bytes = R"(<?xml version="1.0"?>
<!-- made by hand -->
<report   fontSize="10" version="1" author="王">
 <page size="A4" orientation="landscape" top="7"/>
 <watermark opacity="0.3"><text>样本</text></watermark>
 <band type="reportTitle" height="20" colour="blue"><text x="1" y="1" width="50" height="8" shadow="1">标题<effect kind="glow"/></text><chart kind="pie"/></band>
</report>)"_ba;
    ReportTemplate t;
    QString error;
    QVERIFY2(TemplateXml::load(t, bytes, &error), qPrintable(error));
    // A4 in landscape gives width and height swapped, 297 x 210 mm.
    QCOMPARE(t.pageSize(), QSizeF(297, 210));
    QCOMPARE(t.bands().first()->objects().first()->text(), u"标题"_s);
    // Unedited, save returns the loaded bytes unchanged, so comments, spacing, attribute order and
    // unknown elements survive.
    QCOMPARE(TemplateXml::save(t), bytes);
}

void TestTemplateXml::editKeepsUnknownParts()
{
    const QByteArray bytes = R"(<report version="1" author="王"><watermark opacity="0.3"><text>样本</text></watermark>
<band type="reportTitle" height="20" colour="blue"><text x="1" y="1" width="50" height="8" shadow="1">标题<effect kind="glow"/></text><chart kind="pie"/></band></report>)"_ba;
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, bytes));
    t.bands().first()->objects().first()->setText(u"新标题"_s);
    const QByteArray saved = TemplateXml::save(t);
    // After an edit, save can no longer return the kept bytes and writes the template anew.
    QVERIFY(saved != bytes);

    ReportTemplate again;
    QString error;
    QVERIFY2(TemplateXml::load(again, saved, &error), qPrintable(error));
    // Unknown attributes and child elements are kept on the report, the band and the object alike,
    // so they are written out again.
    QCOMPARE(again.unknownAttributes, (XmlAttributes{{u"author"_s, u"王"_s}}));
    QCOMPARE(again.unknownChildren.size(), 1);
    QCOMPARE(again.unknownChildren.first().name, u"watermark"_s);
    QCOMPARE(again.unknownChildren.first().children.first().text, u"样本"_s);
    const ReportBand *band = again.bands().first();
    QCOMPARE(band->unknownAttributes, (XmlAttributes{{u"colour"_s, u"blue"_s}}));
    QCOMPARE(band->unknownChildren.first().name, u"chart"_s);
    const ReportObject *o = band->objects().first();
    QCOMPARE(o->text(), u"新标题"_s);
    QCOMPARE(o->unknownAttributes, (XmlAttributes{{u"shadow"_s, u"1"_s}}));
    QCOMPARE(o->unknownChildren.first().attributes, (XmlAttributes{{u"kind"_s, u"glow"_s}}));
    // Ids were given on load and stay with their objects.
    QVERIFY(o->id() > 0);
    QCOMPARE(o->id(), t.bands().first()->objects().first()->id());
    // Writing the re-read template is stable.
    QCOMPARE(TemplateXml::write(again), saved);
}

void TestTemplateXml::modelChangesAreSignalled()
{
    ReportTemplate t;
    QVERIFY(TemplateXml::load(t, canonical()));
    QVERIFY(!t.isModified());
    QSignalSpy spy(&t, &ReportTemplate::changed);
    ReportObject *o = t.findObject(u"Memo1"_s);
    // Setting through the meta-object must reach the same setter and emit changed, just as a
    // direct call does.
    o->setProperty("fontSize", 16.0); // through the meta-object, as a property panel does
    QCOMPARE(o->fontSize(), 16.0);
    QCOMPARE(spy.count(), 1);
    o->setFontSize(16);
    QCOMPARE(spy.count(), 1); // no change, no signal
    auto *added = t.bands().first()->addObject(new ReportObject(ReportObject::Rect));
    // nextId gives an id above every id in use, here above the 10 of the canonical template.
    added->setId(t.nextId());
    QVERIFY(added->id() > 10);
    QVERIFY(t.isModified());
    QVERIFY(TemplateXml::save(t) != canonical());
    // Saving clears the modified flag set by the edits above.
    QVERIFY(!t.isModified());
}

void TestTemplateXml::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << u"模板为空"_s;
    QTest::newRow("not xml") << "TPF0\x01\x02 binary report"_ba << u"第 1 行"_s;
    QTest::newRow("broken xml") << "<report version=\"1\">\n<band type=\"pageHeader\" height=\"5\">\n</report>"_ba
                                << u"第 3 行"_s;
    QTest::newRow("wrong root") << "<html><body/></html>"_ba << u"根元素应为 <report>，而不是 <html>"_s;
    QTest::newRow("no version") << "<report><band type=\"pageHeader\"/></report>"_ba << u"不支持的模板版本“”"_s;
    QTest::newRow("future version") << "<report version=\"7\"/>"_ba << u"不支持的模板版本“7”"_s;
    QTest::newRow("data band without dataset")
        << "<report version=\"1\">\n\n<band type=\"masterData\" name=\"明细\" height=\"6\"/></report>"_ba
        << u"第 3 行：数据带“明细”没有指定数据集"_s;
    QTest::newRow("unknown band type") << "<report version=\"1\"><band type=\"sidebar\"/></report>"_ba
                                       << u"未知的带类型“sidebar”"_s;
    QTest::newRow("bad number") << "<report version=\"1\"><band type=\"pageHeader\" height=\"abc\"/></report>"_ba
                                << u"属性 height 的值“abc”不是数字"_s;
    QTest::newRow("bad barcode") << "<report version=\"1\"><band type=\"pageHeader\"><barcode barcode=\"ean99\"/></band></report>"_ba
                                 << u"未知的条码类型“ean99”"_s;
}

void TestTemplateXml::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    ReportTemplate t;
    // A valid template is loaded first, so the checks below show that a failed load also discards
    // what was loaded before.
    QVERIFY(TemplateXml::load(t, canonical()));
    QString error;
    QVERIFY(!TemplateXml::load(t, bytes, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing of the failed load nor of the earlier template is left to be stored as if fine.
    QVERIFY(t.bands().isEmpty());
    QVERIFY(t.loadedBytes().isEmpty());
}

QTEST_GUILESS_MAIN(TestTemplateXml)
#include "tst_templatexml.moc"
