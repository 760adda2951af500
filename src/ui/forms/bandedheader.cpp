/*
 * Draws a horizontal header whose sections may carry a band name above their own title. When any
 * band is non-empty, the size hints double the height; each banded section paints its title in the
 * lower half and the whole band across the upper half. A section without a band paints normally
 * over the full height. setBands stores the names by logical index and asks for new geometry and a
 * repaint, because the height depends on hasBands.
 */
#include "bandedheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace shd {

BandedHeader::BandedHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void BandedHeader::setBands(const QStringList &bands)
{
    m_bands = bands;
    // sizeHint changes with hasBands, so the layout must ask again or the header keeps its old
    // one-line height.
    updateGeometry();
    viewport()->update();
}

bool BandedHeader::hasBands() const
{
    for (const QString &b : m_bands) {
        if (!b.isEmpty())
            return true;
    }
    return false;
}

int BandedHeader::lineHeight() const
{
    // The base class hint, not this class's override, so it is one line even when the header is
    // doubled.
    return QHeaderView::sizeHint().height();
}

QSize BandedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (hasBands())
        s.setHeight(s.height() * 2);
    return s;
}

QSize BandedHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (hasBands())
        s.setHeight(s.height() * 2);
    return s;
}

QRect BandedHeader::bandRect(int logicalIndex, const QRect &sectionRect) const
{
    const QString band = bandOf(logicalIndex);
    // Walks outward in visual order while neighbours are visible and share the band; e.g. visual
    // A(1月) B(1月) C(2月): for B the run is A..B, since C differs and stops the walk.
    int first = visualIndex(logicalIndex), last = first;
    auto sameBand = [&](int visual) {
        const int logical = this->logicalIndex(visual);
        return logical >= 0 && !isSectionHidden(logical) && bandOf(logical) == band;
    };
    while (first > 0 && sameBand(first - 1))
        --first;
    while (last + 1 < count() && sameBand(last + 1))
        ++last;
    // Viewport coordinates from the run's first section to the end of its last one; the height is
    // the upper half only.
    const int left = sectionViewportPosition(this->logicalIndex(first));
    const int right = sectionViewportPosition(this->logicalIndex(last)) + sectionSize(this->logicalIndex(last));
    return QRect(left, sectionRect.top(), right - left, sectionRect.height() / 2);
}

void BandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString band = bandOf(logicalIndex);
    if (!hasBands() || band.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The lower half: the column's own title, as the style draws a section.
    const QRect lower(rect.left(), rect.top() + rect.height() / 2, rect.width(), rect.height() - rect.height() / 2);
    painter->save();
    painter->setClipRect(lower);
    QHeaderView::paintSection(painter, lower, logicalIndex);
    painter->restore();

    // The upper half: the band across all its columns (each of them draws the same, clipped to
    // its own width, so a partial repaint still shows the whole band).
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = bandRect(logicalIndex, rect);
    opt.section = logicalIndex;
    opt.text = band;
    opt.textAlignment = Qt::AlignCenter;
    // Middle position and no sort indicator, so the band draws as one plain span whatever section
    // paints it.
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), rect.height() / 2));
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

} // namespace shd
