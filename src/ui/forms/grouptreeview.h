#pragma once

#include <QTreeView>

namespace shd {

/// The view of a grid's grouped rows: a group row's caption runs from its first column across
/// the cells that hold no sub-total, as a grid's group rows do.
class GroupTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit GroupTreeView(QWidget *parent = nullptr);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace shd
