#pragma once

#include "gridcolumn.h"

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;

namespace shd {

class Dataset;
class ResultSet;

/// Edits a grid cell that stores a key (a part's fID in a bill of materials) with a drop-down
/// over a list dataset that shows several of its columns with titles (code, name, colour …).
/// The box shows the first column; choosing a row stores that row's key field, through the
/// grid's model, so the line dataset's field check decides. The list is read (opened) the first
/// time a cell drops it down. Over a ResultSet (a long list: every product) the drop-down reads
/// only the pages it shows, and the row of the cell's key is found by a statement.
class LookupGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LookupGridDelegate(Dataset *list, const QString &keyField, const QList<GridColumn> &columns,
                       QObject *parent = nullptr);
    /// The list as a read-only result. keyField is the field stored in the cell; it becomes the
    /// result's key field unless the result has one (then rows are found by that key).
    LookupGridDelegate(ResultSet *list, const QString &keyField, const QList<GridColumn> &columns,
                       QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    /// Lets the user type a value that is not on the list (stored as typed); the box then
    /// matches the typed text against the list's first column. The key field should be that
    /// column's field.
    void setAllowTyping(bool on) { m_allowTyping = on; }
    /// The list's first column holds codes: a typed text finds its row as codes compare
    /// (trimmed, ASCII letters in either case: "q01" is the product Q01).
    void setCodeMatch(bool on) { m_codeMatch = on; }

Q_SIGNALS:
    /// A row of the list was chosen (or typed exactly) and its key stored in the cell.
    void rowChosen(int listRow);

private:
    int rowOfKey(const QVariant &key) const;
    /// The row of the list whose first column is exactly text, -1 when none.
    int rowOfText(const QComboBox *combo, const QString &text) const;
    /// The first row of the result whose field holds value, -1 when none.
    int rowOfValue(const QString &field, const QVariant &value) const;
    QVariant keyAt(int row) const;
    bool hasList() const;

    QPointer<Dataset> m_list;
    QPointer<ResultSet> m_results;
    QString m_keyField;
    QList<GridColumn> m_columns;
    bool m_allowTyping = false;
    bool m_codeMatch = false;
};

} // namespace shd
