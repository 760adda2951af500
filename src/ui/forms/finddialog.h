#pragma once

#include "gridcolumn.h"

#include <QDialog>

class QTableView;

namespace shd {

class Dataset;
class DatasetTableModel;

/// The modal "查找" list of a master-data window: the rows of its dataset with the window's
/// columns; the row chosen (OK or a double click) becomes the dataset's current record.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    FindDialog(Dataset *ds, const QList<GridColumn> &columns, QWidget *parent = nullptr);
    QTableView *view() const { return m_view; }
    /// The chosen row of the dataset, -1 when none.
    int chosenRow() const;
    /// Moves the dataset to the chosen row.
    void accept() override;

private:
    Dataset *m_dataset;
    DatasetTableModel *m_model;
    QTableView *m_view;
};

} // namespace shd
