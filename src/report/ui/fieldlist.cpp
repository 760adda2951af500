/*
 * Shows data sources and variables as a two-level tree whose leaves carry, under Qt::UserRole, the
 * bracketed expression they stand for. Dragging a leaf hands that expression to the design canvas
 * under DesignCanvas::fieldMimeType(). setSources() rebuilds the whole tree, and expressions()
 * reads the same role back from every leaf.
 */
#include "fieldlist.h"

#include "designcanvas.h"

#include <QMimeData>

using namespace Qt::StringLiterals;

namespace shd::report {

FieldList::FieldList(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(u"FieldList"_s);
    setHeaderLabel(tr("数据字段"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FieldList::setSources(const QList<FieldSource> &sources, const QStringList &variables)
{
    clear();
    for (const FieldSource &s : sources) {
        auto *top = new QTreeWidgetItem(this, {s.name});
        // Group headings are only enabled, not selectable or draggable, and carry no expression,
        // so mimeData() refuses them.
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString &f : s.fields) {
            auto *item = new QTreeWidgetItem(top, {f});
            // For example, source "Rpt_Detail" with field "fName" stores "[Rpt_Detail.fName]".
            item->setData(0, Qt::UserRole, u"[%1.%2]"_s.arg(s.name, f));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    // The variables group is always added last, even when the list is empty; "Page" becomes
    // "[Page]".
    auto *vars = new QTreeWidgetItem(this, {tr("变量")});
    vars->setFlags(Qt::ItemIsEnabled);
    for (const QString &v : variables) {
        auto *item = new QTreeWidgetItem(vars, {v});
        item->setData(0, Qt::UserRole, u"[%1]"_s.arg(v));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    expandAll();
}

QStringList FieldList::expressions() const
{
    QStringList out;
    // Visits only the two levels setSources() builds, sources first and variables last, in tree
    // order.
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
            out.append(topLevelItem(i)->child(j)->data(0, Qt::UserRole).toString());
    return out;
}

QStringList FieldList::mimeTypes() const { return {DesignCanvas::fieldMimeType()}; }

QMimeData *FieldList::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first dragged item is used; null is returned when there is none or it has no
    // expression, such as a group heading.
    if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
        return nullptr;
    auto *m = new QMimeData;
    const QString text = items.first()->data(0, Qt::UserRole).toString();
    // The same expression goes under the canvas's mime type as UTF-8 and also as plain text, so
    // targets that take only text accept it too.
    m->setData(DesignCanvas::fieldMimeType(), text.toUtf8());
    m->setText(text);
    return m;
}

} // namespace shd::report
