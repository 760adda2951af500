/*
 * Draws a footer strip under an item view, with each column's text taken from a provider callback
 * and right-aligned below that column of the given header. setView connects repaints to section
 * resizes, section moves, header geometry changes and horizontal scrolling. As a result,
 * paintEvent always works from the header's current layout.
 */
#include "gridfooter.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace shd {

GridFooter::GridFooter(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GridFooter::setView(QAbstractItemView *view, QHeaderView *header)
{
    // The old header and scroll bar are disconnected first, so they no longer trigger repaints
    // once the footer follows another view.
    if (m_header)
        disconnect(m_header, nullptr, this, nullptr);
    if (m_view)
        disconnect(m_view->horizontalScrollBar(), nullptr, this, nullptr);
    m_view = view;
    m_header = header;
    if (header) {
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    }
    if (view)
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    update();
}

void GridFooter::setTextProvider(std::function<QString(int)> provider)
{
    m_provider = std::move(provider);
    update();
}

QString GridFooter::text(int column) const
{
    return m_provider ? m_provider(column) : QString();
}

QSize GridFooter::sizeHint() const
{
    // The height is one text line plus 8 pixels of padding; the width is only nominal.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().mid().color());
    p.drawLine(rect().topLeft(), rect().topRight());
    // Without a view and a header, only the background and the top line are drawn.
    if (!m_view || !m_header)
        return;
    // x0 is the left edge of the view's viewport in this widget's coordinates, found through their
    // common window, so the texts line up even when a vertical header or frame shifts the
    // viewport.
    const int x0 = m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().buttonText().color());
    // Clipping to the viewport's width keeps texts of columns scrolled out of view from spilling
    // beyond it.
    p.setClipRect(QRect(x0, 0, m_view->viewport()->width(), height()));
    for (int c = 0; c < m_header->count(); ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        const QString t = text(c);
        if (t.isEmpty())
            continue;
        // sectionViewportPosition already accounts for the horizontal scroll and for moved
        // sections; for example, a section at 150 in the viewport with x0 of 30 starts its cell at
        // 180.
        const QRect cell(x0 + m_header->sectionViewportPosition(c), 0, m_header->sectionSize(c), height());
        p.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, t);
    }
}

} // namespace shd
