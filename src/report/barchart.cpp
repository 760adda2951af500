/*
 * Builds bar charts from a summary's figures and draws them with a QPainter, so a window, a print
 * and a file share one picture. top() and months() fill the title, labels and values. paint()
 * works out a round value axis from the values, lays out the title, axis texts, plot and labels in
 * the given rectangle, and draws the grid and bars. image() paints onto a white bitmap, png()
 * encodes that bitmap, and writePng() stores those bytes in a file.
 */
#include "barchart.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

// A round step for the value axis: 1, 2 or 5 times a power of ten, about five steps high.
double axisStep(double top)
{
    // A zero or negative range gets step 1, since log10 needs a positive argument.
    if (top <= 0)
        return 1;
    const double raw = top / 5;
    // power is the power of ten at or below raw. For top 730, raw is 146 and power is 100, so the
    // loop picks 2 × 100 = 200, and paint() then runs the axis 0…800 in four steps.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= f * power)
            return f * power;
    }
    // Reached only when rounding leaves raw just above 10 × power.
    return 10 * power;
}

// Large values are shortened with Chinese units: 150000 reads 15万 and 250000000 reads 2.5亿.
QString axisText(double v)
{
    if (std::fabs(v) >= 100000000)
        return QString::number(v / 100000000, 'g', 4) + u"亿"_s;
    if (std::fabs(v) >= 10000)
        return QString::number(v / 10000, 'g', 5) + u"万"_s;
    return QString::number(v, 'g', 6);
}

} // namespace

BarChart BarChart::top(const QString &title, const QList<QPair<QString, double>> &amounts, int count)
{
    return top(
        title, int(amounts.size()), [&](int r) { return amounts.at(r).second; }, [&](int r) { return amounts.at(r).first; },
        count);
}

// Sorts row indices rather than rows, so label() is only called for the rows that get a bar. A
// count of 0 or less gives an empty chart.
BarChart BarChart::top(const QString &title, int rows, const std::function<double(int)> &amount,
                       const std::function<QString(int)> &label, int count)
{
    QList<double> values(rows);
    QList<int> order(rows);
    for (int r = 0; r < rows; ++r) {
        values[r] = amount(r);
        order[r] = r;
    }
    // stable_sort with a greater-than comparison puts the largest first and keeps equal amounts in
    // row order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values.at(a) > values.at(b); });
    BarChart c;
    c.title = title;
    for (int i = 0; i < rows && i < count; ++i) {
        c.labels << label(order.at(i));
        c.values << values.at(order.at(i));
    }
    return c;
}

BarChart BarChart::months(const QString &title, const QVariantList &twelve)
{
    BarChart c;
    c.title = title;
    for (int m = 0; m < 12; ++m) {
        c.labels << u"%1月"_s.arg(m + 1);
        // QVariantList::value gives an invalid QVariant past the end, which converts to 0, so a
        // short list still yields twelve bars.
        c.values << twelve.value(m).toDouble();
    }
    return c;
}

void BarChart::paint(QPainter &p, const QRectF &rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Qt::white);
    QFont font(u"WenQuanYi Micro Hei"_s);
    // Text scales with the chart, but never below 10 pixels: a chart 600 pixels high gets 13-pixel
    // text and a 19-pixel title.
    font.setPixelSize(qMax(10, int(rect.height() / 45)));
    QFont titleFont = font;
    titleFont.setPixelSize(font.pixelSize() * 3 / 2);
    titleFont.setBold(true);
    const QFontMetricsF fm(font);
    const double line = fm.height();

    p.setFont(titleFont);
    p.setPen(Qt::black);
    const QRectF titleRect(rect.left(), rect.top() + line * 0.3, rect.width(), QFontMetricsF(titleFont).height());
    p.drawText(titleRect, Qt::AlignCenter, title);
    p.setFont(font);

    // Both ends start at 0, so the zero line is always inside the axis, whatever the signs of the
    // values.
    double top = 0, bottom = 0;
    for (double v : values) {
        top = std::max(top, v);
        bottom = std::min(bottom, v);
    }
    const double step = axisStep(std::max(top - bottom, 0.0));
    top = step * std::ceil(top / step);
    bottom = step * std::floor(bottom / step);
    // When all values are zero, step is 1 and top = bottom = 0. The axis is widened to 0…1 so that
    // yOf never divides by zero.
    if (top == bottom)
        top = bottom + step;

    double axisWidth = 0;
    // The half step of slack absorbs the rounding of repeated additions, so the top grid value is
    // not lost.
    for (double v = bottom; v <= top + step / 2; v += step)
        axisWidth = std::max(axisWidth, fm.horizontalAdvance(axisText(v)));
    // Labels stand upright under their bars when they fit, else slanted.
    double labelWidth = 0;
    for (const QString &l : labels)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(l));
    const double plotLeft = rect.left() + axisWidth + line;
    const double plotRight = rect.right() - line;
    const double slot = labels.isEmpty() ? 0 : (plotRight - plotLeft) / labels.size();
    // Labels turn slanted once the widest label takes more than 95% of a bar's slot.
    const bool slanted = labelWidth > slot * 0.95;
    // A label slanted at 45° needs about 0.71 of its length in height, and that length is capped
    // at a third of the chart's height.
    const double labelHeight = slanted ? std::min(labelWidth, rect.height() / 3) * 0.71 + line : line * 1.5;
    const QRectF plot(plotLeft, titleRect.bottom() + line, plotRight - plotLeft,
                      rect.bottom() - labelHeight - titleRect.bottom() - line * 1.5);
    // If the rectangle is too small to hold a plot, only the title is drawn.
    if (plot.height() <= 0 || plot.width() <= 0) {
        p.restore();
        return;
    }
    // Maps a value linearly: bottom lands on the plot's lower edge and top on its upper edge.
    auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };

    // The value axis with its grid lines.
    for (double v = bottom; v <= top + step / 2; v += step) {
        const double y = yOf(v);
        p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(rect.left(), y - line / 2, axisWidth + line * 0.6, line), Qt::AlignRight | Qt::AlignVCenter,
                   axisText(v));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    p.drawLine(plot.topLeft(), plot.bottomLeft());

    const QColor bar(0x3b, 0x7d, 0xd8);
    for (int i = 0; i < labels.size(); ++i) {
        const double x = plot.left() + slot * i;
        const double v = values.value(i);
        // The bar spans from zero to its value, so negative values hang below the zero line. It
        // takes the middle 70% of its slot, and a missing value draws as 0.
        const QRectF r(QPointF(x + slot * 0.15, yOf(std::max(v, 0.0))), QPointF(x + slot * 0.85, yOf(std::min(v, 0.0))));
        p.fillRect(r, bar);
        p.setPen(Qt::black);
        if (slanted) {
            p.save();
            // The label is anchored under the bar's centre and drawn right-aligned in a box that
            // ends at that point. After the rotation it runs down to the left, elided to a third
            // of the chart's height.
            p.translate(x + slot / 2, plot.bottom() + line * 0.4);
            p.rotate(-45);
            const double w = std::min(fm.horizontalAdvance(labels.at(i)), rect.height() / 3);
            p.drawText(QRectF(-w, -line / 2, w, line), Qt::AlignRight | Qt::AlignVCenter,
                       fm.elidedText(labels.at(i), Qt::ElideRight, w));
            p.restore();
        } else {
            p.drawText(QRectF(x, plot.bottom() + line * 0.2, slot, line), Qt::AlignHCenter | Qt::AlignTop, labels.at(i));
        }
    }
    p.restore();
}

QImage BarChart::image(const QSize &size) const
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter must end before the image is returned.
    p.end();
    return img;
}

QByteArray BarChart::png(const QSize &size) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image(size).save(&buffer, "PNG");
    return bytes;
}

bool BarChart::writePng(const QString &path, QString *error, const QSize &size) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png(size)) < 0 || !file.commit()) {
        if (error)
            *error = u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace shd::report
