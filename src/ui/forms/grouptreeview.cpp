/*
 * Paints the rows of a tree view in the usual way, then draws the caption of each group row in
 * bold over that row's cells. The caption comes from GroupLabelRole on column 0, and the label
 * column comes from either a GroupedRowsModel or a ResultGroupModel. The caption starts at the
 * label column and runs up to the first later visible column that shows text.
 */
#include "grouptreeview.h"

#include "groupedrowsmodel.h"
#include "resultgroupmodel.h"

#include <QHeaderView>
#include <QPainter>

namespace shd {

GroupTreeView::GroupTreeView(QWidget *parent)
    : QTreeView(parent)
{
}

void GroupTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    // The caption is always read from column 0, whichever column it is drawn in. Data rows have an
    // empty caption, so they get only the default painting.
    const QString label = index.siblingAtColumn(0).data(GroupedRowsModel::GroupLabelRole).toString();
    int labelColumn = -1;
    if (const auto *grouped = qobject_cast<const GroupedRowsModel *>(model()))
        labelColumn = grouped->labelColumn();
    else if (const auto *groups = qobject_cast<const ResultGroupModel *>(model()))
        labelColumn = groups->labelColumn();
    if (label.isEmpty() || labelColumn < 0)
        return;
    QHeaderView *h = header();
    int left = h->sectionViewportPosition(labelColumn);
    // In the first visual column the caption is shifted past the branch indentation. For example,
    // with depth 1, an indentation of 20 and a decorated root, left grows by 20 × (1 + 1) = 40.
    if (h->visualIndex(labelColumn) == 0) {
        // The first column holds the branch lines and their indentation.
        int depth = 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++depth;
        left += indentation() * (depth + (rootIsDecorated() ? 1 : 0));
    }
    int right = viewport()->width();
    // The caption stops at the first visible column after it that shows text, such as a sub-total.
    // If there is none, it runs to the viewport's edge.
    for (int v = h->visualIndex(labelColumn) + 1; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        if (!index.siblingAtColumn(c).data().toString().isEmpty()) {
            right = h->sectionViewportPosition(c);
            break;
        }
    }
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    QFont f = painter->font();
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text has 4 px of margin on each side. qMax keeps the width from going negative when a
    // sub-total starts right next to the label column.
    const QRect r(left + 4, option.rect.top(), qMax(0, right - left - 8), option.rect.height());
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(label, Qt::ElideRight, r.width()));
    painter->restore();
}

} // namespace shd
