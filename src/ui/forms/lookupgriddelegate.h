#pragma once

#include "gridcolumn.h"

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

namespace shd {

class Dataset;

/// Edits a grid cell that stores a key (a part's fID in a bill of materials) with a drop-down
/// over a list dataset that shows several of its columns with titles (code, name, colour …).
/// The box shows the first column; choosing a row stores that row's key field, through the
/// grid's model, so the line dataset's field check decides. The list is read (opened) the first
/// time a cell drops it down.
class LookupGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LookupGridDelegate(Dataset *list, const QString &keyField, const QList<GridColumn> &columns,
                       QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int rowOfKey(const QVariant &key) const;

    QPointer<Dataset> m_list;
    QString m_keyField;
    QList<GridColumn> m_columns;
};

} // namespace shd
