/*
 * Adapts a Dataset to a Qt item model for the grid. Each declared GridColumn is tied to a dataset
 * field index resolved in reset(), and data() builds display text, edit text, raw values, check
 * states, sort keys and alignment from the dataset's rows. Dataset signals become row insert,
 * remove and change notifications, with a full reset when a reported row is out of range. Footer
 * sums and counts are cached per column and dropped when rows are reset, inserted, removed or
 * changed. Views registered with followCurrent are kept selecting the dataset's current record
 * through their proxy chains, and a row picked in a view moves the dataset; m_syncing stops these
 * two directions from feeding each other.
 */
#include "datasettablemodel.h"

#include "data/displayformat.h"
#include "formerror.h"
#include "prompter.h"

#include "data/dataset.h"
#include "data/decimal.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QLocale>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

namespace shd {

DatasetTableModel::DatasetTableModel(QObject *parent)
    : GridTableModel(parent)
{
    // Footers are summed again only after the rows changed, not on every paint.
    auto forget = [this] { m_footers.clear(); };
    connect(this, &QAbstractItemModel::modelReset, this, forget);
    connect(this, &QAbstractItemModel::rowsInserted, this, forget);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(this, &QAbstractItemModel::dataChanged, this, forget);
}

void DatasetTableModel::setDataset(Dataset *ds)
{
    // All of the old dataset's connections to this model are dropped first, so only one dataset's
    // signals ever reach it.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = ds;
    if (ds) {
        connect(ds, &Dataset::rowsReset, this, &DatasetTableModel::reset);
        // The dataset tells after the fact; the count the views know moves between begin and
        // end, so proxies see a consistent model.
        connect(ds, &Dataset::rowInserted, this, [this](int row) {
            // An insert may land at m_rows (an append); any other row outside 0..m_rows means the
            // counts disagree, so the model is rebuilt from recordCount instead.
            if (row < 0 || row > m_rows) {
                reset();
                return;
            }
            beginInsertRows({}, row, row);
            ++m_rows;
            endInsertRows();
            // After the view's row count moves, the views are put back on the current record,
            // which the insert may have shifted.
            syncViews();
        });
        connect(ds, &Dataset::rowRemoved, this, [this](int row) {
            // A removed row must be an existing one: with 3 rows, row 3 is out of range and forces
            // a reset.
            if (row < 0 || row >= m_rows) {
                reset();
                return;
            }
            beginRemoveRows({}, row, row);
            --m_rows;
            endRemoveRows();
            syncViews();
        });
        connect(ds, &Dataset::rowChanged, this, [this](int row) {
            if (row >= 0 && row < m_rows && !m_columns.isEmpty())
                Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
            // The whole vertical header is refreshed because the row indicator may have moved or
            // changed its symbol; qMax keeps the range at 0..0 when there are no rows.
            Q_EMIT headerDataChanged(Qt::Vertical, 0, qMax(0, m_rows - 1));
        });
        connect(ds, &Dataset::stateChanged, this, [this] {
            if (m_rows > 0)
                Q_EMIT headerDataChanged(Qt::Vertical, 0, m_rows - 1);
        });
        // The current record moved: the indicator column repaints and every followed view selects
        // the new record.
        connect(ds, &Dataset::afterScroll, this, [this] {
            if (m_rows > 0)
                Q_EMIT headerDataChanged(Qt::Vertical, 0, m_rows - 1);
            syncViews();
        });
    }
    // Picks up the new dataset's row count and field indices, or empties the model when the
    // dataset is null.
    reset();
}

void DatasetTableModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    reset();
}

void DatasetTableModel::reset()
{
    beginResetModel();
    // A missing or inactive dataset shows no rows, and every column then resolves to field -1.
    m_rows = (m_dataset && m_dataset->isActive()) ? m_dataset->recordCount() : 0;
    m_fieldIndex.clear();
    // m_fieldIndex runs parallel to m_columns by position, one entry per column.
    for (const GridColumn &c : std::as_const(m_columns))
        m_fieldIndex.append(m_dataset && m_dataset->isActive() ? m_dataset->fieldIndex(c.field) : -1);
    endResetModel();
    syncViews();
}

int DatasetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool DatasetTableModel::isYesNo(int column) const
{
    // value(column, -1) makes an out-of-range column read as having no field.
    const int f = m_fieldIndex.value(column, -1);
    return f >= 0 && m_dataset && m_dataset->field(f).isBool;
}

bool DatasetTableModel::isNumeric(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    // A numeric display format or a sum footer makes the column numeric whatever the field's type.
    if (DisplayFormat::isNumeric(m_columns.at(column).displayFormat) || m_columns.at(column).footer == GridColumn::FooterSum)
        return true;
    if (m_columns.at(column).displayText)
        return false; // a text looked up for the value (a part's name for its id) reads as text
    const int f = m_fieldIndex.value(column, -1);
    if (f < 0 || !m_dataset || isYesNo(column))
        return false;
    const QString t = m_dataset->field(f).declaredType;
    // A field with a scale counts as a decimal; otherwise the declared type's prefix decides, so
    // "INTEGER" or "NUMERIC(12,2)" is numeric and "VARCHAR" is not.
    return m_dataset->field(f).scale >= 0 || t.startsWith(u"INT"_s) || t.startsWith(u"DOUBLE"_s)
           || t.startsWith(u"FLOAT"_s) || t.startsWith(u"REAL"_s) || t.startsWith(u"NUMERIC"_s);
}

QString DatasetTableModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size() || !m_dataset)
        return {};
    const GridColumn &c = m_columns.at(column);
    const QVariant v = m_dataset->valueAt(row, m_fieldIndex.value(column, -1));
    // A displayText function replaces the display format entirely.
    if (c.displayText)
        return c.displayText(v);
    return DisplayFormat::format(v, c.displayFormat);
}

QVariant DatasetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || index.row() >= m_rows)
        return {};
    const int col = index.column();
    const QVariant v = m_dataset->valueAt(index.row(), m_fieldIndex.value(col, -1));
    switch (role) {
    case Qt::DisplayRole:
        // A yes/no column without its own text shows no text; its check box comes from
        // CheckStateRole.
        return isYesNo(col) && !m_columns.at(col).displayText ? QVariant() : QVariant(displayText(index.row(), col));
    case Qt::EditRole:
        // A number is edited as its full text in a line edit: the item views' own number editor
        // (a spin box) shows two places and a range of 0 to 99.99, so it would round or clip the
        // stored value the moment the cell is opened.
        if (isNumeric(col) && !v.isNull() && v.typeId() != QMetaType::QString)
            return QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        // Strings and nulls are edited as they are; a number such as 12.5 becomes "12.5", the
        // shortest text that reads back to the same double.
        return v;
    case ValueRole:
        return v;
    case Qt::CheckStateRole:
        if (isYesNo(col) && !m_columns.at(col).displayText)
            return (!v.isNull() && v.toInt() != 0) ? Qt::Checked : Qt::Unchecked;
        return {};
    case SortRole:
        // Looked-up texts sort by what is shown; numbers and yes/no values sort as doubles so 10
        // comes after 9; nulls sort as an empty variant; other text is trimmed.
        if (m_columns.at(col).displayText && !isNumeric(col))
            return displayText(index.row(), col);
        if (v.isNull())
            return {};
        if (isNumeric(col) || isYesNo(col))
            return v.toDouble();
        return v.toString().trimmed();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(isNumeric(col) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                  : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns.at(section).title;
        return {};
    }
    // The row indicator: the current record is marked, with '*' while it is being added.
    if (role == Qt::DisplayRole && m_dataset && section == m_dataset->currentRow()) {
        if (m_dataset->state() == Dataset::Insert)
            return u"*"_s;
        if (m_dataset->state() == Dataset::Edit)
            return u"I"_s;
        return u"▶"_s;
    }
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell takes input only when the grid is editable, the column is not read-only and the
    // dataset is not read-only; yes/no columns get a check box instead of an editor.
    if (m_editable && !m_columns.at(index.column()).readOnly && m_dataset && !m_dataset->isReadOnly()) {
        f |= isYesNo(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return f;
}

bool DatasetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Repeats the rules of flags(), so a write to a cell that takes no input is refused.
    if (!index.isValid() || !m_dataset || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    Dataset *ds = m_dataset;
    // The edited row must first become the dataset's current record; when moveTo refuses, nothing
    // is written.
    if (ds->currentRow() != index.row() && !ds->moveTo(index.row()))
        return false;
    if (!ds->isEditing()) {
        // Without auto-edit, the record must already be in edit state before a value is taken.
        if (!m_autoEdit || !ds->edit())
            return false;
    }
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked ? -1 : 0;
    else if (isNumeric(index.column()) && v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Typed text in a numeric column is parsed; text that is not a number is reported and the
        // value is dropped.
        v = DisplayFormat::parseNumber(v.toString(), &ok);
        if (!ok) {
            Prompter::error(u"'%1' 不是有效的数值"_s.arg(value.toString().trimmed()));
            return false;
        }
    }
    QString message;
    bool ok = false;
    // setValue may refuse with a message or throw a FormError; either way one error is shown, and
    // a refusal without a message shows nothing.
    try {
        ok = ds->setValue(m_columns.at(index.column()).field, v, &message);
    } catch (const FormError &e) {
        message = e.text();
    }
    if (!ok && !message.isEmpty())
        Prompter::error(message);
    return ok;
}

int DatasetTableModel::sumScale(int column) const
{
    const int f = m_fieldIndex.value(column, -1);
    // The field's own scale wins; otherwise the format's decimals, at least 2, or 6 when the
    // format gives none: 0 decimals gives 2, 4 gives 4, -1 gives 6.
    if (f >= 0 && m_dataset && m_dataset->field(f).scale >= 0)
        return m_dataset->field(f).scale;
    const int d = DisplayFormat::decimals(m_columns.value(column).displayFormat);
    return d >= 0 ? qMax(d, 2) : 6;
}

QVariant DatasetTableModel::footerValue(int column, const QList<int> &rows) const
{
    if (column < 0 || column >= m_columns.size() || !m_dataset)
        return {};
    switch (m_columns.at(column).footer) {
    case GridColumn::FooterCount:
        // Counts every listed row, including rows whose value is null.
        return int(rows.size());
    case GridColumn::FooterSum: {
        dec::Sum sum(sumScale(column));
        const int f = m_fieldIndex.value(column, -1);
        for (int r : rows) {
            const QVariant v = m_dataset->valueAt(r, f);
            if (!v.isNull())
                sum.add(v.toDouble());
        }
        return sum.value();
    }
    case GridColumn::NoFooter:
        break;
    }
    return {};
}

QVariant DatasetTableModel::footerValue(int column) const
{
    // Cached totals are reused until a row change clears m_footers.
    if (auto it = m_footers.constFind(column); it != m_footers.constEnd())
        return *it;
    QList<int> rows;
    // The footer spans every row of the model, 0 to m_rows - 1, in model order.
    rows.reserve(m_rows);
    for (int r = 0; r < m_rows; ++r)
        rows.append(r);
    const QVariant v = footerValue(column, rows);
    m_footers.insert(column, v);
    return v;
}


// --- following the current record --------------------------------------------------------------

void DatasetTableModel::followCurrent(QAbstractItemView *view)
{
    // The views are held as QPointers, so a destroyed view is skipped by syncViews.
    m_views.append(view);
    // Only a view that has a selection model at registration reports its current row back to the
    // dataset.
    if (view->selectionModel()) {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, view](const QModelIndex &current) { onViewCurrentChanged(view, current); });
    }
    if (QAbstractItemModel *m = view->model()) {
        // A sort or a regrouping rearranges the rows: put the view back on the record.
        connect(m, &QAbstractItemModel::layoutChanged, this, &DatasetTableModel::syncViews);
        connect(m, &QAbstractItemModel::modelReset, this, &DatasetTableModel::syncViews);
    }
    // The view is put on the current record at once.
    syncViews();
}

QModelIndex DatasetTableModel::toSource(QModelIndex index) const
{
    // Walks down through each proxy to this model; a model that is not a proxy, or an index that
    // maps to nothing, gives an invalid index.
    while (index.isValid() && index.model() != this) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        if (!proxy)
            return {};
        index = proxy->mapToSource(index);
    }
    return index;
}

QModelIndex DatasetTableModel::fromSource(QAbstractItemView *view, const QModelIndex &source) const
{
    // The proxies are collected from the view down to this model, then mapped outward from the
    // innermost: a sort proxy over a group proxy over this model gives the chain [group, sort].
    QList<const QAbstractProxyModel *> chain;
    const QAbstractItemModel *m = view->model();
    while (m && m != this) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m);
        if (!proxy)
            return {};
        chain.prepend(proxy);
        m = proxy->sourceModel();
    }
    // A view whose chain does not end at this model gets an invalid index.
    if (m != this)
        return {};
    QModelIndex idx = source;
    for (const QAbstractProxyModel *p : std::as_const(chain))
        idx = p->mapFromSource(idx);
    return idx;
}

void DatasetTableModel::syncViews()
{
    if (m_syncing || !m_dataset)
        return;
    // Selections made here must not come back through onViewCurrentChanged and move the dataset;
    // the rollback restores the flag on every exit.
    QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = m_dataset->currentRow();
    for (const QPointer<QAbstractItemView> &view : std::as_const(m_views)) {
        if (!view || !view->selectionModel() || !view->model())
            continue;
        // With no current record, or no columns to make an index from, the views select nothing.
        if (row < 0 || row >= m_rows || m_columns.isEmpty()) {
            view->selectionModel()->clear();
            continue;
        }
        const QModelIndex target = fromSource(view, index(row, 0));
        if (!target.isValid())
            continue;
        const QModelIndex cur = view->currentIndex();
        // A view already on the record's row with that row selected is left alone, keeping its
        // column and scroll position.
        if (cur.isValid() && toSource(cur).row() == row && view->selectionModel()->isRowSelected(cur.row(), cur.parent()))
            continue;
        // The view's current column is kept, so following a new record does not jump back to the
        // first column.
        const int col = cur.isValid() ? cur.column() : target.column();
        const QModelIndex cell = target.sibling(target.row(), col);
        view->selectionModel()->setCurrentIndex(cell.isValid() ? cell : target,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(cell.isValid() ? cell : target);
    }
}

void DatasetTableModel::onViewCurrentChanged(QAbstractItemView *view, const QModelIndex &current)
{
    if (m_syncing || !m_dataset)
        return;
    const QModelIndex src = toSource(current);
    // Rows such as group headers have no source row and leave the dataset where it is.
    if (!src.isValid())
        return; // a group row
    if (src.row() == m_dataset->currentRow())
        return;
    // When the dataset cannot leave its record, the views are put back on that record.
    if (!m_dataset->moveTo(src.row()))
        syncViews(); // the record being edited could not be saved: stay on it
    Q_UNUSED(view)
}

} // namespace shd
