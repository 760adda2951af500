/*
 * Shows a Dataset or a ResultSet as a read-only list in the given columns, with single whole-row
 * selection and the current row preselected; a double-click or OK accepts. For a Dataset, accept
 * moves the dataset to the chosen row. For a ResultSet, m_dataset stays null and callers read
 * chosenRow() after the dialog closes. Each constructor makes its model first, then build() lays
 * the view and buttons around it.
 */
#include "finddialog.h"

#include "datasettablemodel.h"
#include "resulttablemodel.h"

#include "data/dataset.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

FindDialog::FindDialog(Dataset *ds, const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent)
    , m_dataset(ds)
{
    auto *model = new DatasetTableModel(this);
    model->setColumns(columns);
    model->setDataset(ds);
    m_model = model;
    // Without a dataset the row is -1 and nothing is preselected.
    build(columns, ds ? ds->currentRow() : -1);
}

FindDialog::FindDialog(ResultSet *rs, const QList<GridColumn> &columns, int currentRow, QWidget *parent)
    : QDialog(parent)
{
    auto *model = new ResultTableModel(this);
    model->setResultSet(rs);
    model->setColumns(columns);
    m_model = model;
    build(columns, currentRow);
}

void FindDialog::build(const QList<GridColumn> &columns, int currentRow)
{
    setWindowTitle(u"查找"_s);

    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Each row is the font's line height plus 6 pixels.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_view->setMaximumHeight(209);
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = m_view->verticalHeader()->sizeHint().width() + 4;
    // A declared width counts characters at the width of '0' plus 8 pixels; otherwise the title's
    // width plus 24 is used. Example: width 10 with a 7-pixel '0' gives 78.
    for (int c = 0; c < columns.size(); ++c) {
        const int w = columns.at(c).width > 0 ? columns.at(c).width * charWidth + 8
                                              : fontMetrics().horizontalAdvance(columns.at(c).title) + 24;
        m_view->setColumnWidth(c, w);
        total += w;
    }
    // Fits every column plus the row header and a margin, capped at 900 pixels so wide column
    // lists scroll instead.
    m_view->setMinimumWidth(qMin(total + 20, 900));
    if (currentRow >= 0) {
        const QModelIndex current = m_model->index(currentRow, 0);
        // Sets the current index and selects the whole row, both of which chosenRow needs.
        m_view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(current);
    }
    connect(m_view, &QAbstractItemView::doubleClicked, this, &FindDialog::accept);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &FindDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FindDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
}

int FindDialog::chosenRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // A current index alone is not a choice: its row must also be selected, otherwise the result
    // is -1.
    return current.isValid() && m_view->selectionModel()->isRowSelected(current.row(), {}) ? current.row() : -1;
}

void FindDialog::accept()
{
    const int row = chosenRow();
    // With no chosen row or no dataset the dialog still closes as accepted and the dataset stays
    // where it was.
    if (row >= 0 && m_dataset)
        m_dataset->moveTo(row);
    QDialog::accept();
}

} // namespace shd
