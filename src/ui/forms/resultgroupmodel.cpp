/*
 * Shows a ResultTableModel's result as a lazily read tree of group rows over data rows, one tree
 * level per group column. Each Node is a group; its number in m_byId, doubled and with the low bit
 * set for the group's data rows, becomes the model index id. load() fills a node the first time a
 * view or lookup reaches it: it narrows the parent's rows to the group's value, then either asks
 * for the next column's groups or leaves the narrowed rows as the data rows. rebuild() drops every
 * node, so any index held from before it is no longer valid.
 */
#include "resultgroupmodel.h"

#include "resulttablemodel.h"

#include "data/resultset.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace shd {

// One group row, or the root at depth 0. A group at the last level keeps its narrowed rows as the
// data rows shown under it.
struct ResultGroupModel::Node
{
    Node *parent = nullptr;
    int row = 0;    ///< place among its parent's children
    int depth = 0;  ///< 0 for the root, 1 for the outermost groups
    // Position in m_byId. The model index id is this number times two, plus one for the group's
    // data rows.
    int id = 0;
    QVariant value;
    QString valueText;
    // The row count from the group statement, so hasChildren can answer without reading the group.
    qint64 count = 0;
    // Indexed by the table's aggregateOf(column), in the order the table declared its footers.
    QVariantList aggregates;
    bool loaded = false;
    std::unique_ptr<ResultSet> rows; ///< the group's rows (and the next level's groups)
    std::vector<std::unique_ptr<Node>> children;
};

ResultGroupModel::ResultGroupModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

ResultGroupModel::~ResultGroupModel() = default;

void ResultGroupModel::setTable(ResultTableModel *table)
{
    m_table = table;
    rebuild();
}

void ResultGroupModel::setGroupColumns(const QList<int> &columns)
{
    m_groupColumns = columns;
    rebuild();
}

void ResultGroupModel::setLabelColumn(int column)
{
    m_labelColumn = column;
    // Only the top-level rows are repainted. rowCount() here reads the outermost groups if they
    // are not read yet.
    if (m_root && !m_root->children.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// m_byId keeps only the root, at id 0. Nothing is read until a view asks for rows.
void ResultGroupModel::rebuild()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_byId.clear();
    m_byId.push_back(m_root.get());
    endResetModel();
}

quintptr ResultGroupModel::idOf(const Node *node, bool leaf) const
{
    // Group node 3 gives id 6 for its own row and 7 for each of its data rows.
    return quintptr(node->id) * 2 + (leaf ? 1 : 0);
}

ResultGroupModel::Node *ResultGroupModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root.get();
    const quintptr id = index.internalId();
    // Data rows have no node of their own, so they give null, and index() and rowCount() give
    // nothing under them.
    return (id & 1) ? nullptr : m_byId.at(id / 2);
}

void ResultGroupModel::load(Node *node) const
{
    if (node->loaded || !m_table || !m_table->resultSet())
        return;
    // Marked before reading, so a node is read at most once, even when its rows fail to open.
    node->loaded = true;
    ResultSet *rs = m_table->resultSet();
    const int levels = int(m_groupColumns.size());
    ResultSet *source = rs;
    if (node->depth > 0) {
        // Depth-1 groups narrow the whole result; deeper ones narrow the parent's already narrowed
        // rows.
        ResultSet *parentSet = node->parent->rows ? node->parent->rows.get() : rs;
        const QString field = m_table->column(m_groupColumns.at(node->depth - 1)).field;
        node->rows = parentSet->narrowed(field, node->value);
        if (!node->rows->open())
            return;
        source = node->rows.get();
    }
    // A node at the last level, or the root when there are no group columns, gets no child groups;
    // its narrowed rows are its contents.
    if (node->depth >= levels || !source->isActive())
        return;
    const int column = m_groupColumns.at(node->depth);
    const GridColumn &col = m_table->column(column);
    const QList<ResultSet::Group> groups = source->groups(col.field);
    for (const ResultSet::Group &g : groups) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->row = int(node->children.size());
        child->depth = node->depth + 1;
        child->id = int(m_byId.size());
        child->value = g.value;
        if (col.displayText) {
            child->valueText = col.displayText(g.value);
        } else {
            // Through the column's own format (dates, numbers).
            QVector<QVariant> values(rs->fieldCount());
            // Only the grouped field's slot is filled. For example, a group column on field 3 of
            // five gives [null, null, null, value, null], formatted as row 0.
            const int f = m_table->fieldOf(column);
            if (f >= 0)
                values[f] = g.value;
            child->valueText = m_table->displayText(values, 0, column);
        }
        child->count = g.count;
        child->aggregates = g.aggregates;
        m_byId.push_back(child.get());
        node->children.push_back(std::move(child));
    }
}

bool ResultGroupModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && !(index.internalId() & 1);
}

QVariant ResultGroupModel::rowValue(const QModelIndex &index, const QString &field) const
{
    if (!index.isValid() || !(index.internalId() & 1))
        return {};
    const Node *group = m_byId.at(index.internalId() / 2);
    // A data row's index carries its group's id, and its row number is the position within that
    // group's narrowed rows.
    return group->rows ? group->rows->value(index.row(), field) : QVariant();
}

namespace {
// A group's value against a row's value of the same column: as text, nulls alike.
bool sameGroupValue(const QVariant &a, const QVariant &b)
{
    // A null matches only another null. Otherwise 5 and "5" count as the same group value.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}
} // namespace

ResultGroupModel::Node *ResultGroupModel::childWithValue(Node *node, const QVariant &value) const
{
    load(node);
    for (const std::unique_ptr<Node> &child : node->children) {
        if (sameGroupValue(child->value, value))
            return child.get();
    }
    return nullptr;
}

QModelIndex ResultGroupModel::indexOfKey(const QVariant &key) const
{
    if (!m_root || !m_table || !m_table->resultSet() || m_groupColumns.isEmpty() || key.isNull())
        return {};
    ResultSet *rs = m_table->resultSet();
    if (!rs->isActive() || rs->keyField().isEmpty())
        return {};
    // The record's own values of the grouped columns, read as one row.
    const std::unique_ptr<ResultSet> record = rs->narrowed(rs->keyField(), key);
    if (!record->open() || record->rowCount() == 0)
        return {};
    Node *node = m_root.get();
    // Each level reads its parent's groups on demand; a value with no matching group stops the
    // walk with null.
    for (int level = 0; level < m_groupColumns.size() && node; ++level)
        node = childWithValue(node, record->value(0, m_table->column(m_groupColumns.at(level)).field));
    if (!node)
        return {};
    // childWithValue loaded only the parents along the path. This creates the deepest group's rows
    // so the key can be found among them.
    load(node);
    const int row = node->rows ? node->rows->rowOfKey(key) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, idOf(node, true));
}

QVariantList ResultGroupModel::groupPath(const QModelIndex &group) const
{
    QVariantList path;
    // Data rows and invalid indexes give an empty path; the root's own value is never included.
    for (const Node *n = isGroup(group) ? nodeOf(group) : nullptr; n && n->depth > 0; n = n->parent)
        path.prepend(n->value);
    return path;
}

QModelIndex ResultGroupModel::groupOfPath(const QVariantList &path) const
{
    // A path longer than the number of group columns cannot name a group.
    if (!m_root || path.isEmpty() || path.size() > m_groupColumns.size())
        return {};
    Node *node = m_root.get();
    for (const QVariant &value : path) {
        node = childWithValue(node, value);
        if (!node)
            return {};
    }
    return createIndex(node->row, 0, idOf(node, false));
}

QModelIndex ResultGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || !m_root)
        return {};
    Node *p = nodeOf(parent);
    if (!p)
        return {};
    load(p);
    // Above the last level, rows are child groups. At the last level, they are data rows that
    // share the group's id with the low bit set.
    if (p->depth < m_groupColumns.size()) {
        if (row >= int(p->children.size()))
            return {};
        return createIndex(row, column, idOf(p->children.at(row).get(), false));
    }
    if (!p->rows || row >= p->rows->rowCount())
        return {};
    return createIndex(row, column, idOf(p, true));
}

QModelIndex ResultGroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const quintptr id = child.internalId();
    // A data row's parent is the group holding it. A group's parent is its node's parent; the root
    // maps to an invalid index.
    const Node *p = (id & 1) ? m_byId.at(id / 2) : m_byId.at(id / 2)->parent;
    if (!p || p->depth == 0)
        return {};
    return createIndex(p->row, 0, idOf(p, false));
}

int ResultGroupModel::rowCount(const QModelIndex &parent) const
{
    if (!m_root || (parent.isValid() && parent.column() != 0))
        return 0;
    Node *n = nodeOf(parent);
    if (!n)
        return 0;
    // With no group columns the model is empty, even though the table may have rows.
    if (m_groupColumns.isEmpty())
        return 0;
    load(n);
    if (n->depth < m_groupColumns.size())
        return int(n->children.size());
    return n->rows ? n->rows->rowCount() : 0;
}

int ResultGroupModel::columnCount(const QModelIndex &) const
{
    return m_table ? m_table->columnCount() : 0;
}

bool ResultGroupModel::hasChildren(const QModelIndex &parent) const
{
    // At the top level there are rows only when grouping is set. Data rows give null here, so they
    // never show an expander.
    if (!parent.isValid())
        return !m_groupColumns.isEmpty();
    const Node *n = nodeOf(parent);
    // A closed group answers from its count, without reading anything.
    return n && parent.column() == 0 && n->count > 0;
}

QVariant ResultGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table)
        return {};
    const int col = index.column();
    if (index.internalId() & 1) {
        const Node *group = m_byId.at(index.internalId() / 2);
        if (!group->rows)
            return {};
        const GridColumn &c = m_table->column(col);
        switch (role) {
        case Qt::DisplayRole: {
            // Yes/no fields show through CheckStateRole rather than text.
            if (c.kind == GridColumn::CheckBox || (m_table->isYesNo(col) && !c.displayText))
                return {};
            return m_table->displayText(group->rows->row(index.row()), index.row(), col);
        }
        case Qt::EditRole:
        case ResultTableModel::ValueRole: {
            const int f = m_table->fieldOf(col);
            return f >= 0 ? group->rows->value(index.row(), f) : QVariant();
        }
        case Qt::CheckStateRole:
            if (m_table->isYesNo(col) && !c.displayText) {
                const QVariant v = group->rows->value(index.row(), m_table->fieldOf(col));
                return (!v.isNull() && v.toInt() != 0) ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_table->isNumeric(col) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                               : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    }
    const Node *n = nodeOf(index);
    if (!n || n->depth == 0)
        return {};
    // The column this group's level is grouped by, used for the label's title.
    const int groupColumn = m_groupColumns.at(n->depth - 1);
    const int agg = m_table->aggregateOf(col);
    switch (role) {
    case IsGroupRole:
        return true;
    case GroupCountRole:
        return n->count;
    case GroupValueRole:
        return n->value;
    case GroupLabelRole:
    case Qt::ToolTipRole:
        return u"%1: %2 (%3)"_s.arg(m_table->column(groupColumn).title, n->valueText).arg(n->count);
    case Qt::DisplayRole:
        // A group row shows only its sub-totals. The label column stays empty because views draw
        // GroupLabelRole across it.
        if (col != m_labelColumn && agg >= 0)
            return m_table->formatFooter(col, n->aggregates.value(agg));
        return {};
    case Qt::EditRole:
        if (col != m_labelColumn && agg >= 0)
            return n->aggregates.value(agg);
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

QVariant ResultGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && m_table)
        return m_table->headerData(section, orientation, role);
    return {};
}

Qt::ItemFlags ResultGroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Nothing is editable or checkable here; check boxes and typed edits belong to the flat table
    // model.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace shd
