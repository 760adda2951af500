/*
 * A proxy that groups its source model's rows into a tree by the values of one or more columns,
 * with each group row showing a label and per-column totals over its rows. rebuild resets the
 * model and recreates the whole tree whenever the source or the grouping changes; build recurses
 * level by level and ends in leaf nodes, one per source row. Nodes are owned by m_nodes and
 * referred to by raw pointers in parents' children, index internal pointers and m_leafOfSourceRow,
 * so each pointer lasts only until the next rebuild. Values, texts and totals come from the
 * DatasetTableModel given to setTable, which tableRow reaches from a source row through any chain
 * of proxies. Rows appear only once both a table and a source model are set.
 */
#include "groupedrowsmodel.h"

#include "datasettablemodel.h"

#include <QCollator>
#include <QFont>
#include <QHash>
#include <QItemSelection>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// A selection carried across the proxy, index by index; an index with no counterpart (a group
// row, a row not shown) is left out.
template<typename Map>
QItemSelection mapSelection(const QItemSelection &selection, Map map)
{
    QItemSelection out;
    // The mapping goes cell by cell, so each mapped index becomes a one-cell range in the result.
    for (const QModelIndex &i : selection.indexes()) {
        const QModelIndex m = map(i);
        if (m.isValid())
            out.select(m, m);
    }
    return out;
}

} // namespace

GroupedRowsModel::GroupedRowsModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

void GroupedRowsModel::setTable(DatasetTableModel *table)
{
    m_table = table;
    rebuild();
}

void GroupedRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Any change below regroups: the windows' lists are small, and a changed value may move
        // a row to another group.
        connect(source, &QAbstractItemModel::modelReset, this, &GroupedRowsModel::rebuild);
        connect(source, &QAbstractItemModel::layoutChanged, this, &GroupedRowsModel::rebuild);
        connect(source, &QAbstractItemModel::rowsInserted, this, &GroupedRowsModel::rebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &GroupedRowsModel::rebuild);
        connect(source, &QAbstractItemModel::dataChanged, this, &GroupedRowsModel::rebuild);
    }
    rebuild();
}

void GroupedRowsModel::setGroupColumns(const QList<int> &columns)
{
    m_groupColumns = columns;
    rebuild();
}

void GroupedRowsModel::setLabelColumn(int column)
{
    m_labelColumn = column;
    // A new label column changes only what group rows return, so there is no reset; the change is
    // reported over the top-level rows' range.
    if (!m_root.children.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int GroupedRowsModel::tableRow(int sourceRow) const
{
    // Follows mapToSource through each proxy between the source and m_table; the result is -1 when
    // a model in the chain is not a proxy or the row maps to nothing.
    const QModelIndex src = sourceModel()->index(sourceRow, 0);
    QModelIndex idx = src;
    while (idx.isValid() && idx.model() != m_table) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(idx.model());
        if (!proxy)
            return -1;
        idx = proxy->mapToSource(idx);
    }
    return idx.isValid() ? idx.row() : -1;
}

void GroupedRowsModel::rebuild()
{
    // The reset begins before nodes are cleared, because views may still hold indexes pointing
    // into the old nodes until then.
    beginResetModel();
    m_nodes.clear();
    m_root.children.clear();
    m_root.tableRows.clear();
    m_leafOfSourceRow.clear();
    if (sourceModel() && m_table) {
        const int n = sourceModel()->rowCount();
        // Holds one slot per source row, each filled with that row's leaf when build reaches it.
        m_leafOfSourceRow.fill(nullptr, n);
        QList<int> rows;
        rows.reserve(n);
        for (int r = 0; r < n; ++r)
            rows.append(r);
        build(&m_root, rows, 0);
    }
    endResetModel();
}

void GroupedRowsModel::build(Node *parent, const QList<int> &sourceRows, int level)
{
    auto addNode = [&](std::unique_ptr<Node> node) {
        node->parent = parent;
        // row is the node's place among its siblings, which parent() uses to build the parent's
        // index.
        node->row = int(parent->children.size());
        parent->children.append(node.get());
        // m_nodes takes ownership; the returned pointer stays valid until rebuild clears m_nodes.
        m_nodes.push_back(std::move(node));
        return m_nodes.back().get();
    };
    // Past the last grouping column, each row becomes a leaf in source order; with no group
    // columns the tree is a flat list of leaves.
    if (level >= m_groupColumns.size()) {
        for (int r : sourceRows) {
            auto leaf = std::make_unique<Node>();
            leaf->sourceRow = r;
            m_leafOfSourceRow[r] = addNode(std::move(leaf));
        }
        return;
    }
    const int column = m_groupColumns.at(level);
    // Groups in ascending order of their value; rows keep the source order inside a group.
    struct Bucket { QVariant sortValue; QString text; QList<int> rows; };
    QList<Bucket> buckets;
    QHash<QString, int> bucketOf;
    // Rows share a group when their displayed text matches, and the first such row's sort value
    // stands for the whole group.
    for (int r : sourceRows) {
        const int t = tableRow(r);
        const QString text = m_table->displayText(t, column);
        auto it = bucketOf.constFind(text);
        if (it == bucketOf.constEnd()) {
            it = bucketOf.insert(text, int(buckets.size()));
            buckets.append({m_table->index(t, column).data(DatasetTableModel::SortRole), text, {}});
        }
        buckets[*it].rows.append(r);
    }
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(buckets.begin(), buckets.end(), [&](const Bucket &a, const Bucket &b) {
        // Groups with a null value sort first.
        if (a.sortValue.isNull() != b.sortValue.isNull())
            return a.sortValue.isNull();
        const auto order = QVariant::compare(a.sortValue, b.sortValue);
        if (order == QPartialOrdering::Less)
            return true;
        if (order == QPartialOrdering::Greater)
            return false;
        // When values are equal or cannot be compared, the text decides, in numeric mode, so "A2"
        // comes before "A10".
        return collator.compare(a.text, b.text) < 0;
    });
    for (const Bucket &b : std::as_const(buckets)) {
        auto g = std::make_unique<Node>();
        g->group = true;
        g->column = column;
        g->value = b.sortValue;
        g->valueText = b.text;
        // tableRows lists the table rows of every row below the group at all deeper levels; the
        // group's count and totals use them.
        for (int r : b.rows)
            g->tableRows.append(tableRow(r));
        Node *node = addNode(std::move(g));
        build(node, b.rows, level + 1);
    }
}

GroupedRowsModel::Node *GroupedRowsModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, whose children are the top-level rows.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : const_cast<Node *>(&m_root);
}

bool GroupedRowsModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && nodeOf(index)->group;
}

QModelIndex GroupedRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    // Columns are checked against the source model's column count.
    if (row < 0 || row >= p->children.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, p->children.at(row));
}

QModelIndex GroupedRowsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *n = nodeOf(child);
    // Top-level nodes have the root as their parent, which is shown as an invalid parent index.
    if (!n->parent || n->parent == &m_root)
        return {};
    // A parent index always uses column 0.
    return createIndex(n->parent->row, 0, n->parent);
}

int GroupedRowsModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, following the usual tree-model rule.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int GroupedRowsModel::columnCount(const QModelIndex &) const
{
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

bool GroupedRowsModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *n = nodeOf(index);
    // Leaf cells go through mapToSource to the source's own data.
    if (!n->group)
        return QAbstractProxyModel::data(index, role);
    const int col = index.column();
    switch (role) {
    case IsGroupRole:
        return true;
    case GroupCountRole:
        return int(n->tableRows.size());
    case GroupValueRole:
        return n->value;
    case GroupLabelRole:
    case Qt::ToolTipRole:
        // Example: a column titled Color, the text Red and 4 rows give "Color: Red (4)".
        return u"%1: %2 (%3)"_s.arg(m_table->column(n->column).title, n->valueText).arg(n->tableRows.size());
    case Qt::DisplayRole:
        // Footer columns show the group's total formatted as in the grid footer; the label column
        // shows nothing here, because its text comes through GroupLabelRole.
        if (col != m_labelColumn && m_table->column(col).footer != GridColumn::NoFooter)
            return m_table->formatFooter(col, m_table->footerValue(col, n->tableRows));
        return {};
    case Qt::EditRole:
        if (col != m_labelColumn && m_table->column(col).footer != GridColumn::NoFooter)
            return m_table->footerValue(col, n->tableRows);
        return {};
    case Qt::TextAlignmentRole:
        return col == m_labelColumn ? QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))
                                    : QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return {};
    }
}

QVariant GroupedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles are the table's; the default would look them up through the first row, a group.
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return {};
}

Qt::ItemFlags GroupedRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (nodeOf(index)->group)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QAbstractProxyModel::flags(index);
}

QModelIndex GroupedRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    const Node *n = nodeOf(proxyIndex);
    // Group rows have no counterpart in the source.
    if (n->group)
        return {};
    return sourceModel()->index(n->sourceRow, proxyIndex.column());
}

QModelIndex GroupedRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Rows beyond those placed by the last rebuild map to nothing.
    if (!sourceIndex.isValid() || sourceIndex.row() >= m_leafOfSourceRow.size())
        return {};
    Node *leaf = m_leafOfSourceRow.at(sourceIndex.row());
    if (!leaf)
        return {};
    return createIndex(leaf->row, sourceIndex.column(), leaf);
}

QItemSelection GroupedRowsModel::mapSelectionToSource(const QItemSelection &selection) const
{
    return mapSelection(selection, [this](const QModelIndex &i) { return mapToSource(i); });
}

QItemSelection GroupedRowsModel::mapSelectionFromSource(const QItemSelection &selection) const
{
    return mapSelection(selection, [this](const QModelIndex &i) { return mapFromSource(i); });
}

} // namespace shd
