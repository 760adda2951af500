/*
 * Converts between a ReportTemplate and its XML file in both directions. Reader walks a
 * QXmlStreamReader once, filling the template through its setters, checking every number against a
 * range and every keyword against its list, and stopping at the first error with its line and
 * column. Attributes and elements it does not know are kept on the template, band or object, and
 * the writer puts them back. loadTemplate clears the template, runs the reader and hands out ids;
 * check loads and then parses every expression. save returns the loaded bytes for an unmodified
 * template, and write emits the layout with default values left out.
 */
#include "templatexml.h"

#include "reporttemplate.h"
#include "textexpression.h"

#include <QHash>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

QString num(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0"_s ? u"0"_s : s;
}

// Sides go out in the fixed order L, T, R, B; the reader takes the letters in any order.
QString frameText(int f)
{
    QString s;
    if (f & ReportObject::LeftSide)
        s += u'L';
    if (f & ReportObject::TopSide)
        s += u'T';
    if (f & ReportObject::RightSide)
        s += u'R';
    if (f & ReportObject::BottomSide)
        s += u'B';
    return s;
}

// Indexed by the Kind, HAlign and VAlign values: reader and writer convert by position, so each
// array's order must match its enum.
const char *const kindNames[] = {"text", "picture", "line", "rect", "barcode"};
const char *const hAlignNames[] = {"left", "center", "right"};
const char *const vAlignNames[] = {"top", "middle", "bottom"};

int indexOf(const char *const *names, int count, QStringView s)
{
    for (int i = 0; i < count; ++i)
        if (s == QLatin1StringView(names[i]))
            return i;
    return -1;
}

// ------------------------------------------------------------------------------------------
class Reader
{
public:
    Reader(ReportTemplate &t, const QByteArray &bytes, QHash<const QObject *, qint64> *lines = nullptr)
        : m_t(t)
        , m_xml(bytes)
        , m_lines(lines)
    {
    }

    bool run(QString *error);

private:
    // Only the first error is kept, with the reader's position at that moment, so a later failure
    // on the way out cannot hide its cause.
    bool fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error = u"第 %1 行第 %2 列：%3"_s.arg(m_xml.lineNumber()).arg(m_xml.columnNumber()).arg(what);
        return false;
    }
    bool readReport();
    bool readPage();
    bool readBand();
    bool readObject(ReportBand *band, ReportObject::Kind kind);
    /// An element this version does not know, kept whole; depth is its nesting in the file.
    XmlNode readUnknown(int depth);
    /// A number attribute within min … max (a file's sizes stay where layout and fonts work).
    bool number(const QString &attr, const QString &value, double *out, double min = -kMaxLength,
                double max = kMaxLength);
    // Also the upper bound for margins, widths and heights, and the negative bound for object
    // positions.
    static constexpr double kMaxLength = 10000; // millimetres: ten metres of paper
    bool flag(const QString &attr, const QString &value, bool *out);

    ReportTemplate &m_t;
    QXmlStreamReader m_xml;
    QHash<const QObject *, qint64> *m_lines;
    QString m_error;
};

bool Reader::number(const QString &attr, const QString &value, double *out, double min, double max)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Rejects text that is no number, and also nan and infinity, which the conversion can yield.
    if (!ok || !std::isfinite(v))
        return fail(u"属性 %1 的值“%2”不是数字"_s.arg(attr, value));
    if (v < min || v > max)
        return fail(u"属性 %1 的值 %2 超出范围（%3 至 %4）"_s.arg(attr, value).arg(min).arg(max));
    *out = v;
    return true;
}

bool Reader::flag(const QString &attr, const QString &value, bool *out)
{
    // Exact, case-sensitive spellings only: True or yes fail.
    if (value == u"1"_s || value == u"true"_s)
        *out = true;
    else if (value == u"0"_s || value == u"false"_s)
        *out = false;
    else
        return fail(u"属性 %1 的值“%2”应为 0 或 1"_s.arg(attr, value));
    return true;
}

bool Reader::run(QString *error)
{
    bool ok = false;
    // Skips the prolog, comments and whitespace up to the first element; a file with no element at
    // all ends with the no-report message below.
    while (!m_xml.atEnd()) {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (m_xml.name() != u"report"_s) {
                fail(u"根元素应为 <report>，而不是 <%1>"_s.arg(m_xml.name()));
                break;
            }
            ok = readReport();
            // Reading on to the end lets the stream reader flag a second root element or broken
            // trailing markup, which the error check below then reports.
            if (ok) {
                // Only whitespace and comments may follow the root.
                while (!m_xml.atEnd())
                    m_xml.readNext();
            }
            break;
        }
    }
    // A stream error becomes the message only when none of ours was set; ours wins, including the
    // nesting error that readUnknown also raises on the stream.
    if (m_xml.hasError() && m_error.isEmpty())
        fail(u"模板不是有效的 XML（%1）"_s.arg(m_xml.errorString()));
    if (!ok && m_error.isEmpty())
        m_error = u"模板不是有效的 XML：没有 <report> 元素"_s;
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

bool Reader::readReport()
{
    const auto attrs = m_xml.attributes();
    const QString version = attrs.value(u"version"_s).toString();
    bool isNumber = false;
    const int v = version.toInt(&isNumber);
    // A missing version reads as empty and fails like a non-number; versions above CurrentVersion
    // are refused rather than read in part.
    if (!isNumber || v < 1 || v > ReportTemplate::CurrentVersion)
        return fail(u"不支持的模板版本“%1”（本程序读取版本 1 至 %2）"_s.arg(version).arg(ReportTemplate::CurrentVersion));
    for (const QXmlStreamAttribute &a : attrs) {
        const QString n = a.name().toString(), val = a.value().toString();
        double d = 0;
        if (n == u"version"_s)
            continue;
        if (n == u"name"_s)
            m_t.setName(val);
        else if (n == u"font"_s)
            m_t.setFontFamily(val);
        else if (n == u"fontSize"_s) {
            // fontSize must lie in 0 … 1000; any attribute not named here is kept as given.
            if (!number(n, val, &d, 0, 1000))
                return false;
            m_t.setFontSize(d);
        } else
            m_t.unknownAttributes.append({n, val});
    }
    bool pageSeen = false;
    while (m_xml.readNextStartElement()) {
        // Only the first <page> sets the page; a second one is kept as an unknown child like any
        // other element, at depth 2.
        if (m_xml.name() == u"page"_s && !pageSeen) {
            pageSeen = true;
            if (!readPage())
                return false;
        } else if (m_xml.name() == u"band"_s) {
            if (!readBand())
                return false;
        } else {
            m_t.unknownChildren.append(readUnknown(2));
        }
        // readUnknown raises a stream error when nesting is too deep and still returns normally,
        // so it is caught here.
        if (m_xml.hasError())
            return false;
    }
    return !m_xml.hasError();
}

bool Reader::readPage()
{
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        const QString n = a.name().toString(), val = a.value().toString();
        double d = 0;
        if (n == u"size"_s) {
            if (val == u"A4"_s)
                m_t.setPaperSize(ReportTemplate::A4);
            else if (val == u"A3"_s)
                m_t.setPaperSize(ReportTemplate::A3);
            else if (val == u"A5"_s)
                m_t.setPaperSize(ReportTemplate::A5);
            else if (val == u"custom"_s)
                m_t.setPaperSize(ReportTemplate::Custom);
            else
                return fail(u"未知的纸张“%1”（A4、A3、A5 或 custom）"_s.arg(val));
        } else if (n == u"orientation"_s) {
            if (val == u"portrait"_s)
                m_t.setOrientation(ReportTemplate::Portrait);
            else if (val == u"landscape"_s)
                m_t.setOrientation(ReportTemplate::Landscape);
            else
                return fail(u"未知的纸张方向“%1”"_s.arg(val));
        } else if (n == u"width"_s || n == u"height"_s || n == u"left"_s || n == u"top"_s
                   || n == u"right"_s || n == u"bottom"_s) {
            const bool size = n == u"width"_s || n == u"height"_s;
            // Paper width and height must be at least 1 mm, margins at least 0.
            if (!number(n, val, &d, size ? 1 : 0, kMaxLength))
                return false;
            if (n == u"width"_s)
                m_t.setPaperWidth(d);
            else if (n == u"height"_s)
                m_t.setPaperHeight(d);
            else if (n == u"left"_s)
                m_t.setMarginLeft(d);
            else if (n == u"top"_s)
                m_t.setMarginTop(d);
            else if (n == u"right"_s)
                m_t.setMarginRight(d);
            else
                m_t.setMarginBottom(d);
        } else {
            m_t.unknownPageAttributes.append({n, val});
        }
    }
    // Child elements of <page> are skipped and not kept.
    m_xml.skipCurrentElement();
    return true;
}

bool Reader::readBand()
{
    // The band joins the template before its attributes are checked; when reading fails,
    // loadTemplate clears the template and the band goes with it.
    auto *band = new ReportBand(ReportBand::MasterData);
    m_t.addBand(band);
    // The start tag's line, kept for check's messages and for the dataset message below.
    const qint64 line = m_xml.lineNumber();
    if (m_lines)
        m_lines->insert(band, line);
    bool typeSeen = false;
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        const QString n = a.name().toString(), val = a.value().toString();
        double d = 0;
        bool b = false;
        if (n == u"type"_s) {
            ReportBand::Type t;
            if (!ReportBand::typeFromName(val, &t))
                return fail(u"未知的带类型“%1”"_s.arg(val));
            band->setType(t);
            typeSeen = true;
        } else if (n == u"id"_s) {
            // Ids up to 1e9, truncated: id="3.7" gives 3.
            if (!number(n, val, &d, 0, 1e9))
                return false;
            band->setId(int(d));
        } else if (n == u"name"_s) {
            band->setName(val);
        } else if (n == u"height"_s) {
            if (!number(n, val, &d, 0, kMaxLength))
                return false;
            band->setHeight(d);
        } else if (n == u"dataset"_s) {
            band->setDataset(val);
        } else if (n == u"group"_s) {
            band->setGroupExpression(val);
        } else if (n == u"padRows"_s) {
            if (!number(n, val, &d, 0, 100000))
                return false;
            // padRows 0 … 100000, truncated to an int like the id.
            band->setPadRows(int(d));
        } else if (n == u"stretch"_s || n == u"keepTogether"_s || n == u"firstPage"_s || n == u"lastPage"_s) {
            if (!flag(n, val, &b))
                return false;
            if (n == u"stretch"_s)
                band->setStretch(b);
            else if (n == u"keepTogether"_s)
                band->setKeepTogether(b);
            else if (n == u"firstPage"_s)
                band->setPrintOnFirstPage(b);
            else
                band->setPrintOnLastPage(b);
        } else {
            band->unknownAttributes.append({n, val});
        }
    }
    if (!typeSeen)
        return fail(u"带没有类型（type 属性）"_s);
    // A data band must name its dataset and a group header its expression; the type itself is
    // required in any attribute order, since typeSeen is checked only after all attributes.
    if (band->type() == ReportBand::MasterData && band->dataset().trimmed().isEmpty()) {
        // Set directly, so the message gives the recorded start-tag line and no column.
        m_error = u"第 %1 行：数据带“%2”没有指定数据集（dataset 属性）"_s.arg(line).arg(band->name());
        return false;
    }
    if ((band->type() == ReportBand::GroupHeader) && band->groupExpression().trimmed().isEmpty())
        return fail(u"分组带“%1”没有分组表达式（group 属性）"_s.arg(band->name()));
    while (m_xml.readNextStartElement()) {
        // Known object elements are read into the band; anything else is kept whole at depth 3.
        const int kind = indexOf(kindNames, 5, m_xml.name());
        if (kind >= 0) {
            if (!readObject(band, ReportObject::Kind(kind)))
                return false;
        } else {
            band->unknownChildren.append(readUnknown(3));
        }
    }
    return !m_xml.hasError();
}

bool Reader::readObject(ReportBand *band, ReportObject::Kind kind)
{
    auto *o = new ReportObject(kind);
    // As with bands, the object is attached first and its start-tag line recorded.
    band->addObject(o);
    if (m_lines)
        m_lines->insert(o, m_xml.lineNumber());
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        const QString n = a.name().toString(), val = a.value().toString();
        double d = 0;
        bool b = false;
        if (n == u"id"_s || n == u"x"_s || n == u"y"_s || n == u"width"_s || n == u"height"_s
            || n == u"fontSize"_s || n == u"frameWidth"_s) {
            // Ranges: id 0 … 1e9 (truncated), fontSize 0 … 1000, frameWidth 0 … 10000 mm, and x,
            // y, width and height -10000 … 10000 mm.
            const bool nonNegative = n == u"fontSize"_s || n == u"frameWidth"_s || n == u"id"_s;
            if (!number(n, val, &d, nonNegative ? 0 : -kMaxLength,
                        n == u"id"_s ? 1e9 : (n == u"fontSize"_s ? 1000 : kMaxLength)))
                return false;
            if (n == u"id"_s)
                o->setId(int(d));
            else if (n == u"x"_s)
                o->setX(d);
            else if (n == u"y"_s)
                o->setY(d);
            else if (n == u"width"_s)
                o->setWidth(d);
            else if (n == u"height"_s)
                o->setHeight(d);
            else if (n == u"fontSize"_s)
                o->setFontSize(d);
            else
                o->setFrameWidth(d);
        } else if (n == u"bold"_s || n == u"italic"_s || n == u"underline"_s || n == u"wrap"_s
                   || n == u"stretch"_s || n == u"keepAspect"_s) {
            if (!flag(n, val, &b))
                return false;
            if (n == u"bold"_s)
                o->setBold(b);
            else if (n == u"italic"_s)
                o->setItalic(b);
            else if (n == u"underline"_s)
                o->setUnderline(b);
            else if (n == u"wrap"_s)
                o->setWordWrap(b);
            else if (n == u"stretch"_s)
                o->setStretch(b);
            else
                o->setKeepAspect(b);
        } else if (n == u"name"_s) {
            o->setName(val);
        } else if (n == u"font"_s) {
            o->setFontFamily(val);
        } else if (n == u"align"_s) {
            const int i = indexOf(hAlignNames, 3, val);
            if (i < 0)
                return fail(u"未知的对齐方式“%1”"_s.arg(val));
            o->setHAlign(ReportObject::HAlign(i));
        } else if (n == u"valign"_s) {
            const int i = indexOf(vAlignNames, 3, val);
            if (i < 0)
                return fail(u"未知的垂直对齐方式“%1”"_s.arg(val));
            o->setVAlign(ReportObject::VAlign(i));
        } else if (n == u"frames"_s) {
            // Letters may repeat or come in any order; an empty value gives no frame.
            int f = 0;
            for (QChar c : val) {
                if (c == u'L')
                    f |= ReportObject::LeftSide;
                else if (c == u'T')
                    f |= ReportObject::TopSide;
                else if (c == u'R')
                    f |= ReportObject::RightSide;
                else if (c == u'B')
                    f |= ReportObject::BottomSide;
                else
                    return fail(u"边框“%1”只能由 L、T、R、B 组成"_s.arg(val));
            }
            o->setFrames(f);
        } else if (n == u"color"_s || n == u"fill"_s) {
            // Accepts what QColor::fromString accepts, such as #rrggbb or a named colour.
            const QColor c = QColor::fromString(val);
            if (!c.isValid())
                return fail(u"属性 %1 的颜色“%2”无效"_s.arg(n, val));
            if (n == u"color"_s)
                o->setColor(c);
            else
                o->setFillColor(c);
        } else if (n == u"format"_s) {
            o->setDisplayFormat(val);
        } else if (n == u"field"_s) {
            o->setDataField(val);
        } else if (n == u"barcode"_s && kind == ReportObject::Barcode) {
            if (val == u"code128"_s)
                o->setBarcodeType(ReportObject::Code128);
            else if (val == u"qr"_s)
                o->setBarcodeType(ReportObject::QRCode);
            else
                return fail(u"未知的条码类型“%1”（code128 或 qr）"_s.arg(val));
        } else {
            o->unknownAttributes.append({n, val});
        }
    }
    // Content: the text (or embedded picture as base64), then any unknown children.
    QString text;
    // Runs to the object's own end tag; nested unknown elements consume their own end tags inside
    // readUnknown.
    while (!m_xml.atEnd()) {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            // Text after a kept child element is only the file's indentation.
            if (o->unknownChildren.isEmpty())
                text += m_xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            o->unknownChildren.append(readUnknown(4));
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    if (m_xml.hasError())
        return false;
    if (kind == ReportObject::Picture) {
        // Decoding aborts on any invalid base64 character instead of skipping it; empty text gives
        // an empty picture.
        const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(u"图片“%1”的内嵌数据不是有效的 base64"_s.arg(o->name()));
        o->setPictureData(*decoded);
    } else {
        // Text and barcode content reach setText untrimmed, whitespace included.
        o->setText(text);
    }
    return true;
}

XmlNode Reader::readUnknown(int depth)
{
    XmlNode node;
    if (depth > TemplateXml::MaxNesting) {
        // Kept elements are read, stored and written back by recursion: the depth is bounded.
        fail(u"元素嵌套超过 %1 层"_s.arg(TemplateXml::MaxNesting));
        // Raising it on the stream ends every caller's reading loop, since atEnd and
        // readNextStartElement stop on an error.
        m_xml.raiseError(m_error);
        return node;
    }
    node.name = m_xml.name().toString();
    for (const QXmlStreamAttribute &a : m_xml.attributes())
        node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
    while (!m_xml.atEnd()) {
        const auto token = m_xml.readNext();
        // Only text before the first child is kept, and whitespace-only runs are dropped, so
        // indentation is not stored.
        if (token == QXmlStreamReader::Characters && node.children.isEmpty()) {
            if (!m_xml.isWhitespace())
                node.text += m_xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            node.children.append(readUnknown(depth + 1));
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return node;
}

// ------------------------------------------------------------------------------------------
void writeAttrs(QXmlStreamWriter &w, const XmlAttributes &attrs)
{
    // Pairs go out in their stored order, after the element's known attributes.
    for (const auto &a : attrs)
        w.writeAttribute(a.first, a.second);
}

void writeUnknown(QXmlStreamWriter &w, const XmlNode &n)
{
    if (n.text.isEmpty() && n.children.isEmpty()) {
        w.writeEmptyElement(n.name);
        writeAttrs(w, n.attributes);
        return;
    }
    w.writeStartElement(n.name);
    writeAttrs(w, n.attributes);
    // Text goes out before the children, so a node is written as text first and then its kept
    // children in order.
    if (!n.text.isEmpty())
        w.writeCharacters(n.text);
    for (const XmlNode &c : n.children)
        writeUnknown(w, c);
    w.writeEndElement();
}

void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    // Line and rect objects have no content, so they become empty elements unless they keep
    // unknown children.
    const QString element = QLatin1StringView(kindNames[o.kind()]);
    QString content;
    if (o.kind() == ReportObject::Picture)
        content = QString::fromLatin1(o.pictureData().toBase64());
    else if (o.kind() == ReportObject::Text || o.kind() == ReportObject::Barcode)
        content = o.text();
    // QXmlStreamWriter takes attributes only right after the start tag, so the element form is
    // chosen first and the content written last.
    if (content.isEmpty() && o.unknownChildren.isEmpty())
        w.writeEmptyElement(element);
    else
        w.writeStartElement(element);
    w.writeAttribute(u"id"_s, QString::number(o.id()));
    if (!o.name().isEmpty())
        w.writeAttribute(u"name"_s, o.name());
    w.writeAttribute(u"x"_s, num(o.x()));
    w.writeAttribute(u"y"_s, num(o.y()));
    w.writeAttribute(u"width"_s, num(o.width()));
    w.writeAttribute(u"height"_s, num(o.height()));
    if (o.kind() == ReportObject::Barcode)
        w.writeAttribute(u"barcode"_s, o.barcodeType() == ReportObject::QRCode ? u"qr"_s : u"code128"_s);
    if (!o.fontFamily().isEmpty())
        w.writeAttribute(u"font"_s, o.fontFamily());
    if (o.fontSize() != 0)
        w.writeAttribute(u"fontSize"_s, num(o.fontSize()));
    if (o.bold())
        w.writeAttribute(u"bold"_s, u"1"_s);
    if (o.italic())
        w.writeAttribute(u"italic"_s, u"1"_s);
    if (o.underline())
        w.writeAttribute(u"underline"_s, u"1"_s);
    // Alignment left and middle, frame width 0.2, black colour, no fill and keepAspect on are left
    // out; reading back gives a new ReportObject's own values for them, so the round trip holds
    // only while those equal these.
    if (o.hAlign() != ReportObject::Left)
        w.writeAttribute(u"align"_s, QLatin1StringView(hAlignNames[o.hAlign()]));
    if (o.vAlign() != ReportObject::Middle)
        w.writeAttribute(u"valign"_s, QLatin1StringView(vAlignNames[o.vAlign()]));
    if (o.wordWrap())
        w.writeAttribute(u"wrap"_s, u"1"_s);
    if (o.stretch())
        w.writeAttribute(u"stretch"_s, u"1"_s);
    if (o.frames() != ReportObject::NoFrame)
        w.writeAttribute(u"frames"_s, frameText(o.frames()));
    if (o.frameWidth() != 0.2)
        w.writeAttribute(u"frameWidth"_s, num(o.frameWidth()));
    if (o.color() != QColor(Qt::black))
        w.writeAttribute(u"color"_s, o.color().name());
    if (o.fillColor().isValid())
        w.writeAttribute(u"fill"_s, o.fillColor().name());
    if (!o.displayFormat().isEmpty())
        w.writeAttribute(u"format"_s, o.displayFormat());
    if (!o.dataField().isEmpty())
        w.writeAttribute(u"field"_s, o.dataField());
    // keepAspect is the one object flag written only when false.
    if (!o.keepAspect())
        w.writeAttribute(u"keepAspect"_s, u"0"_s);
    writeAttrs(w, o.unknownAttributes);
    if (content.isEmpty() && o.unknownChildren.isEmpty())
        return;
    if (!content.isEmpty())
        w.writeCharacters(content);
    for (const XmlNode &c : o.unknownChildren)
        writeUnknown(w, c);
    w.writeEndElement();
}

} // namespace

namespace {

// lines, when given, maps each band and object to its start-tag line for check.
bool loadTemplate(ReportTemplate &t, const QByteArray &bytes, QString *error, QHash<const QObject *, qint64> *lines)
{
    // Cleared first, and again on failure, so a failed load leaves an empty template rather than a
    // partial one.
    t.clear();
    // Empty or whitespace-only bytes fail before the XML reader runs.
    if (bytes.trimmed().isEmpty()) {
        if (error)
            *error = u"模板为空"_s;
        return false;
    }
    Reader reader(t, bytes, lines);
    if (!reader.run(error)) {
        t.clear();
        return false;
    }
    // Objects and bands without an id get one, so an editor can tell them apart.
    for (ReportBand *b : t.bands()) {
        // Each call rescans the template, so ids handed out in turn stay distinct: with ids 4 and
        // 0, the 0 becomes 5.
        if (b->id() <= 0)
            b->setId(t.nextId());
        for (ReportObject *o : b->objects())
            if (o->id() <= 0)
                o->setId(t.nextId());
    }
    // The setters above emitted changed and set the modified flag; it is reset last, with the
    // bytes kept for save.
    t.setLoadedBytes(bytes);
    t.setModified(false);
    return true;
}

} // namespace

bool TemplateXml::load(ReportTemplate &t, const QByteArray &bytes, QString *error)
{
    return loadTemplate(t, bytes, error, nullptr);
}

bool TemplateXml::check(const QByteArray &bytes, QString *error)
{
    ReportTemplate t;
    QHash<const QObject *, qint64> lines;
    if (!loadTemplate(t, bytes, error, &lines))
        return false;
    // Messages point to the line of the band's or object's start tag, as the reader recorded it.
    const auto refuse = [&](const QObject *at, const QString &what) {
        if (error)
            *error = u"模板第 %1 行: %2"_s.arg(lines.value(at)).arg(what);
        return false;
    };
    for (const ReportBand *b : t.bands()) {
        // A band without a name is called by its type name.
        const QString bandName = b->name().isEmpty() ? ReportBand::typeName(b->type()) : b->name();
        ExpressionError e;
        if (b->type() == ReportBand::GroupHeader) {
            Expression group;
            if (!group.parse(b->groupExpression(), &e))
                return refuse(b, u"带“%1”的分组表达式，%2"_s.arg(bandName, e.text()));
        }
        for (const ReportObject *o : b->objects()) {
            const QString who = o->name().isEmpty() ? u"对象 %1"_s.arg(o->id()) : u"对象“%1”"_s.arg(o->name());
            // Text and barcode content parse as text with embedded expressions; a picture's field
            // parses as one expression, only when set.
            if (o->kind() == ReportObject::Text || o->kind() == ReportObject::Barcode) {
                TextExpression text;
                if (!text.parse(o->text(), &e))
                    return refuse(o, u"%1（%2 带），%3"_s.arg(who, bandName, e.text()));
            } else if (o->kind() == ReportObject::Picture && !o->dataField().isEmpty()) {
                Expression field;
                if (!field.parse(o->dataField(), &e))
                    return refuse(o, u"%1（%2 带）的图片字段，%3"_s.arg(who, bandName, e.text()));
            }
        }
    }
    return true;
}

QByteArray TemplateXml::save(ReportTemplate &t)
{
    // An untouched template gives back the exact loaded bytes, formatting and comments included;
    // otherwise the written bytes become the new loaded bytes.
    if (!t.isModified() && !t.loadedBytes().isEmpty())
        return t.loadedBytes();
    QByteArray bytes = write(t);
    t.setLoadedBytes(bytes);
    t.setModified(false);
    return bytes;
}

QByteArray TemplateXml::write(const ReportTemplate &t)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(u"report"_s);
    // The version is always the current one, whatever the file that was read said.
    w.writeAttribute(u"version"_s, QString::number(ReportTemplate::CurrentVersion));
    if (!t.name().isEmpty())
        w.writeAttribute(u"name"_s, t.name());
    w.writeAttribute(u"font"_s, t.fontFamily());
    w.writeAttribute(u"fontSize"_s, num(t.fontSize()));
    writeAttrs(w, t.unknownAttributes);

    // An empty element, since a page's children are skipped on reading; width and height go out
    // only for a custom paper.
    w.writeEmptyElement(u"page"_s);
    static const char *const sizes[] = {"A4", "A3", "A5", "custom"};
    // Indexed by PaperSize, whose order A4, A3, A5, Custom this array follows.
    w.writeAttribute(u"size"_s, QLatin1StringView(sizes[t.paperSize()]));
    if (t.paperSize() == ReportTemplate::Custom) {
        w.writeAttribute(u"width"_s, num(t.paperWidth()));
        w.writeAttribute(u"height"_s, num(t.paperHeight()));
    }
    w.writeAttribute(u"orientation"_s, t.orientation() == ReportTemplate::Landscape ? u"landscape"_s : u"portrait"_s);
    w.writeAttribute(u"left"_s, num(t.marginLeft()));
    w.writeAttribute(u"top"_s, num(t.marginTop()));
    w.writeAttribute(u"right"_s, num(t.marginRight()));
    w.writeAttribute(u"bottom"_s, num(t.marginBottom()));
    writeAttrs(w, t.unknownPageAttributes);

    for (const ReportBand *b : t.bands()) {
        // A band with nothing inside uses the empty form; its attributes follow and the loop moves
        // on without an end tag.
        const bool empty = b->objects().isEmpty() && b->unknownChildren.isEmpty();
        if (empty)
            w.writeEmptyElement(u"band"_s);
        else
            w.writeStartElement(u"band"_s);
        w.writeAttribute(u"id"_s, QString::number(b->id()));
        w.writeAttribute(u"type"_s, ReportBand::typeName(b->type()));
        if (!b->name().isEmpty())
            w.writeAttribute(u"name"_s, b->name());
        w.writeAttribute(u"height"_s, num(b->height()));
        if (!b->dataset().isEmpty())
            w.writeAttribute(u"dataset"_s, b->dataset());
        if (!b->groupExpression().isEmpty())
            w.writeAttribute(u"group"_s, b->groupExpression());
        if (b->padRows() != 0)
            w.writeAttribute(u"padRows"_s, QString::number(b->padRows()));
        if (b->stretch())
            w.writeAttribute(u"stretch"_s, u"1"_s);
        if (b->keepTogether())
            w.writeAttribute(u"keepTogether"_s, u"1"_s);
        // firstPage and lastPage are written only when off.
        if (!b->printOnFirstPage())
            w.writeAttribute(u"firstPage"_s, u"0"_s);
        if (!b->printOnLastPage())
            w.writeAttribute(u"lastPage"_s, u"0"_s);
        writeAttrs(w, b->unknownAttributes);
        if (empty)
            continue;
        for (const ReportObject *o : b->objects())
            writeObject(w, *o);
        for (const XmlNode &c : b->unknownChildren)
            writeUnknown(w, c);
        w.writeEndElement();
    }
    // The report's unknown children go out after all bands, wherever they stood in the file.
    for (const XmlNode &c : t.unknownChildren)
        writeUnknown(w, c);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace shd::report
