#include "lookupgriddelegate.h"

#include "prompter.h"

#include "datasettablemodel.h"

#include "data/dataset.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace shd {

LookupGridDelegate::LookupGridDelegate(Dataset *list, const QString &keyField, const QList<GridColumn> &columns,
                                       QObject *parent)
    : QStyledItemDelegate(parent)
    , m_list(list)
    , m_keyField(keyField)
    , m_columns(columns)
{
}

int LookupGridDelegate::rowOfKey(const QVariant &key) const
{
    if (!m_list || !m_list->isActive() || key.isNull())
        return -1;
    const QString wanted = key.toString().trimmed();
    for (int r = 0; r < m_list->recordCount(); ++r) {
        if (m_list->value(r, m_keyField).toString().trimmed() == wanted)
            return r;
    }
    return -1;
}

QWidget *LookupGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A list not read yet is read when a cell first drops it down.
    if (m_list && !m_list->isActive() && !m_list->open())
        Prompter::error(u"操作失败！"_s + m_list->lastError().text());
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    auto *model = new DatasetTableModel(combo);
    model->setDataset(m_list);
    model->setColumns(m_columns);
    auto *view = new QTableView(combo);
    combo->setModel(model); // before the view: the view takes the combo's model
    combo->setView(view);
    combo->setModelColumn(0);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    const int charWidth = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = 0;
    for (int c = 0; c < m_columns.size(); ++c) {
        const int w = qMax(m_columns.at(c).width * charWidth + 12, view->fontMetrics().horizontalAdvance(m_columns.at(c).title) + 16);
        view->setColumnWidth(c, w);
        total += w;
    }
    view->setMinimumWidth(total + 24);
    // A choice is the end of the edit: store it at once.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        auto *self = const_cast<LookupGridDelegate *>(this);
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo);
    });
    // Opening the cell opens the list.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
}

void LookupGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(rowOfKey(index.data(Qt::EditRole)));
}

void LookupGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *combo = static_cast<QComboBox *>(editor);
    const int row = combo->currentIndex();
    if (row < 0 || !m_list)
        return;
    const QVariant key = m_list->value(row, m_keyField);
    const QVariant old = index.data(Qt::EditRole);
    if (!old.isNull() && old.toString().trimmed() == key.toString().trimmed())
        return;
    model->setData(index, key, Qt::EditRole);
}

} // namespace shd
