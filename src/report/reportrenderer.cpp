/*
 * Lays a report template out into the pages of a ReportDocument, or writes its first data band as
 * a spreadsheet. RendererState compiles every band once: it parses texts, registers styles and
 * images in the document and numbers the aggregate calls. run() then places bands from top to
 * bottom: the page header, the title, each master-data band with its column header, group bands
 * and blank padding, and then the summary. Texts that need totals are left empty, each with a
 * snapshot of where it was placed; finish() fills them and the page footers. compile(), run() and
 * finish() must be called in that order on one state, which is also the expressions' context.
 */
#include "reportrenderer.h"

#include "reportformat.h"
#include "reporttemplate.h"
#include "textexpression.h"

#include "data/decimal.h"

#include <QDate>
#include <QFontMetricsF>
#include <QTextLayout>

#include <xlsxwriter.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

constexpr double mmPerInch = 25.4;
constexpr int measureDpi = 720;
constexpr int sumScale = 4; // sums are kept in integer ten-thousandths: exact to the cent

// A device of fixed resolution that text is measured on, so layout never depends on the screen.
const QImage &measureDevice()
{
    // A 1×1 image at 720 / 0.0254 ≈ 28346 dots per metre, built once, so that measuring never
    // depends on the screen.
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(measureDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// Lays the text out line by line at the given width (at least one pixel) and sums the line
// heights. The result is converted back from pixels at about 28.35 per mm. Without wrap, only
// explicit line breaks start new lines.
double textHeightMm(const QFont &font, const QString &text, double widthMm, bool wrap)
{
    const double pxPerMm = measureDpi / mmPerInch;
    QTextLayout layout(text, font, &measureDevice());
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    double height = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax(1.0, widthMm * pxPerMm));
        height += line.height();
    }
    layout.endLayout();
    return height / pxPerMm;
}

// Totals over one scope. rows counts every add, nulls included, for COUNT() without an argument;
// units is the exact sum in ten-thousandths.
struct Accumulator
{
    qint64 units = 0;
    int count = 0;   ///< values that were not null
    int rows = 0;
    double min = 0, max = 0;
    bool any = false;

    void add(const QVariant &v, int pos, bool numeric)
    {
        ++rows;
        if (v.isNull())
            return;
        if (!numeric) { // COUNT counts values of any kind
            ++count;
            return;
        }
        const double d = value::toNumber(v, pos);
        // Exact or refused: a total that no longer keeps its cents is never printed.
        const qint64 limit = dec::kMaxAmountCents * 100; // in ten-thousandths
        // Multiplying the cent limit by 100 gives ten-thousandths. A value that is out of range,
        // or a sum that overflows or reaches the limit, throws, and the whole render fails.
        const qint64 u = dec::fits(d, sumScale) ? dec::toUnits(d, sumScale) : limit;
        if (u >= limit || u <= -limit || __builtin_add_overflow(units, u, &units) || units >= limit || units <= -limit)
            throw ExpressionError{pos, u"合计超出范围（%1）：最多 13 位整数"_s.arg(QString::number(d, 'g', 10))};
        ++count;
        if (!any || d < min)
            min = d;
        if (!any || d > max)
            max = d;
        any = true;
    }
    // Adding 1.5, null and 2.5 gives rows 3, count 2, SUM 4, AVG 2, MIN 1.5 and MAX 2.5. With no
    // numbers at all, SUM is 0 while AVG, MIN and MAX are null.
    QVariant result(const QString &fn, bool countRows) const
    {
        if (fn == u"COUNT"_s)
            return countRows ? rows : count;
        if (fn == u"SUM"_s)
            return dec::fromUnits(units, sumScale);
        if (!any)
            return {};
        if (fn == u"AVG"_s)
            return dec::fromUnits(units, sumScale) / count;
        return fn == u"MIN"_s ? min : max;
    }
};

struct CompiledObject;
// One per aggregate call in any object's text. It totals the whole report, each page index and
// each group instance number over the rows of one master-data band.
struct Aggregate
{
    const ExprNode *node = nullptr;
    const CompiledObject *owner = nullptr;
    int dataBand = 0;      ///< index of the master-data band it accumulates over
    Accumulator report;
    QHash<int, Accumulator> page;
    QHash<int, Accumulator> group; ///< by group instance
};

// style and the image fields are indexes into the document, with -1 meaning none. A deferred text
// needs finished totals and is evaluated only in finish().
struct CompiledObject
{
    ReportObject *object = nullptr;
    TextExpression text;
    bool deferred = false;
    int style = -1;
    Expression pictureField;
    int embeddedImage = -1;
    int namedImage = -1;
    // Last picture read from a field, so a logo repeated on each page is stored once.
    QByteArray lastBytes;
    int lastImage = -1;
    // The text the band's last measuring evaluated (placing it again reads the same row), and
    // the heights measured so far by text: a column repeats its values, and laying a text out
    // is the slow part of measuring.
    QString measuredText;
    int measuredStamp = -1;
    QHash<QString, double> heights;
};

struct CompiledBand
{
    ReportBand *band = nullptr;
    std::vector<CompiledObject> objects;
    int sourceSlot = -1;   ///< master data: its source
    Expression group;      ///< group header
    int groupLevel = -1;   ///< group bands: their level, 0 outermost
    // measures is set only by a stretching text on a stretching band; without it, measure()
    // evaluates nothing.
    bool measures = false; ///< stretches with text
    int measureStamp = -1; ///< the measuring whose texts placing may reuse (-1: none)
    int measurePage = -1;  ///< the page it happened on
};

// What expressions read besides the inputs: page, line, group instance, band type and every
// source's current row.
struct Snapshot
{
    int page = 0;
    int line = 0;
    int groupInstance = -1;
    ReportBand::Type bandType = ReportBand::MasterData;
    QVector<int> rows;
};

struct Pending
{
    // Points into m_bands, which never grows after compile().
    const CompiledObject *object;
    Snapshot snapshot;
};

/// A layout that cannot end well (too many pages): the run stops with this message.
struct LayoutLimit
{
    QString message;
};

} // namespace

// ------------------------------------------------------------------------------------------
/// Everything one run of the layout needs; it is also the expressions' context.
class RendererState : public ExpressionContext
{
public:
    RendererState(const ReportTemplate &t, ReportDocument &doc)
        : m_t(t)
        , m_doc(doc)
    {
    }

    // inputs
    QVector<std::shared_ptr<ReportDataSource>> sources;
    // Parallel to sources: slot i is named sourceNames[i].
    QStringList sourceNames; // lower case, by slot
    QHash<QString, QVariant> variables;
    QHash<QString, QImage> pictures;
    QString title;
    bool printActualRows = false;

    bool compile(QString *error);
    void run();
    void finish();
    bool writeXlsx(const QString &path, QString *error);

    QVariant variable(const ExprNode &ref) override;
    QVariant field(const ExprNode &ref) override;
    QVariant aggregate(const ExprNode &call) override;

    QString faultText(const CompiledObject *o, const ExpressionError &e) const;
    const CompiledObject *current = nullptr; // the object being evaluated, for messages

private:
    int slotOf(const QString &name) const { return int(sourceNames.indexOf(name.toLower())); }
    ItemStyle styleOf(const ReportObject &o) const;
    CompiledBand *bandOf(ReportBand::Type type);
    double measure(CompiledBand &b);
    void place(CompiledBand &b, bool blank = false);
    void placeAt(CompiledBand &b, double y, double height, bool blank);
    void ensureSpace(double h);
    void newPage();
    void closePage();
    double limit() const;
    Snapshot snapshot() const;
    void restore(const Snapshot &s);
    void accumulate(int dataBand);
    void runDataBand(int index);
    QString evaluateText(const CompiledObject &o);

    const ReportTemplate &m_t;
    ReportDocument &m_doc;
    std::vector<CompiledBand> m_bands;
    QVector<int> m_dataBands; // indexes into m_bands
    QVector<Aggregate> m_aggregates;
    QVector<Pending> m_pending;
    QVector<int> m_rows;      // current row per source slot
    QVector<Snapshot> m_pageEnd; // context at the end of each page, for its footer
    int m_page = -1;
    int m_totalPages = 0;
    int m_line = 0;
    double m_y = 0;
    bool m_dataOpen = false;
    bool m_pageHasBody = false;
    ReportBand::Type m_bandType = ReportBand::ReportTitle;
    // Each opened group takes a fresh number from m_nextGroupInstance, so two runs of equal group
    // values never share totals.
    int m_groupInstance = -1;
    // The instance of each open level, outermost first.
    QVector<int> m_openGroups;      // instance per level
    int m_nextGroupInstance = 0;
    int m_measureStamp = 0;
    double m_top = 0, m_bottom = 0, m_left = 0;
};

// Names the object by name or else by id, adds its band's name or type when the parent is a band,
// then gives the expression's message.
QString RendererState::faultText(const CompiledObject *o, const ExpressionError &e) const
{
    if (!o)
        return e.text();
    const ReportObject *obj = o->object;
    const QString who = obj->name().isEmpty() ? u"对象 %1"_s.arg(obj->id()) : u"对象“%1”"_s.arg(obj->name());
    const auto *band = qobject_cast<const ReportBand *>(obj->parent());
    const QString where = band ? u"（%1 带）"_s.arg(band->name().isEmpty() ? ReportBand::typeName(band->type()) : band->name())
                               : QString();
    return u"%1%2，%3"_s.arg(who, where, e.text());
}

ItemStyle RendererState::styleOf(const ReportObject &o) const
{
    ItemStyle s;
    s.font = QFont(o.fontFamily().isEmpty() ? m_t.fontFamily() : o.fontFamily());
    // The size falls back from the object to the template, and to 9 points when neither sets one.
    s.font.setPointSizeF(o.fontSize() > 0 ? o.fontSize() : (m_t.fontSize() > 0 ? m_t.fontSize() : 9));
    s.font.setBold(o.bold());
    s.font.setItalic(o.italic());
    s.font.setUnderline(o.underline());
    s.font.setHintingPreference(QFont::PreferNoHinting);
    s.hAlign = o.hAlign();
    s.vAlign = o.vAlign();
    s.wordWrap = o.wordWrap();
    s.frames = o.frames();
    s.frameWidth = o.frameWidth();
    s.color = o.color();
    s.fill = o.fillColor();
    s.keepAspect = o.keepAspect();
    return s;
}

bool RendererState::compile(QString *error)
{
    // Each source starts at its own current row, so a field outside a data band (a note header)
    // reads that row.
    m_rows.resize(sources.size());
    for (int i = 0; i < sources.size(); ++i)
        m_rows[i] = sources.at(i)->currentRow();

    int groupLevel = 0;
    for (ReportBand *band : m_t.bands()) {
        CompiledBand cb;
        cb.band = band;
        if (band->type() == ReportBand::MasterData) {
            cb.sourceSlot = slotOf(band->dataset());
            if (cb.sourceSlot < 0) {
                *error = u"数据带“%1”的数据集“%2”没有提供"_s.arg(band->name(), band->dataset());
                return false;
            }
            groupLevel = 0;
        }
        if (band->type() == ReportBand::GroupHeader) {
            ExpressionError e;
            if (!cb.group.parse(band->groupExpression(), &e)) {
                *error = u"分组带“%1”的分组表达式，%2"_s.arg(band->name(), e.text());
                return false;
            }
            cb.groupLevel = groupLevel++;
        }
        for (ReportObject *o : band->objects()) {
            CompiledObject co;
            co.object = o;
            co.style = m_doc.addStyle(styleOf(*o));
            ExpressionError e;
            // A parse error stops compiling. Text needing totals is deferred, and a stretching
            // text on a stretching band makes the band measured.
            if (o->kind() == ReportObject::Text || o->kind() == ReportObject::Barcode) {
                if (!co.text.parse(o->text(), &e)) {
                    current = &co;
                    *error = faultText(&co, e);
                    return false;
                }
                co.deferred = co.text.needsTotals();
                if (o->kind() == ReportObject::Text && o->stretch() && band->stretch())
                    cb.measures = true;
            } else if (o->kind() == ReportObject::Picture) {
                if (!o->dataField().isEmpty() && !co.pictureField.parse(o->dataField(), &e)) {
                    *error = faultText(&co, e);
                    return false;
                }
                // Named and embedded pictures are decoded once here; bytes that are not an image
                // leave the index at -1.
                const QString key = o->name().toLower();
                if (!key.isEmpty() && pictures.contains(key))
                    co.namedImage = m_doc.addImage(pictures.value(key));
                if (!o->pictureData().isEmpty()) {
                    const QImage img = QImage::fromData(o->pictureData());
                    if (!img.isNull())
                        co.embeddedImage = m_doc.addImage(img);
                }
            }
            cb.objects.push_back(std::move(co));
        }
        m_bands.push_back(std::move(cb));
    }
    // Group bands belong to the data band that follows (headers) or precedes (footers) them.
    for (int i = 0; i < int(m_bands.size()); ++i) {
        // run() lays the master-data bands out in this template order.
        if (m_bands.at(i).band->type() == ReportBand::MasterData)
            m_dataBands.append(i);
    }
    // Aggregates: each accumulates over the data band whose source it reads, else the first.
    for (CompiledBand &cb : m_bands) {
        // m_bands no longer changes after this point, so the owner pointers taken here stay valid
        // for the run.
        for (CompiledObject &co : cb.objects) {
            for (const ExprNode *agg : co.text.aggregates()) {
                Aggregate a;
                a.node = agg;
                a.owner = &co;
                // With no data band the aggregate gets -1 and is never accumulated. Otherwise
                // every field reference in its arguments whose source feeds a data band moves it
                // to that band, and the last one wins. For example, SUM(Rpt_Detail.fMoney) goes to
                // the band of Rpt_Detail.
                a.dataBand = m_dataBands.isEmpty() ? -1 : m_dataBands.first();
                QVector<const ExprNode *> stack(agg->args.begin(), agg->args.end());
                while (!stack.isEmpty()) {
                    const ExprNode *n = stack.takeLast();
                    if (n->type == ExprNode::Reference && !n->source.isEmpty()) {
                        for (int d : m_dataBands)
                            if (m_bands.at(d).sourceSlot == slotOf(n->source))
                                a.dataBand = d;
                    }
                    for (const ExprNode *c : n->args)
                        stack.append(c);
                }
                // Stored on the parsed node, so aggregate() finds the accumulator from the call;
                // any call with an index outside m_aggregates is refused there.
                agg->index = int(m_aggregates.size());
                m_aggregates.append(a);
            }
        }
    }
    return true;
}

CompiledBand *RendererState::bandOf(ReportBand::Type type)
{
    for (CompiledBand &b : m_bands)
        if (b.band->type() == type)
            return &b;
    return nullptr;
}

// Page, TotalPages, Line, Date and Time are matched first, so a variable cannot override them.
// Title yields the set title only when no variable has that name. TotalPages stays 0 until
// finish() sets it.
QVariant RendererState::variable(const ExprNode &ref)
{
    const QString key = ref.name.toLower();
    if (key == u"page"_s)
        return m_page + 1;
    if (key == u"totalpages"_s)
        return m_totalPages;
    if (key == u"line"_s)
        return m_line;
    if (key == u"date"_s)
        return QDate::currentDate();
    if (key == u"time"_s)
        return QTime::currentTime().toString(u"HH:mm:ss"_s);
    if (variables.contains(key))
        return variables.value(key);
    if (key == u"title"_s)
        return title;
    // The filters the report windows hand over, and the remark texts of the system parameters; a
    // template may show them before a window (or the note print) sets them.
    static const QStringList optional = {u"datefrom"_s,   u"dateto"_s, u"customer"_s,   u"salesman"_s,
                                         u"year"_s,       u"remark"_s, u"noteremark"_s, u"colourremark"_s};
    // These names answer null while unset; any other unknown name throws.
    if (optional.contains(key))
        return {};
    throw ExpressionError{ref.position, u"未知的名称“%1”"_s.arg(ref.name)};
}

QVariant RendererState::field(const ExprNode &ref)
{
    // The first read resolves the names and caches slot and index on the node; every read uses the
    // source's current row.
    if (ref.slot < 0) {
        const int slot = slotOf(ref.source);
        if (slot < 0)
            throw ExpressionError{ref.position, u"数据集“%1”没有提供"_s.arg(ref.source)};
        const int idx = sources.at(slot)->fieldIndex(ref.name);
        if (idx < 0)
            throw ExpressionError{ref.position, u"数据集“%1”没有字段“%2”"_s.arg(ref.source, ref.name)};
        ref.slot = slot;
        ref.index = idx;
    }
    return sources.at(ref.slot)->value(m_rows.at(ref.slot), ref.index);
}

QVariant RendererState::aggregate(const ExprNode &call)
{
    if (call.index < 0 || call.index >= m_aggregates.size())
        throw ExpressionError{call.position, u"汇总函数不能用在这里"_s};
    const Aggregate &a = m_aggregates.at(call.index);
    ExprNode::Scope scope = call.scope;
    // Without an explicit scope, the band being placed decides. Page and column bands total the
    // page, and group bands the current instance; all other bands total the report. A deferred
    // text's snapshot restores m_page, so it reads its own page's totals.
    if (scope == ExprNode::Scope::Default) {
        switch (m_bandType) {
        case ReportBand::PageHeader:
        case ReportBand::PageFooter:
        case ReportBand::ColumnHeader:
        case ReportBand::ColumnFooter:
            scope = ExprNode::Scope::Page;
            break;
        case ReportBand::GroupHeader:
        case ReportBand::GroupFooter:
            scope = ExprNode::Scope::Group;
            break;
        default:
            scope = ExprNode::Scope::Report;
        }
    }
    const bool countRows = call.args.isEmpty();
    switch (scope) {
    case ExprNode::Scope::Page:
        return a.page.value(m_page).result(call.text, countRows);
    case ExprNode::Scope::Group:
        return a.group.value(m_groupInstance).result(call.text, countRows);
    default:
        return a.report.result(call.text, countRows);
    }
}

void RendererState::accumulate(int dataBand)
{
    // The first argument is evaluated on the current row, and a call without one adds 1. The value
    // is added to the report, the current page and every open group, so outer groups include their
    // inner groups' rows.
    for (Aggregate &a : m_aggregates) {
        if (a.dataBand != dataBand)
            continue;
        current = a.owner;
        QVariant v;
        const int pos = a.node->position;
        const bool numeric = a.node->text != u"COUNT"_s;
        if (!a.node->args.isEmpty())
            v = Expression::evaluate(a.node->args.first(), *this);
        else
            v = 1;
        a.report.add(v, pos, numeric);
        a.page[m_page].add(v, pos, numeric);
        for (int instance : std::as_const(m_openGroups))
            a.group[instance].add(v, pos, numeric);
    }
}

Snapshot RendererState::snapshot() const
{
    return {m_page, m_line, m_groupInstance, m_bandType, m_rows};
}

// finish() relies on this so that late evaluations read the same rows, page and group as at
// placing time.
void RendererState::restore(const Snapshot &s)
{
    m_page = s.page;
    m_line = s.line;
    m_groupInstance = s.groupInstance;
    m_bandType = s.bandType;
    m_rows = s.rows;
}

QString RendererState::evaluateText(const CompiledObject &o)
{
    current = &o;
    return o.text.evaluate(*this, o.object->displayFormat());
}

// A stretching text needs its top offset, its text height, 0.6 mm and the space below it in the
// band. A 6 mm band with an object at y 1, 4 mm high, and 9 mm of text needs 1 + 9 + 0.6 + 1 =
// 11.6 mm. Deferred texts are skipped because their values are not known yet.
double RendererState::measure(CompiledBand &b)
{
    double h = b.band->height();
    b.measureStamp = -1;
    if (!b.measures)
        return h;
    m_bandType = b.band->type();
    const int stamp = m_measureStamp++;
    for (CompiledObject &co : b.objects) {
        const ReportObject *o = co.object;
        if (o->kind() != ReportObject::Text || !o->stretch() || co.deferred)
            continue;
        co.measuredText = evaluateText(co);
        co.measuredStamp = stamp;
        auto known = co.heights.constFind(co.measuredText);
        if (known == co.heights.cend()) {
            // Kept small: a column of unique texts gains nothing from remembering them all.
            if (co.heights.size() >= 4096)
                co.heights.clear();
            // Heights are cached per object by text, measured 1 mm narrower than the object. The
            // cache is emptied at 4096 entries.
            const double need = textHeightMm(m_doc.style(co.style).font, co.measuredText, o->width() - 1.0, o->wordWrap());
            known = co.heights.insert(co.measuredText, need);
        }
        h = qMax(h, o->y() + known.value() + 0.6 + (b.band->height() - o->y() - o->height()));
    }
    b.measureStamp = stamp;
    b.measurePage = m_page;
    return h;
}

double RendererState::limit() const
{
    // Besides the page footer, the column footer's height is held back while data is open, because
    // closePage still has to place it.
    double l = m_bottom;
    for (const CompiledBand &b : m_bands) {
        if (b.band->type() == ReportBand::PageFooter)
            l -= b.band->height();
        else if (m_dataOpen && b.band->type() == ReportBand::ColumnFooter)
            l -= b.band->height();
    }
    return l;
}

void RendererState::placeAt(CompiledBand &b, double y, double height, bool blank)
{
    m_bandType = b.band->type();
    // Stretching objects grow by whatever the band gained. With blank set, texts keep their frame
    // but get no text, while pictures and barcodes are skipped.
    const double extra = height - b.band->height();
    QVector<DisplayItem> &items = m_doc.pageItems(m_page);
    for (CompiledObject &co : b.objects) {
        const ReportObject *o = co.object;
        DisplayItem item;
        item.style = co.style;
        double h = o->height();
        if (extra > 0 && o->stretch())
            h += extra;
        item.rect = QRectF(m_left + o->x(), y + o->y(), o->width(), h);
        switch (o->kind()) {
        case ReportObject::Text:
            item.kind = DisplayItem::Text;
            if (!blank) {
                if (co.deferred) {
                    // The text stays empty and points at its pending entry with a snapshot of this
                    // moment.
                    item.deferred = int(m_pending.size());
                    m_pending.append({&co, snapshot()});
                } else if (co.measuredStamp == b.measureStamp && b.measureStamp >= 0 && b.measurePage == m_page) {
                    // Measured on this page for this very placing: the same row, the same text.
                    item.text = co.measuredText;
                } else {
                    // Evaluated again unless this band's last measuring happened on this page; a
                    // page break between measuring and placing changes Page.
                    item.text = evaluateText(co);
                }
            }
            break;
        case ReportObject::Line:
            item.kind = DisplayItem::Line;
            break;
        case ReportObject::Rect:
            item.kind = DisplayItem::Rect;
            break;
        case ReportObject::Picture: {
            if (blank)
                continue;
            item.kind = DisplayItem::Picture;
            // A named picture wins, then the data field, then the embedded one. Unchanged field
            // bytes reuse the last image, so a repeated logo is stored once, and bytes that are
            // not an image fall back to the embedded picture.
            if (co.namedImage >= 0) {
                item.image = co.namedImage;
            } else if (co.pictureField.isValid()) {
                current = &co;
                const QByteArray bytes = co.pictureField.evaluate(*this).toByteArray();
                if (bytes != co.lastBytes || co.lastImage < 0) {
                    co.lastBytes = bytes;
                    const QImage img = QImage::fromData(bytes);
                    co.lastImage = img.isNull() ? -1 : m_doc.addImage(img);
                }
                item.image = co.lastImage >= 0 ? co.lastImage : co.embeddedImage;
            } else {
                item.image = co.embeddedImage;
            }
            break;
        }
        case ReportObject::Barcode:
            if (blank)
                continue;
            item.kind = DisplayItem::Barcode;
            item.barcodeType = o->barcodeType();
            item.text = evaluateText(co);
            break;
        }
        items.append(item);
    }
    // Keeps a later placing of this band from reusing this measuring.
    b.measureStamp = -1;
}

void RendererState::place(CompiledBand &b, bool blank)
{
    const double h = blank ? b.band->height() : measure(b);
    ensureSpace(h);
    placeAt(b, m_y, h, blank);
    m_y += h;
    m_pageHasBody = true;
}

// A page breaks only once it has body, so a band taller than the page is still placed. The 1e-6
// keeps rounding from breaking a band that fits exactly.
void RendererState::ensureSpace(double h)
{
    // A band taller than an empty page still goes on it, cut at the bottom, rather than forever on.
    if (m_y + h > limit() + 1e-6 && m_pageHasBody) {
        closePage();
        newPage();
    }
}

void RendererState::closePage()
{
    if (m_dataOpen) {
        if (CompiledBand *cf = bandOf(ReportBand::ColumnFooter)) {
            placeAt(*cf, m_y, cf->band->height(), false);
            m_y += cf->band->height();
        }
    }
    // The snapshot that this page's footer is evaluated in.
    m_pageEnd.append(snapshot());
}

void RendererState::newPage()
{
    // Stops the run at MaxPages pages. The page header skips the first page unless
    // printOnFirstPage, and the column header repeats while data is open.
    if (m_doc.pageCount() >= ReportRenderer::MaxPages)
        throw LayoutLimit{u"打印超过 %1 页，已停止：请检查模板的纸张、页边距和带高度，或缩小数据范围"_s.arg(
            ReportRenderer::MaxPages)};
    m_page = m_doc.addPage();
    m_y = m_top;
    m_pageHasBody = false;
    if (CompiledBand *ph = bandOf(ReportBand::PageHeader)) {
        if (m_page > 0 || ph->band->printOnFirstPage()) {
            const double h = measure(*ph);
            placeAt(*ph, m_y, h, false);
            m_y += h;
        }
    }
    if (m_dataOpen) {
        if (CompiledBand *ch = bandOf(ReportBand::ColumnHeader)) {
            const double h = measure(*ch);
            placeAt(*ch, m_y, h, false);
            m_y += h;
        }
    }
}

void RendererState::runDataBand(int index)
{
    CompiledBand &data = m_bands[index];
    // The group bands around this data band: headers right before it, footers right after.
    QVector<CompiledBand *> headers, footers;
    // Headers are the GroupHeader bands directly before the band, outermost first, and footers are
    // the GroupFooter bands directly after it.
    for (int i = index - 1; i >= 0 && m_bands.at(i).band->type() == ReportBand::GroupHeader; --i)
        headers.prepend(&m_bands[i]);
    for (int i = index + 1; i < int(m_bands.size()) && m_bands.at(i).band->type() == ReportBand::GroupFooter; ++i)
        footers.append(&m_bands[i]);
    const int levels = int(headers.size());
    for (int l = 0; l < headers.size(); ++l)
        headers[l]->groupLevel = l;

    const int slot = data.sourceSlot;
    const int rows = sources.at(slot)->rowCount();
    QVector<QString> groupValues(levels);
    m_openGroups.clear();

    // Footers close the innermost groups first; footer k belongs to level (levels - 1 - k).
    auto closeGroups = [&](int fromLevel) {
        // Footer k closes level levels - 1 - k, innermost first. With 2 headers and 1 footer, only
        // level 1 gets a footer.
        for (int l = levels - 1; l >= fromLevel; --l) {
            const int k = levels - 1 - l;
            if (k < footers.size()) {
                m_groupInstance = m_openGroups.at(l);
                place(*footers[k]);
            }
        }
        m_openGroups.resize(fromLevel);
    };

    m_dataOpen = true;
    if (CompiledBand *ch = bandOf(ReportBand::ColumnHeader)) {
        const double h = measure(*ch);
        ensureSpace(h);
        placeAt(*ch, m_y, h, false);
        m_y += h;
    }
    const int savedRow = m_rows.at(slot);
    for (int r = 0; r < rows; ++r) {
        m_rows[slot] = r;
        m_line = r + 1;
        // Which groups change at this row.
        int changed = levels;
        // changed is the first level whose value differs from the previous row, or level 0 on row
        // 0, and deeper levels reopen with it. (A, x) → (A, y) reopens level 1; (A, y) → (B, y)
        // closes and reopens both.
        QVector<QString> values(levels);
        for (int l = 0; l < levels; ++l) {
            current = nullptr;
            values[l] = value::toText(headers.at(l)->group.evaluate(*this));
            if (changed == levels && (r == 0 || values.at(l) != groupValues.at(l)))
                changed = l;
        }
        if (changed < levels) {
            // Footers are placed with the previous row current, so they show the group's last row.
            if (r > 0) {
                m_rows[slot] = r - 1;
                m_line = r;
                closeGroups(changed);
                m_rows[slot] = r;
                m_line = r + 1;
            }
            for (int l = changed; l < levels; ++l) {
                m_openGroups.append(m_nextGroupInstance++);
                m_groupInstance = m_openGroups.last();
                CompiledBand &gh = *headers[l];
                // Room for the header plus one unstretched data row, so the header does not end a
                // page alone.
                if (gh.band->keepTogether())
                    ensureSpace(measure(gh) + data.band->height());
                place(gh);
            }
            groupValues = values;
        }
        const double h = measure(data);
        ensureSpace(h);
        m_bandType = ReportBand::MasterData;
        // Accumulated after ensureSpace, so the row's page totals go to the page it lands on.
        accumulate(index);
        placeAt(data, m_y, h, false);
        m_y += h;
        m_pageHasBody = true;
    }
    if (rows > 0) {
        closeGroups(0);
    }
    // Blank rows up to the band's row count, so a printed form keeps its grid.
    // Blank rows never start a page of their own, and leave room for the report summary of the
    // last data band: padding to a line limit larger than the form fills the page and stops.
    // A band without height would add rows forever without filling the page: it is not padded.
    const int pad = printActualRows || !(data.band->height() > 0)
                        ? 0
                        : std::min(data.band->padRows(), ReportRenderer::MaxPadRows);
    double reserve = 0;
    if (!m_dataBands.isEmpty() && index == m_dataBands.last()) {
        if (CompiledBand *summary = bandOf(ReportBand::ReportSummary))
            reserve = summary->band->height();
    }
    // pad is padRows capped at MaxPadRows, or 0 when actual rows are wanted or the band has no
    // height. padRows 10 with 3 rows adds up to 7 blank rows. It stops early when one more row
    // plus the summary's height (last data band only) would pass the limit.
    for (int r = rows; r < pad; ++r) {
        if (m_y + data.band->height() + reserve > limit() + 1e-6)
            break;
        m_line = r + 1;
        place(data, true);
    }
    // The source stays on its last row for the summary; an empty source gets its earlier row back.
    m_line = qMax(rows, 0);
    if (rows > 0)
        m_rows[slot] = rows - 1;
    else
        m_rows[slot] = savedRow;
    m_dataOpen = false;
    if (CompiledBand *cf = bandOf(ReportBand::ColumnFooter)) {
        m_bandType = ReportBand::ColumnFooter;
        ensureSpace(cf->band->height());
        placeAt(*cf, m_y, cf->band->height(), false);
        m_y += cf->band->height();
    }
}

void RendererState::run()
{
    const QSizeF page = m_t.pageSize();
    m_doc.setPageSize(page);
    m_top = m_t.marginTop();
    m_left = m_t.marginLeft();
    // The first page opens before the title, and the final closePage gives the last page its
    // snapshot.
    m_bottom = page.height() - m_t.marginBottom();
    newPage();
    if (CompiledBand *title = bandOf(ReportBand::ReportTitle))
        place(*title);
    for (int d : std::as_const(m_dataBands))
        runDataBand(d);
    if (CompiledBand *summary = bandOf(ReportBand::ReportSummary))
        place(*summary);
    closePage();
}

void RendererState::finish()
{
    // Every page exists now, so TotalPages is right in page footers and deferred texts.
    m_totalPages = m_doc.pageCount();
    // Page footers, now that every page's sums are known.
    if (CompiledBand *pf = bandOf(ReportBand::PageFooter)) {
        for (int p = 0; p < m_totalPages; ++p) {
            // The first page gets a footer only with printOnFirstPage, and the last page only with
            // printOnLastPage; a one-page report follows only the first-page rule. Each footer
            // ends at the bottom margin and reads its page's end snapshot.
            if ((p == 0 && !pf->band->printOnFirstPage()) || (p == m_totalPages - 1 && !pf->band->printOnLastPage() && p != 0))
                continue;
            restore(m_pageEnd.value(p));
            m_page = p;
            placeAt(*pf, m_bottom - pf->band->height(), pf->band->height(), false);
        }
    }
    // Texts that waited for totals.
    for (int p = 0; p < m_totalPages; ++p) {
        // Each deferred text is evaluated in its own snapshot, so it reads the now complete totals
        // of its page and group instance.
        for (DisplayItem &item : m_doc.pageItems(p)) {
            if (item.deferred < 0)
                continue;
            const Pending &pending = m_pending.at(item.deferred);
            restore(pending.snapshot);
            current = pending.object;
            item.text = pending.object->text.evaluate(*this, pending.object->object->displayFormat());
            item.deferred = -1;
        }
    }
}

bool RendererState::writeXlsx(const QString &path, QString *error)
{
    if (m_dataBands.isEmpty()) {
        *error = u"模板没有数据带，无法导出表格"_s;
        return false;
    }
    // Only the first data band is exported, and its columns are its non-constant texts ordered by
    // x.
    CompiledBand &data = m_bands[m_dataBands.first()];
    QVector<CompiledObject *> columns;
    for (CompiledObject &co : data.objects)
        if (co.object->kind() == ReportObject::Text && !co.text.isConstant())
            columns.append(&co);
    std::sort(columns.begin(), columns.end(),
              [](const CompiledObject *a, const CompiledObject *b) { return a->object->x() < b->object->x(); });

    const QByteArray file = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        *error = u"无法写入文件“%1”"_s.arg(path);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    QHash<QString, lxw_format *> numberFormats;

    // Header: the column header's caption above each column's middle.
    CompiledBand *header = bandOf(ReportBand::ColumnHeader);
    m_bandType = ReportBand::ColumnHeader;
    for (int c = 0; c < columns.size(); ++c) {
        const ReportObject *o = columns.at(c)->object;
        const double mid = o->x() + o->width() / 2;
        QString caption = o->name();
        if (header) {
            // The lowest caption over the column: "数量" under a spanning "1月份".
            double captionY = -1;
            // The lowest header text covering the column's middle gives the caption, and the
            // object's name is the fallback. A deferred caption shows its raw text.
            for (CompiledObject &h : header->objects) {
                if (h.object->kind() == ReportObject::Text && h.object->x() <= mid
                    && mid <= h.object->x() + h.object->width() && h.object->y() > captionY) {
                    caption = h.deferred ? h.object->text() : evaluateText(h);
                    captionY = h.object->y();
                }
            }
        }
        worksheet_write_string(ws, 0, lxw_col_t(c), caption.toUtf8().constData(), bold);
        // Column width is the object's width / 2.2, at least 8.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(8.0, o->width() / 2.2), nullptr);
    }
    const int slot = data.sourceSlot;
    const int rows = sources.at(slot)->rowCount();
    m_bandType = ReportBand::MasterData;
    for (int r = 0; r < rows; ++r) {
        m_rows[slot] = r;
        m_line = r + 1;
        for (int c = 0; c < columns.size(); ++c) {
            CompiledObject &co = *columns[c];
            current = &co;
            const QString fmt = co.object->displayFormat();
            // A single numeric expression becomes a number cell using the display format, unless
            // the format contains y. It is rounded to the places after the dot: "#,##0.00" has its
            // dot at 5 of 8 characters, so 2 places. A null leaves the cell empty, and other
            // values are written as printed text.
            if (co.text.isSingleExpression()) {
                const QVariant v = co.text.singleValue(*this);
                if (v.isNull())
                    continue;
                if (value::isNumeric(v)) {
                    lxw_format *nf = nullptr;
                    if (!fmt.isEmpty() && !fmt.contains(u'y')) {
                        nf = numberFormats.value(fmt);
                        if (!nf) {
                            nf = workbook_add_format(wb);
                            format_set_num_format(nf, fmt.toUtf8().constData());
                            numberFormats.insert(fmt, nf);
                        }
                    }
                    double d = v.toDouble();
                    const int dot = int(fmt.indexOf(u'.'));
                    if (dot >= 0) // the value as printed, so sums in the sheet match the report
                        d = dec::round(d, int(fmt.size()) - dot - 1);
                    worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), d, nf);
                    continue;
                }
            }
            worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                   co.text.evaluate(*this, fmt).toUtf8().constData(), nullptr);
        }
    }
    // The file is written on close, and a failure there reports the library's message.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        *error = u"无法写入文件“%1”：%2"_s.arg(path, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------
ReportRenderer::ReportRenderer(const ReportTemplate &t)
    : m_template(t)
{
}

ReportRenderer::~ReportRenderer() = default;

void ReportRenderer::setDataSource(const QString &name, std::shared_ptr<ReportDataSource> source)
{
    // Lower-cased keys match the lower-case lookups in slotOf, variable() and compile().
    m_sources.insert(name.toLower(), std::move(source));
}

void ReportRenderer::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name.toLower(), value);
}

void ReportRenderer::setPicture(const QString &objectName, const QImage &image)
{
    m_pictures.insert(objectName.toLower(), image);
}

void ReportRenderer::setTitle(const QString &title)
{
    m_title = title;
}

void ReportRenderer::setPrintActualRows(bool on)
{
    m_printActualRows = on;
}

namespace {
void prepareState(RendererState &s, const QHash<QString, std::shared_ptr<ReportDataSource>> &sources,
                  const QHash<QString, QVariant> &vars, const QHash<QString, QImage> &pictures,
                  const QString &title, bool actualRows)
{
    // Null sources are skipped, and slot order follows the hash's iteration.
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        if (!it.value())
            continue;
        s.sourceNames.append(it.key());
        s.sources.append(it.value());
    }
    s.variables = vars;
    s.pictures = pictures;
    s.title = title;
    s.printActualRows = actualRows;
}
} // namespace

bool ReportRenderer::render(ReportDocument *document, QString *error)
{
    *document = ReportDocument();
    document->setTitle(m_title);
    RendererState state(m_template, *document);
    prepareState(state, m_sources, m_variables, m_pictures, m_title, m_printActualRows);
    QString message;
    if (!state.compile(&message)) {
        if (error)
            *error = message;
        *document = ReportDocument();
        return false;
    }
    try {
        state.run();
        state.finish();
    } catch (const ExpressionError &e) {
        if (error)
            *error = state.faultText(state.current, e);
        *document = ReportDocument();
        return false;
    } catch (const LayoutLimit &e) {
        if (error)
            *error = e.message;
        *document = ReportDocument();
        return false;
    }
    return true;
}

bool ReportRenderer::writeXlsx(const QString &path, QString *error)
{
    ReportDocument document;
    RendererState state(m_template, document);
    prepareState(state, m_sources, m_variables, m_pictures, m_title, m_printActualRows);
    QString message;
    bool ok = state.compile(&message);
    if (ok) {
        try {
            // Any layout error fails the export too, with its message.
            state.run(); // the totals a column may show
            state.finish();
            ok = state.writeXlsx(path, &message);
        } catch (const ExpressionError &e) {
            message = state.faultText(state.current, e);
            ok = false;
        } catch (const LayoutLimit &e) {
            message = e.message;
            ok = false;
        }
    }
    if (!ok && error)
        *error = message;
    return ok;
}

} // namespace shd::report
