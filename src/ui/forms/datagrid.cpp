#include "datagrid.h"

#include "datasettablemodel.h"
#include "displayformat.h"
#include "excelexport.h"
#include "gridfooter.h"
#include "groupbypanel.h"
#include "groupedrowsmodel.h"
#include "grouptreeview.h"

#include "data/dataset.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// How the grid's two views (plain table, grouped tree) start alike: whole rows, one at a time,
// read-only, sorted by a click on a column header.
void setUpView(QAbstractItemView *view, QHeaderView *header)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new DatasetTableModel(this))
    , m_sorted(new QSortFilterProxyModel(this))
    , m_grouped(new GroupedRowsModel(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(DatasetTableModel::SortRole);
    m_sorted->setSortLocaleAware(true);
    m_sorted->setDynamicSortFilter(true);
    m_grouped->setTable(m_model);
    m_grouped->setSourceModel(m_sorted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new GroupByPanel(this, this);
    layout->addWidget(m_panel);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_table = new QTableView(m_stack);
    m_table->setModel(m_sorted);
    setUpView(m_table, m_table->horizontalHeader());
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->setMinimumWidth(m_table->fontMetrics().horizontalAdvance(u"▶"_s) + 10);
    m_stack->addWidget(m_table);

    m_tree = new GroupTreeView(m_stack);
    m_tree->setModel(m_grouped);
    setUpView(m_tree, m_tree->header());
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setStretchLastSection(false);
    m_stack->addWidget(m_tree);

    m_footer = new GridFooter(this);
    m_footer->setTextProvider([this](int column) { return m_model->footerText(column); });
    m_footer->setView(m_table, m_table->horizontalHeader());
    layout->addWidget(m_footer);

    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    for (QHeaderView *h : {m_table->horizontalHeader(), m_tree->header()}) {
        h->viewport()->installEventFilter(this);
        h->viewport()->setAcceptDrops(true);
        connect(h, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
            // Only the user's own resizing is remembered, not a header laid out anew.
            if (!m_applyingLayout && section < m_userWidths.size()
                && (QApplication::mouseButtons() & Qt::LeftButton))
                m_userWidths[section] = newSize;
        });
    }
    connect(m_panel, &GroupByPanel::groupRequested, this, &DataGrid::groupBy);
    connect(m_panel, &GroupByPanel::ungroupRequested, this, &DataGrid::ungroup);

    for (auto *m : {static_cast<QAbstractItemModel *>(m_model), static_cast<QAbstractItemModel *>(m_grouped)})
        connect(m, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnLayout);
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, sig, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    connect(m_grouped, &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT rowActivated(); });
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (!m_grouped->isGroup(i))
            Q_EMIT rowActivated();
    });

    m_model->followCurrent(m_table);
    m_model->followCurrent(m_tree);
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(Dataset *ds)
{
    m_model->setDataset(ds);
}

Dataset *DataGrid::dataset() const
{
    return m_model->dataset();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_groupColumns.clear();
    m_userWidths.clear();
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const GridColumn &c : columns) {
        const int byTitle = fontMetrics().horizontalAdvance(c.title) + 24;
        m_userWidths.append(c.width > 0 ? qMax(c.width * charWidth + 8, 24) : qMax(byTitle, 60));
    }
    m_model->setColumns(columns);
    updateGrouping();
}

const QList<GridColumn> &DataGrid::columns() const
{
    return m_model->columns();
}

int DataGrid::columnOf(const QString &field) const
{
    return m_model->columnOf(field);
}

int DataGrid::firstTreeColumn() const
{
    const QList<GridColumn> &cols = m_model->columns();
    int first = -1;
    for (int c = 0; c < cols.size(); ++c) {
        if (cols.at(c).visible && !m_groupColumns.contains(c)) {
            const int v = m_tree->header()->visualIndex(c);
            if (first < 0 || v < first)
                first = v;
        }
    }
    return first;
}

void DataGrid::applyColumnLayout()
{
    QScopedValueRollback<bool> guard(m_applyingLayout, true);
    const QList<GridColumn> &cols = m_model->columns();
    int label = -1;
    for (int c = 0; c < cols.size(); ++c) {
        const bool hidden = !cols.at(c).visible;
        m_table->setColumnHidden(c, hidden);
        m_tree->setColumnHidden(c, hidden || m_groupColumns.contains(c));
        if (c < m_userWidths.size()) {
            m_table->setColumnWidth(c, m_userWidths.at(c));
            // The tree's first column also holds the indentation of the group levels.
            const bool first = m_tree->header()->visualIndex(c) == firstTreeColumn();
            m_tree->setColumnWidth(c, m_userWidths.at(c) + (first ? m_tree->indentation() * int(m_groupColumns.size()) : 0));
        }
        if (label < 0 && !hidden && !m_groupColumns.contains(c))
            label = c;
    }
    m_grouped->setLabelColumn(qMax(label, 0));
    m_footer->update();
}

void DataGrid::setGroupPanelVisible(bool on)
{
    m_panel->setVisible(on);
}

void DataGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

void DataGrid::setEditable(bool on)
{
    m_model->setEditable(on);
    m_table->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

bool DataGrid::isEditable() const
{
    return m_model->isEditable();
}

void DataGrid::commitEdit()
{
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_tree)}) {
        QWidget *editor = view->indexWidget(view->currentIndex());
        if (!editor)
            continue;
        // The view's own slots, as when the editor loses the focus.
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    m_sorted->sort(column, order);
    m_table->horizontalHeader()->setSortIndicator(column, order);
    m_tree->header()->setSortIndicator(column, order);
}

int DataGrid::sortColumn() const
{
    return m_sorted->sortColumn();
}

void DataGrid::onHeaderClicked(int column)
{
    const bool again = m_sorted->sortColumn() == column && m_sorted->sortOrder() == Qt::AscendingOrder;
    sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::groupBy(int column)
{
    if (column < 0 || column >= m_model->columnCount() || m_groupColumns.contains(column))
        return;
    m_groupColumns.append(column);
    updateGrouping();
}

void DataGrid::ungroup(int column)
{
    if (m_groupColumns.removeAll(column) > 0)
        updateGrouping();
}

void DataGrid::clearGrouping()
{
    m_groupColumns.clear();
    updateGrouping();
}

QList<int> DataGrid::groupedColumns() const
{
    return m_groupColumns;
}

void DataGrid::updateGrouping()
{
    QList<QPair<int, QString>> chips;
    for (int c : std::as_const(m_groupColumns))
        chips.append({c, m_model->column(c).title});
    m_panel->setGroups(chips);
    m_grouped->setGroupColumns(m_groupColumns);
    const bool grouped = !m_groupColumns.isEmpty();
    m_stack->setCurrentWidget(grouped ? static_cast<QWidget *>(m_tree) : m_table);
    m_footer->setView(grouped ? static_cast<QAbstractItemView *>(m_tree) : m_table, activeHeader());
    applyColumnLayout();
    m_tree->expandAll();
    m_model->syncViews();
}

QHeaderView *DataGrid::activeHeader() const
{
    return m_groupColumns.isEmpty() ? m_table->horizontalHeader() : m_tree->header();
}

QVariant DataGrid::footerValue(int column) const
{
    return m_model->footerValue(column);
}

bool DataGrid::exportToXlsx(const QString &path, QString *error) const
{
    ExcelExport xls;
    QList<int> cols;
    const QList<GridColumn> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (!columns.at(c).visible)
            continue;
        cols.append(c);
        const GridColumn &col = columns.at(c);
        ExcelExport::Kind kind = ExcelExport::Text;
        QString fmt;
        if (col.displayText) {
            kind = ExcelExport::Text;
        } else if (m_model->isYesNo(c)) {
            kind = ExcelExport::YesNo;
        } else if (m_model->isNumeric(c)) {
            kind = ExcelExport::Number;
            fmt = DisplayFormat::isNumeric(col.displayFormat) ? col.displayFormat : QString();
        }
        xls.addColumn(col.title, kind, fmt, col.width);
    }
    // All rows, in the order the grid shows them.
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        const int row = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
        QVariantList values;
        for (int c : std::as_const(cols)) {
            const GridColumn &col = columns.at(c);
            const QVariant v = m_model->index(row, c).data(DatasetTableModel::ValueRole);
            if (col.displayText || (!m_model->isNumeric(c) && !m_model->isYesNo(c)))
                values.append(m_model->displayText(row, c));
            else
                values.append(v);
        }
        xls.addRow(values);
    }
    return xls.save(path, error);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = nullptr;
    if (watched == m_table->horizontalHeader()->viewport())
        header = m_table->horizontalHeader();
    else if (watched == m_tree->header()->viewport())
        header = m_tree->header();
    if (!header)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        // Not on the edge between two titles: that is a resize.
        const int section = header->logicalIndexAt(pos);
        const int edge = header->sectionViewportPosition(section) + header->sectionSize(section);
        m_pressedSection = (me->button() == Qt::LeftButton && section >= 0 && qAbs(pos.x() - edge) > 4
                            && qAbs(pos.x() - header->sectionViewportPosition(section)) > 4)
                               ? section : -1;
        m_pressPos = pos;
        break;
    }
    case QEvent::MouseMove: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (m_pressedSection < 0 || !(me->buttons() & Qt::LeftButton) || !m_panel->isVisible()
            || (me->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        const int column = m_pressedSection;
        m_pressedSection = -1;
        auto *drag = new QDrag(header);
        auto *mime = new QMimeData;
        mime->setData(GroupByPanel::columnMimeType(), m_panel->dragData(column));
        drag->setMimeData(mime);
        const int x = header->sectionViewportPosition(column);
        drag->setPixmap(header->viewport()->grab(QRect(x, 0, header->sectionSize(column), header->height())));
        drag->exec(Qt::MoveAction);
        // The drag ate the release: end the header's press without a click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), header->viewport()->mapToGlobal(QPointF(-1, -1)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &release);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressedSection = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A group chip brought back to the titles.
        auto *de = static_cast<QDragMoveEvent *>(event);
        if (de->mimeData()->hasFormat(u"application/x-shd-group-chip"_s)) {
            de->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        if (de->mimeData()->hasFormat(u"application/x-shd-group-chip"_s)) {
            de->acceptProposedAction(); // the chip's drag reports it and ungroups
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace shd
