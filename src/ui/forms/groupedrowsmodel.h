#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QVector>

#include <memory>

namespace shd {

class DatasetTableModel;

/// The rows of a grid grouped by one or more columns: a tree of group rows ("标题: 值 (n)") with
/// the row count and the sub-totals of the footer columns, over the data rows in the order of the
/// source model (a sort proxy over a DatasetTableModel). Data rows map to the source; group rows
/// map to nothing.
class GroupedRowsModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum Role {
        IsGroupRole = Qt::UserRole + 20,
        GroupCountRole,
        GroupValueRole,
        GroupLabelRole, ///< "标题: 值 (n)"; views draw it across the empty cells of the group row
    };

    explicit GroupedRowsModel(QObject *parent = nullptr);

    /// table: the model that declares the columns and computes the footers; the source model
    /// is table itself or a proxy over it.
    void setTable(DatasetTableModel *table);
    void setSourceModel(QAbstractItemModel *source) override;
    /// Columns to group by, outermost first.
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const { return m_groupColumns; }
    /// The column where the group row's caption starts.
    void setLabelColumn(int column);
    int labelColumn() const { return m_labelColumn; }

    bool isGroup(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection &selection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection &selection) const override;

private:
    struct Node
    {
        Node *parent = nullptr;
        int row = 0;            ///< place among its parent's children
        bool group = false;
        int sourceRow = -1;     ///< data rows: the row in the source model
        int column = -1;        ///< group rows: the grouped column
        QVariant value;         ///< group rows: the grouped value
        QString valueText;
        QList<int> tableRows;   ///< group rows: the table rows under it, for the sub-totals
        QVector<Node *> children;
    };

    void rebuild();
    void build(Node *parent, const QList<int> &sourceRows, int level);
    Node *nodeOf(const QModelIndex &index) const;
    int tableRow(int sourceRow) const;

    DatasetTableModel *m_table = nullptr;
    QList<int> m_groupColumns;
    int m_labelColumn = 0;
    std::vector<std::unique_ptr<Node>> m_nodes;
    Node m_root;
    QVector<Node *> m_leafOfSourceRow;
};

} // namespace shd
