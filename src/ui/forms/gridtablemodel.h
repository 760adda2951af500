#pragma once

#include "gridcolumn.h"

#include <QAbstractTableModel>
#include <QList>

namespace shd {

/// What a DataGrid needs of the table it shows, whichever rows are behind it (an editing
/// Dataset, or a ResultSet read page by page): declared columns, the cell texts, the kind of
/// each column and the footers.
class GridTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1, ///< the value in a form that sorts right (numbers as numbers)
        ValueRole,                   ///< the stored value
    };

    using QAbstractTableModel::QAbstractTableModel;

    virtual void setColumns(const QList<GridColumn> &columns) = 0;
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int c) const { return m_columns.at(c); }
    int columnOf(const QString &field) const
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    /// The cell's text as the grid shows it.
    virtual QString displayText(int row, int column) const = 0;
    /// Whether a column holds numbers (aligned and exported as numbers).
    virtual bool isNumeric(int column) const = 0;
    virtual bool isYesNo(int column) const = 0;
    /// Footer value of a column over all rows: an exact sum, or the number of rows.
    virtual QVariant footerValue(int column) const = 0;
    /// Places a column's values are summed to exactly.
    virtual int sumScale(int column) const = 0;
    /// A footer value as text, through the column's display format.
    QString formatFooter(int column, const QVariant &value) const;
    QString footerText(int column) const { return formatFooter(column, footerValue(column)); }

protected:
    QList<GridColumn> m_columns;
};

} // namespace shd
