#include "reportdocument.h"

#include "barcodepainter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {
constexpr double mmPerInch = 25.4;
// Room between a frame and its text.
constexpr double textInset = 0.5;

int alignmentFlags(const ItemStyle &s)
{
    int f = s.hAlign == 1 ? Qt::AlignHCenter : (s.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft);
    f |= s.vAlign == 0 ? Qt::AlignTop : (s.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter);
    if (s.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}
} // namespace

void ReportDocument::paintPage(QPainter &p, int page) const
{
    if (page < 0 || page >= m_pages.size())
        return;
    const double sx = p.device()->logicalDpiX() / mmPerInch;
    const double sy = p.device()->logicalDpiY() / mmPerInch;
    auto toDevice = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const DisplayItem &item : m_pages.at(page)) {
        const ItemStyle &s = m_styles.at(item.style);
        const QRectF r = toDevice(item.rect);
        QPen pen(s.color, qMax(1.0, s.frameWidth * sx));
        pen.setCapStyle(Qt::SquareCap);
        switch (item.kind) {
        case DisplayItem::Line:
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            continue;
        case DisplayItem::Rect:
            p.setPen(pen);
            p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            p.setBrush(Qt::NoBrush);
            continue;
        case DisplayItem::Text:
            if (s.fill.isValid())
                p.fillRect(r, s.fill);
            if (!item.text.isEmpty()) {
                p.setFont(s.font);
                p.setPen(s.color);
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
                if (s.keepAspect && !img.isNull()) {
                    const QSizeF fitted = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.topLeft() + QPointF((r.width() - fitted.width()) / 2, (r.height() - fitted.height()) / 2), fitted);
                }
                p.drawImage(target, img);
            }
            break;
        case DisplayItem::Barcode:
            BarcodePainter::paint(p, r, item.barcodeType, item.text);
            break;
        }
        if (s.frames) {
            p.setPen(pen);
            if (s.frames & 1)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (s.frames & 2)
                p.drawLine(r.topLeft(), r.topRight());
            if (s.frames & 4)
                p.drawLine(r.topRight(), r.bottomRight());
            if (s.frames & 8)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    p.restore();
}

QImage ReportDocument::renderPage(int page, int dpi) const
{
    const QSize px(qRound(m_pageSize.width() / mmPerInch * dpi), qRound(m_pageSize.height() / mmPerInch * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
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
        if (i > 0)
            writer.newPage();
        paintPage(p, i);
    }
    p.end();
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = u"无法写入文件“%1”"_s.arg(path);
        return false;
    }
    return true;
}

QStringList ReportDocument::pngFileNames(const QString &path) const
{
    if (m_pages.size() <= 1)
        return {path};
    const QFileInfo fi(path);
    QStringList names;
    for (int i = 0; i < m_pages.size(); ++i)
        names << fi.path() + u'/' + fi.completeBaseName() + u"-%1."_s.arg(i + 1) + (fi.suffix().isEmpty() ? u"png"_s : fi.suffix());
    return names;
}

bool ReportDocument::writePng(const QString &path, int dpi, QString *error) const
{
    const QStringList names = pngFileNames(path);
    for (int i = 0; i < m_pages.size(); ++i) {
        if (!renderPage(i, dpi).save(names.at(i), "PNG")) {
            if (error)
                *error = u"无法写入文件“%1”"_s.arg(names.at(i));
            return false;
        }
    }
    return true;
}

} // namespace shd::report
