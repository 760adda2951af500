#pragma once

#include "gridcolumn.h"

#include "data/dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;

namespace shd {

/// A tree key as text: null is empty, blanks around it do not count.
QString keyText(const QVariant &v);

/// Shows a dataset as a tree over its key and parent fields (a type tree, a region tree) and
/// keeps the tree's current node and the dataset's current record the same, both ways.
/// A record whose parent is not in the set (parent 0, a missing parent) is a top node.
/// While the dataset is in edit or insert state the tree does not move it.
class TreeBinder : public QObject
{
    Q_OBJECT
public:
    /// columns: the fields shown in the tree's columns, with their titles.
    TreeBinder(QTreeWidget *tree, Dataset *ds, const QString &keyField, const QString &parentField,
               const QList<GridColumn> &columns);

    QTreeWidget *tree() const { return m_tree; }
    Dataset *dataset() const { return m_dataset; }
    /// Whether choosing a node moves the dataset (on by default).
    void setNavigates(bool on);
    bool navigates() const { return m_navigates; }
    /// The node of a key, or nullptr.
    QTreeWidgetItem *itemForKey(const QVariant &key) const;
    /// The node of the dataset's current record, or nullptr.
    QTreeWidgetItem *currentItem() const;
    /// Reads the whole tree again, keeping collapsed nodes collapsed.
    void rebuild();

    static constexpr int KeyRole = Qt::UserRole + 1;

private:
    void fillItem(QTreeWidgetItem *item, int row) const;
    void syncFromDataset();
    void onCurrentItemChanged(QTreeWidgetItem *item);

    QTreeWidget *m_tree;
    QPointer<Dataset> m_dataset;
    QString m_keyField;
    QString m_parentField;
    QList<GridColumn> m_columns;
    bool m_navigates = true;
    bool m_syncing = false;
    bool m_built = false;
};

} // namespace shd
