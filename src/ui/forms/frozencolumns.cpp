/*
 * Lays a second QTableView over the left edge of a table, sharing its model and selection model,
 * and shows only the first m_count columns in it. Signal connections keep the vertical scroll,
 * column widths, header clicks and double clicks in step with the table. Model resets and inserted
 * columns rerun updateColumns, which picks the overlay's visible columns and copies their widths;
 * updateGeometry then sizes the overlay to their total width. An event filter on the table and its
 * viewport moves the overlay again on resize, show and layout requests.
 */
#include "frozencolumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace shd {

FrozenColumns::FrozenColumns(QTableView *table)
    : QObject(table)
    , m_table(table)
    , m_view(new QTableView(table))
{
    m_view->setObjectName(QStringLiteral("frozenColumns"));
    m_view->setModel(table->model());
    // Sharing the selection model means a row selected in either view is selected in both.
    m_view->setSelectionModel(table->selectionModel());
    // Keyboard focus always stays with the table.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->verticalHeader()->hide();
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(table->verticalScrollMode());
    m_view->setSelectionBehavior(table->selectionBehavior());
    m_view->setSelectionMode(table->selectionMode());
    m_view->setEditTriggers(table->editTriggers());
    m_view->setAlternatingRowColors(table->alternatingRowColors());
    m_view->setWordWrap(false);
    m_view->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
    m_view->horizontalHeader()->setSectionsClickable(true);
    // Stays hidden until setCount gives a positive count.
    m_view->hide();

    // Both views scroll up and down together; widths follow the table's.
    connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, table->verticalScrollBar(), &QAbstractSlider::setValue);
    // Connected both ways; setValue emits valueChanged only when the value changes, so the pair
    // settles instead of looping.
    connect(table->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only frozen columns' widths are copied, but the geometry is redone for any resize.
        if (section < m_count)
            m_view->setColumnWidth(section, size);
        updateGeometry();
    });
    // A click on a frozen title sorts as a click on the table's own.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, table->horizontalHeader(), &QHeaderView::sectionClicked);
    connect(table->model(), &QAbstractItemModel::modelReset, this, &FrozenColumns::updateColumns);
    connect(table->model(), &QAbstractItemModel::columnsInserted, this, &FrozenColumns::updateColumns);
    connect(m_view, &QAbstractItemView::doubleClicked, table, &QAbstractItemView::doubleClicked);
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
}

FrozenColumns::~FrozenColumns() = default;

void FrozenColumns::setCount(int count)
{
    // A negative count is treated as 0.
    m_count = qMax(0, count);
    updateColumns();
}

void FrozenColumns::updateColumns()
{
    if (!m_table)
        return;
    const int n = m_table->model() ? m_table->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
        // A frozen column the table hides stays hidden here too, and every column past the count
        // is hidden in the overlay.
        const bool shown = c < m_count && !m_table->isColumnHidden(c);
        m_view->setColumnHidden(c, !shown);
        if (shown)
            m_view->setColumnWidth(c, m_table->columnWidth(c));
    }
    m_view->setVisible(m_count > 0 && n > 0);
    if (m_view->isVisible())
        m_view->raise();
    updateGeometry();
}

void FrozenColumns::updateGeometry()
{
    if (!m_table || m_count <= 0)
        return;
    int width = 0;
    // Example: a count of 2 with widths 80 and 120 makes the overlay 200 wide; a hidden frozen
    // column adds nothing.
    for (int c = 0; c < m_count && m_table->model() && c < m_table->model()->columnCount(); ++c) {
        if (!m_table->isColumnHidden(c))
            width += m_table->columnWidth(c);
    }
    const int frame = m_table->frameWidth();
    m_view->horizontalHeader()->setFixedHeight(m_table->horizontalHeader()->height());
    // The overlay starts past the vertical header and the frame, and it covers the header plus the
    // viewport, so its header lines up with the table's.
    m_view->setGeometry(m_table->verticalHeader()->width() + frame, frame, width,
                        m_table->viewport()->height() + m_table->horizontalHeader()->height());
    // After a resize, the overlay takes the table's scroll position.
    m_view->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
}

bool FrozenColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The event is never consumed, so the table still handles it itself.
    return QObject::eventFilter(watched, event);
}

} // namespace shd
