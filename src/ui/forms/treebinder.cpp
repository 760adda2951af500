/*
 * Mirrors a Dataset into a QTreeWidget. rebuild reads every record, makes one item for each
 * distinct non-empty key and hangs it under the item of its parent key. The dataset's reset,
 * removal, change, scroll and state signals then drive rebuilds or re-syncs. Selection flows both
 * ways: syncFromDataset puts the tree on the dataset's current record, and onCurrentItemChanged
 * locates the dataset on the chosen node's key. m_syncing is set around each direction so the echo
 * of one does not set off the other.
 */
#include "treebinder.h"

#include "data/displayformat.h"

#include "data/dataset.h"

#include <QHash>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QSet>
#include <QTreeWidget>

namespace shd {

QString keyText(const QVariant &v)
{
    // Because of the trim, " 12" and "12" name the same node, and a null, empty or blank value all
    // give an empty key, which callers treat as no key.
    return v.isNull() ? QString() : v.toString().trimmed();
}

TreeBinder::TreeBinder(QTreeWidget *tree, Dataset *ds, const QString &keyField, const QString &parentField,
                       const QList<GridColumn> &columns)
    : QObject(tree)
    , m_tree(tree)
    , m_dataset(ds)
    , m_keyField(keyField)
    , m_parentField(parentField)
    , m_columns(columns)
{
    QStringList titles;
    for (const GridColumn &c : columns)
        titles.append(c.title);
    tree->setColumnCount(int(columns.size()));
    tree->setHeaderLabels(titles);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths are in characters: a section becomes width times the advance of '0', plus 24 pixels.
    // For example, width 10 with a 7-pixel '0' gives 94 pixels. Columns of width 0 or less keep
    // the header's default.
    const int charWidth = tree->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).width > 0)
            tree->header()->resizeSection(i, columns.at(i).width * charWidth + 24);
    }
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { onCurrentItemChanged(item); });
    if (ds) {
        connect(ds, &Dataset::rowsReset, this, &TreeBinder::rebuild);
        connect(ds, &Dataset::rowRemoved, this, &TreeBinder::rebuild);
        connect(ds, &Dataset::rowChanged, this, [this](int row) {
            if (!m_dataset)
                return;
            // During an edit only the node whose key matches the row's current key is refilled in
            // place; a new or re-keyed record waits for the rebuild after posting.
            if (!m_dataset->isEditing()) {
                rebuild(); // a posted record may have a new key or parent
            } else if (QTreeWidgetItem *item = itemForKey(m_dataset->value(row, m_keyField))) {
                fillItem(item, row);
            }
        });
        connect(ds, &Dataset::afterScroll, this, &TreeBinder::syncFromDataset);
        connect(ds, &Dataset::stateChanged, this, &TreeBinder::syncFromDataset);
    }
    rebuild();
}

void TreeBinder::setNavigates(bool on)
{
    m_navigates = on;
    if (on)
        syncFromDataset();
}

void TreeBinder::fillItem(QTreeWidgetItem *item, int row) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns.at(c);
        const QVariant v = m_dataset->value(row, col.field);
        item->setText(c, col.displayText ? col.displayText(v) : DisplayFormat::format(v, col.displayFormat));
    }
}

void TreeBinder::rebuild()
{
    // The guard keeps syncFromDataset and onCurrentItemChanged inert while clear and the re-adding
    // move the tree's current item.
    QScopedValueRollback<bool> guard(m_syncing, true);
    // Keep what the user folded away.
    QSet<QString> collapsed;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->childCount() > 0 && !(*it)->isExpanded())
            collapsed.insert((*it)->data(0, KeyRole).toString());
    }
    m_tree->clear();
    if (!m_dataset || !m_dataset->isActive()) {
        m_built = false;
        return;
    }
    const int n = m_dataset->recordCount();
    QHash<QString, QTreeWidgetItem *> items;
    QHash<QString, QString> parentOf;
    QList<QPair<QTreeWidgetItem *, QString>> order;
    for (int r = 0; r < n; ++r) {
        const QString key = keyText(m_dataset->value(r, m_keyField));
        // When keys repeat, only the first record with that key gets a node.
        if (key.isEmpty() || items.contains(key))
            continue; // a record not yet saved has no place in the tree
        auto *item = new QTreeWidgetItem;
        item->setData(0, KeyRole, key);
        fillItem(item, r);
        items.insert(key, item);
        parentOf.insert(key, keyText(m_dataset->value(r, m_parentField)));
        order.append({item, key});
    }
    // Cycle check, for example: A's parent is B and B's parent is A. Walking from A reaches B and
    // then A, which is already seen, so A becomes a top node, and B does likewise. A chain that
    // leaves the set ends the walk normally.
    for (const auto &[item, key] : std::as_const(order)) {
        QString parent = parentOf.value(key);
        // A parent chain that comes back to the record itself would hide it: make it a top node.
        QSet<QString> seen{key};
        for (QString p = parent; !p.isEmpty() && items.contains(p); p = parentOf.value(p)) {
            if (seen.contains(p)) {
                parent.clear();
                break;
            }
            seen.insert(p);
        }
        if (!parent.isEmpty() && items.contains(parent))
            items.value(parent)->addChild(item);
        else
            m_tree->addTopLevelItem(item);
    }
    m_tree->expandAll();
    // On the first build everything stays expanded; on later builds nodes the user had folded are
    // folded again by key.
    if (m_built) {
        for (const QString &k : std::as_const(collapsed)) {
            if (QTreeWidgetItem *item = items.value(k))
                item->setExpanded(false);
        }
    }
    m_built = true;
    // Cleared by hand before the sync so that sync is not suppressed; the guard then restores the
    // value from before the call.
    m_syncing = false;
    syncFromDataset();
}

QTreeWidgetItem *TreeBinder::itemForKey(const QVariant &key) const
{
    const QString k = keyText(key);
    if (k.isEmpty())
        return nullptr;
    // A linear scan over every node for each lookup.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, KeyRole).toString() == k)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem *TreeBinder::currentItem() const
{
    if (!m_dataset || m_dataset->currentRow() < 0)
        return nullptr;
    return itemForKey(m_dataset->value(m_keyField));
}

void TreeBinder::syncFromDataset()
{
    if (m_syncing || !m_navigates)
        return;
    QTreeWidgetItem *item = currentItem();
    // Nothing happens when the record has no node (unsaved, inactive set) or the tree already
    // shows it, which also avoids a needless currentItemChanged.
    if (!item || item == m_tree->currentItem())
        return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
}

void TreeBinder::onCurrentItemChanged(QTreeWidgetItem *item)
{
    // Ignored while the dataset is editing, so the tree never moves away from a record under edit.
    if (m_syncing || !m_navigates || !item || !m_dataset || m_dataset->isEditing())
        return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    m_dataset->locate(m_keyField, item->data(0, KeyRole));
}

} // namespace shd
