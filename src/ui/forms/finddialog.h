#pragma once

#include "gridcolumn.h"

#include <QDialog>

class QTableView;

namespace shd {

class Dataset;
class GridTableModel;
class ResultSet;

/// The modal "查找" list of a master-data window: the rows of its dataset with the window's
/// columns; the row chosen (OK or a double click) becomes the dataset's current record.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    FindDialog(Dataset *ds, const QList<GridColumn> &columns, QWidget *parent = nullptr);
    /// The rows of a window's list, read as they are shown; currentRow starts selected.
    FindDialog(ResultSet *rs, const QList<GridColumn> &columns, int currentRow, QWidget *parent = nullptr);
    QTableView *view() const { return m_view; }
    /// The chosen row of the dataset, -1 when none.
    int chosenRow() const;
    /// Moves a dataset to the chosen row.
    void accept() override;

private:
    void build(const QList<GridColumn> &columns, int currentRow);

    Dataset *m_dataset = nullptr;
    GridTableModel *m_model;
    QTableView *m_view;
};

} // namespace shd
