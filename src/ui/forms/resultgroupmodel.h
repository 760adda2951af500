#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

namespace shd {

class ResultSet;
class ResultTableModel;

/// The rows of a ResultSet grouped by one or more columns, through GROUP BY: a tree of group
/// rows ("标题: 值 (n)", with the footer columns' sub-totals) whose contents are read only when a
/// group is opened: the next level's groups, or the group's rows page by page.
class ResultGroupModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        IsGroupRole = Qt::UserRole + 20,
        GroupCountRole,
        GroupValueRole,
        GroupLabelRole, ///< "标题: 值 (n)"; views draw it across the empty cells of the group row
    };

    explicit ResultGroupModel(QObject *parent = nullptr);
    ~ResultGroupModel() override;

    /// table: declares the columns and formats values and footers; its result is grouped.
    void setTable(ResultTableModel *table);
    /// Columns to group by, outermost first; reads the outermost groups (one GROUP BY).
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const { return m_groupColumns; }
    void setLabelColumn(int column);
    int labelColumn() const { return m_labelColumn; }
    /// Reads the groups again (after the result was re-run or re-sorted); every group closes.
    void rebuild();

    bool isGroup(const QModelIndex &index) const;
    /// A data row's value of a result field (null for a group row).
    QVariant rowValue(const QModelIndex &index, const QString &field) const;
    /// The data row holding the record with this key (the result's key field), its groups read
    /// on the way; invalid when the record is not in the result.
    QModelIndex indexOfKey(const QVariant &key) const;
    /// The values of the groups from the outermost down to this group row.
    QVariantList groupPath(const QModelIndex &group) const;
    /// The group row reached by these values from the outermost level; invalid when gone.
    QModelIndex groupOfPath(const QVariantList &path) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    /// Reads a group's contents the first time they are asked for.
    void load(Node *node) const;
    quintptr idOf(const Node *node, bool leaf) const;
    /// The child group of node holding value (read first when needed), null when none.
    Node *childWithValue(Node *node, const QVariant &value) const;

    QPointer<ResultTableModel> m_table;
    QList<int> m_groupColumns;
    int m_labelColumn = 0;
    std::unique_ptr<Node> m_root;
    mutable std::vector<Node *> m_byId; ///< nodes by their number (model index ids)
};

} // namespace shd
