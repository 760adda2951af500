/*
 * A drop strip that turns dragged column titles into group requests and chips dragged off it into
 * ungroup requests. A title drag carries dragData, the owner's address and the column joined by a
 * colon, and columnOf accepts only data naming this panel's owner. setGroups rebuilds one chip
 * label per group ahead of the hint and stretch, and the panel filters the chips' mouse events to
 * start their drags. The panel changes no grouping itself: it only emits its two signals, and its
 * chips change only when setGroups is called again.
 */
#include "groupbypanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// A dynamic property on each chip that holds the column its group is by.
const char *const kChipColumn = "shdGroupColumn";
}

QString GroupByPanel::columnMimeType()
{
    return u"application/x-shd-grid-column"_s;
}

GroupByPanel::GroupByPanel(QWidget *owner, QWidget *parent)
    : QFrame(parent)
    , m_owner(owner)
{
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Mid);
    setAutoFillBackground(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_hint = new QLabel(u"拖动列标题到此处，按该列分组"_s, this);
    m_hint->setForegroundRole(QPalette::Light);
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
    setMinimumHeight(m_hint->sizeHint().height() + 14);
}

QByteArray GroupByPanel::dragData(int column) const
{
    // Example: an owner at address 4096 and column 3 give "4096:3".
    return QByteArray::number(quintptr(m_owner)) + ':' + QByteArray::number(column);
}

int GroupByPanel::columnOf(const QMimeData *data) const
{
    if (!data || !data->hasFormat(columnMimeType()))
        return -1;
    const QList<QByteArray> parts = data->data(columnMimeType()).split(':');
    // A title from another grid names a different owner address and is refused.
    if (parts.size() != 2 || parts.at(0).toULongLong() != quintptr(m_owner))
        return -1; // a column of another grid
    bool ok = false;
    const int c = parts.at(1).toInt(&ok);
    return ok ? c : -1;
}

void GroupByPanel::setGroups(const QList<QPair<int, QString>> &groups)
{
    // The old chips are deleted on every call, so m_chips lists only the current ones.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (int i = 0; i < groups.size(); ++i) {
        auto *chip = new QLabel(groups.at(i).second, this);
        chip->setFrameShape(QFrame::Panel);
        chip->setFrameShadow(QFrame::Raised);
        chip->setAutoFillBackground(true);
        chip->setBackgroundRole(QPalette::Button);
        chip->setMargin(3);
        chip->setCursor(Qt::OpenHandCursor);
        chip->setToolTip(u"拖离此处取消分组"_s);
        chip->setProperty(kChipColumn, groups.at(i).first);
        chip->installEventFilter(this);
        // Inserting at i keeps the chips in the given order, ahead of the hint and the stretch.
        m_layout->insertWidget(i, chip);
        m_chips.append(chip);
    }
    m_hint->setVisible(groups.isEmpty());
}

void GroupByPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // The panel accepts both a title of its own grid and one of its own chips, so a chip dropped
    // back on it counts as a drop.
    if (columnOf(event->mimeData()) >= 0 || (event->source() && m_chips.contains(event->source())))
        event->acceptProposedAction();
}

void GroupByPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (columnOf(event->mimeData()) >= 0 || (event->source() && m_chips.contains(event->source())))
        event->acceptProposedAction();
}

void GroupByPanel::dropEvent(QDropEvent *event)
{
    const int column = columnOf(event->mimeData());
    if (column < 0) {
        if (event->source() && m_chips.contains(event->source()))
            event->acceptProposedAction(); // a chip put back: stays grouped
        return;
    }
    event->acceptProposedAction();
    Q_EMIT groupRequested(column);
}

bool GroupByPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *chip = qobject_cast<QLabel *>(watched);
    if (!chip || !m_chips.contains(chip))
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressPos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // A press is only remembered; the drag starts once the left button has moved at least the
        // platform's drag distance.
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (!(me->buttons() & Qt::LeftButton)
            || (me->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        const int column = chip->property(kChipColumn).toInt();
        auto *drag = new QDrag(chip);
        auto *mime = new QMimeData;
        mime->setData(u"application/x-shd-group-chip"_s, QByteArray::number(column));
        drag->setMimeData(mime);
        drag->setPixmap(chip->grab());
        // exec runs until the drag ends, so the target is known on the next line.
        const Qt::DropAction action = drag->exec(Qt::MoveAction);
        // Dropped anywhere but back on the panel: the grouping goes.
        QWidget *target = qobject_cast<QWidget *>(drag->target());
        // A drop on a child of the panel, such as another chip or the hint, also counts as back; a
        // drag that is refused or cancelled ungroups.
        const bool back = action != Qt::IgnoreAction && target && (target == this || isAncestorOf(target));
        if (!back)
            Q_EMIT ungroupRequested(column);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace shd
