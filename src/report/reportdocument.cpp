/*
 * Paints a rendered report's pages, which are lists of items in millimetres, onto any QPainter
 * device, scaling by the device's logical DPI. paintPage is the one drawing routine: renderPage,
 * writePdf and writePng each set up a device and call it for each page. Frame sides are not drawn
 * with their item. They are collected in FrameLines, merged into whole lines and drawn before
 * anything that could cover them. Items refer to styles and images by index into the document's
 * shared lists.
 */
#include "reportdocument.h"

#include "barcodepainter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {
// Turns DPI into pixels per millimetre: at 96 dpi, 96 / 25.4 ≈ 3.78.
constexpr double mmPerInch = 25.4;
// Room between a frame and its text.
constexpr double textInset = 0.5;

// hAlign 1 and 2 give centre and right, and any other value gives left; vAlign 0 and 2 give top
// and bottom, and any other value gives centre.
int alignmentFlags(const ItemStyle &s)
{
    int f = s.hAlign == 1 ? Qt::AlignHCenter : (s.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft);
    f |= s.vAlign == 0 ? Qt::AlignTop : (s.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter);
    if (s.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}
} // namespace

namespace {
/// The cell frames of a page, drawn together: a grid's cells share their sides, and a row's
/// top line continues its neighbours', so each line of the grid is drawn once, whole, instead
/// of once for each cell that has it. Frames wait only while nothing that could cover them is
/// painted: a fill, a picture, a box or a line first draws the frames before it.
class FrameLines
{
public:
    /// A frame side from (x1, y1) to (x2, y2): horizontal or vertical.
    void add(const QPen &pen, const QPointF &a, const QPointF &b)
    {
        // Pens are deduplicated by value, so a side stores only an index into m_pens.
        int index = 0;
        while (index < m_pens.size() && m_pens.at(index) != pen)
            ++index;
        if (index == m_pens.size())
            m_pens.append(pen);
        // A side with equal x is vertical and keyed by its x; any other side is horizontal and
        // keyed by its y. from and to are ordered whichever way the points came.
        if (a.x() == b.x())
            m_sides.push_back({index, true, key(a.x()), a.x(), qMin(a.y(), b.y()), qMax(a.y(), b.y())});
        else
            m_sides.push_back({index, false, key(a.y()), a.y(), qMin(a.x(), b.x()), qMax(a.x(), b.x())});
    }
    bool isEmpty() const { return m_sides.empty(); }
    /// Whether text of this colour may be painted with the frames still waiting: it looks the
    /// same whichever of the two comes first.
    bool sameColour(const QColor &c) const
    {
        // With nothing waiting the loop is empty and the answer is true.
        for (const QPen &pen : m_pens)
            if (pen.color() != c)
                return false;
        return true;
    }
    void flush(QPainter &p)
    {
        if (m_sides.empty())
            return;
        // Sorting by pen, direction, key and start puts the pieces of one line side by side in
        // order along it, which the single merging pass below relies on.
        std::sort(m_sides.begin(), m_sides.end(), [](const Side &l, const Side &r) {
            return std::tie(l.pen, l.vertical, l.key, l.from) < std::tie(r.pen, r.vertical, r.key, r.from);
        });
        QVector<QLineF> lines;
        auto addLine = [&](const Side &s) {
            lines.append(s.vertical ? QLineF(s.at, s.from, s.at, s.to) : QLineF(s.from, s.at, s.to, s.at));
        };
        Side run = m_sides.front();
        // The loop runs one past the end so the last run is emitted. A run grows while the next
        // side shares pen, direction and key and starts within 1e-6 of its end: horizontal 0–10
        // and 10–20 at one y become one 0–20 line.
        for (std::size_t i = 1; i <= m_sides.size(); ++i) {
            const bool end = i == m_sides.size();
            if (!end) {
                const Side &s = m_sides.at(i);
                // Touching or overlapping pieces of one line become one.
                if (s.pen == run.pen && s.vertical == run.vertical && s.key == run.key && s.from <= run.to + 1e-6) {
                    run.to = qMax(run.to, s.to);
                    continue;
                }
            }
            addLine(run);
            // Lines go out in one drawLines call per pen; because the sort groups by pen first,
            // each pen is set once per flush.
            if (end || m_sides.at(i).pen != run.pen) {
                p.setPen(m_pens.at(run.pen));
                p.drawLines(lines);
                lines.clear();
            }
            if (!end)
                run = m_sides.at(i);
        }
        // Clearing both lists restarts pen indices at 0 for the next batch.
        m_sides.clear();
        m_pens.clear();
    }

private:
    // Sides a rounding apart are one line: the next row's top is this row's bottom.
    static qint64 key(double v) { return qRound64(v * 1024); }
    // at is the shared coordinate and from–to the span along it; key is at in 1/1024 units, so y
    // 10.0001 and 10.0003 both give 10240 and merge.
    struct Side
    {
        int pen;
        bool vertical;
        qint64 key;
        double at;
        double from, to;
    };
    QVector<QPen> m_pens;
    std::vector<Side> m_sides;
};
} // namespace

void ReportDocument::paintPage(QPainter &p, int page) const
{
    // An out-of-range page paints nothing.
    if (page < 0 || page >= m_pages.size())
        return;
    // Device pixels per millimetre; at the PDF writer's 600 dpi this is about 23.6.
    const double sx = p.device()->logicalDpiX() / mmPerInch;
    const double sy = p.device()->logicalDpiY() / mmPerInch;
    auto toDevice = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };

    // The caller's painter state comes back unchanged after restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    FrameLines frames;
    // Each style's frame pen, made once; text is drawn with whatever pen has its colour, so a
    // row of framed cells changes no pen at all.
    QVector<QPen> pens(m_styles.size());
    QVector<bool> penMade(m_styles.size(), false);
    // Each pen is made on first use: frameWidth in mm times sx, but never under one pixel (0.2 mm
    // at 96 dpi is 0.76 px, raised to 1). Square caps close the corners where sides meet.
    const auto framePen = [&](int style) -> const QPen & {
        if (!penMade.at(style)) {
            const ItemStyle &s = m_styles.at(style);
            pens[style] = QPen(s.color, qMax(1.0, s.frameWidth * sx));
            pens[style].setCapStyle(Qt::SquareCap);
            penMade[style] = true;
        }
        return pens.at(style);
    };
    // Remembers which style font was set last, so a run of items sharing a style calls setFont
    // once.
    const QFont *font = nullptr;
    for (const DisplayItem &item : m_pages.at(page)) {
        const ItemStyle &s = m_styles.at(item.style);
        const QRectF r = toDevice(item.rect);
        // Waiting frames are drawn first unless the item is unfilled text whose colour matches
        // every waiting pen, so fills, pictures, boxes and lines never cover a frame.
        if (item.kind != DisplayItem::Text || s.fill.isValid() || !frames.sameColour(s.color))
            frames.flush(p);
        switch (item.kind) {
        case DisplayItem::Line: {
            // Flat caps end the line exactly at its rect's corners. Lines and boxes continue past
            // the frame step, so they never add frame sides.
            QPen pen = framePen(item.style);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        case DisplayItem::Rect:
            p.setPen(framePen(item.style));
            p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            // Resetting the brush keeps later shapes from being filled with this box's fill.
            p.setBrush(Qt::NoBrush);
            continue;
        case DisplayItem::Text:
            if (s.fill.isValid())
                p.fillRect(r, s.fill);
            if (!item.text.isEmpty()) {
                if (font != &s.font) {
                    p.setFont(s.font);
                    font = &s.font;
                }
                // A current pen of the right colour is kept whatever its width; otherwise the
                // style's frame pen is used.
                if (p.pen().color() != s.color)
                    p.setPen(framePen(item.style));
                // The inset is 0.5 mm on the left and right only, keeping text off the side
                // frames.
                const QRectF inner = r.adjusted(textInset * sx, 0, -textInset * sx, 0);
                p.drawText(inner, alignmentFlags(s), item.text);
            }
            break;
        case DisplayItem::Picture:
            if (s.fill.isValid())
                p.fillRect(r, s.fill);
            if (item.image >= 0) {
                const QImage &img = m_images.at(item.image);
                QRectF target = r;
                // The image is scaled to fit and centred: a 200×100 image in a 50×50 rect is drawn
                // 50×25, starting 12.5 down.
                if (s.keepAspect && !img.isNull()) {
                    const QSizeF fitted = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.topLeft() + QPointF((r.width() - fitted.width()) / 2, (r.height() - fitted.height()) / 2), fitted);
                }
                p.drawImage(target, img);
            }
            break;
        case DisplayItem::Barcode:
            BarcodePainter::paint(p, r, item.barcodeType, item.text);
            font = nullptr; // it may set its own
            break;
        }
        // Bits 1, 2, 4 and 8 are the left, top, right and bottom sides, handed to FrameLines to be
        // drawn later.
        if (s.frames) {
            const QPen &pen = framePen(item.style);
            if (s.frames & 1)
                frames.add(pen, r.topLeft(), r.bottomLeft());
            if (s.frames & 2)
                frames.add(pen, r.topLeft(), r.topRight());
            if (s.frames & 4)
                frames.add(pen, r.topRight(), r.bottomRight());
            if (s.frames & 8)
                frames.add(pen, r.bottomLeft(), r.bottomRight());
        }
    }
    // Draws any frames still waiting after the last item.
    frames.flush(p);
    p.restore();
}

QImage ReportDocument::renderPage(int page, int dpi) const
{
    // A4 at 150 dpi: 210 / 25.4 × 150 ≈ 1240.2 rounds to 1240 px wide, and 297 mm rounds to 1754
    // px high.
    const QSize px(qRound(m_pageSize.width() / mmPerInch * dpi), qRound(m_pageSize.height() / mmPerInch * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Stores the resolution as dots per metre (150 dpi gives 5906), so paintPage scales by the
    // same logical DPI.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

bool ReportDocument::writePdf(const QString &path, QString *error) const
{
    QPdfWriter writer(path);
    // At 600 dpi with an exact page size, portrait and no margins, the page origin is the paper's
    // corner.
    writer.setResolution(600);
    writer.setTitle(m_title);
    writer.setCreator(u"shd"_s);
    writer.setPageLayout(QPageLayout(QPageSize(m_pageSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    if (!p.begin(&writer)) {
        if (error)
            *error = u"无法写入文件“%1”"_s.arg(path);
        return false;
    }
    for (int i = 0; i < m_pages.size(); ++i) {
        // The painter starts on the first page, so a new page is opened only before each later
        // one.
        if (i > 0)
            writer.newPage();
        paintPage(p, i);
    }
    p.end();
    // After end(), a missing file also counts as failure and gets the same message.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = u"无法写入文件“%1”"_s.arg(path);
        return false;
    }
    return true;
}

QStringList ReportDocument::pngFileNames(const QString &path) const
{
    // With zero or one page the path is used as given.
    if (m_pages.size() <= 1)
        return {path};
    const QFileInfo fi(path);
    QStringList names;
    // Builds directory, base name, "-n." and the path's suffix, or png without one: "out/list"
    // with two pages gives "out/list-1.png" and "out/list-2.png".
    for (int i = 0; i < m_pages.size(); ++i)
        names << fi.path() + u'/' + fi.completeBaseName() + u"-%1."_s.arg(i + 1) + (fi.suffix().isEmpty() ? u"png"_s : fi.suffix());
    return names;
}

bool ReportDocument::writePng(const QString &path, int dpi, QString *error) const
{
    const QStringList names = pngFileNames(path);
    for (int i = 0; i < m_pages.size(); ++i) {
        // Each page is rendered just before it is saved. The first failure stops the loop and
        // leaves earlier files on disk.
        if (!renderPage(i, dpi).save(names.at(i), "PNG")) {
            if (error)
                *error = u"无法写入文件“%1”"_s.arg(names.at(i));
            return false;
        }
    }
    return true;
}

} // namespace shd::report
