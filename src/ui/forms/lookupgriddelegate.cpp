#include "lookupgriddelegate.h"

#include "prompter.h"

#include "datasettablemodel.h"
#include "resulttablemodel.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

#include <QComboBox>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// A drop-down list of titled columns, as wide as its columns.
void setUpListView(QTableView *view, const QList<GridColumn> &columns)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    const int charWidth = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const int w = qMax(columns.at(c).width * charWidth + 12, view->fontMetrics().horizontalAdvance(columns.at(c).title) + 16);
        view->setColumnWidth(c, w);
        total += w;
    }
    view->setMinimumWidth(total + 24);
}

// The drop-down of a list read page by page: a list of its own under the box, showing the rows
// in view only. Enter or a click chooses a row (activated, as QComboBox's own list does),
// Escape or a click elsewhere closes it.
class PagedListCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void setColumns(const QList<GridColumn> &columns) { m_columns = columns; }

    /// Typing completes the text in the box with the first row of the list whose field starts
    /// with it (looked up by a statement, not by walking the list), the completed part selected.
    void completeFrom(ResultSet *list, const QString &field)
    {
        setCompleter(nullptr); // Qt's completer would walk every row of the list
        m_completionList = list;
        m_completionField = field;
        if (lineEdit())
            connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) { complete(typed); });
    }

    void showPopup() override
    {
        if (!m_popup) {
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->setObjectName(u"pickerPopup"_s);
            m_popup->setFrameShape(QFrame::Box);
            auto *layout = new QVBoxLayout(m_popup);
            layout->setContentsMargins(1, 1, 1, 1);
            m_view = new QTableView(m_popup);
            m_view->setObjectName(u"pickerList"_s);
            m_view->setModel(model());
            setUpListView(m_view, m_columns);
            layout->addWidget(m_view);
            auto choose = [this](const QModelIndex &i) {
                if (!i.isValid())
                    return;
                m_popup->hide();
                setCurrentIndex(i.row());
                Q_EMIT activated(i.row());
            };
            connect(m_view, &QAbstractItemView::clicked, this, choose);
            connect(m_view, &QAbstractItemView::activated, this, choose);
        }
        const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
        const int rows = qBound(1, count(), 12);
        const int height = rows * rowHeight + m_view->horizontalHeader()->sizeHint().height() + 2 * m_view->frameWidth() + 4;
        const int width = qMax(this->width(), m_view->minimumWidth() + 4);
        QPoint at = mapToGlobal(QPoint(0, this->height()));
        if (const QScreen *sc = screen()) {
            const QRect avail = sc->availableGeometry();
            if (at.y() + height > avail.bottom() && mapToGlobal(QPoint(0, 0)).y() - height >= avail.top())
                at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
            at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - width)));
        }
        m_popup->setGeometry(QRect(at, QSize(width, height)));
        const QModelIndex cur = model()->index(currentIndex(), modelColumn());
        if (cur.isValid()) {
            m_view->setCurrentIndex(cur);
            m_view->scrollTo(cur, QAbstractItemView::PositionAtCenter);
        } else {
            m_view->scrollToTop();
        }
        m_popup->show();
        m_view->setFocus();
    }

    void hidePopup() override
    {
        if (m_popup)
            m_popup->hide();
    }

private:
    void complete(const QString &typed)
    {
        // Only while the text grows: deleting takes back the completion, as it does in Qt's own.
        const bool grew = typed.size() > m_typed.size() && typed.startsWith(m_typed);
        m_typed = typed;
        if (!grew || typed.trimmed().isEmpty() || !m_completionList || !m_completionList->isActive())
            return;
        ResultSet first(m_completionList->database());
        first.setSql(m_completionList->sql(), m_completionList->params());
        first.setKeyField(m_completionList->keyField());
        first.setPageSize(1);
        first.setFilter(u"typed"_s, SqlDialect::prefixLike(m_completionField), {SqlDialect::prefixValue(typed)});
        if (!first.open() || first.rowCount() == 0)
            return;
        const QString found = first.value(0, m_completionField).toString().trimmed();
        if (found.size() <= typed.size() || !found.startsWith(typed, Qt::CaseInsensitive))
            return;
        lineEdit()->setText(typed + found.mid(typed.size()));
        lineEdit()->setSelection(int(typed.size()), int(found.size() - typed.size()));
    }

    QList<GridColumn> m_columns;
    QPointer<ResultSet> m_completionList;
    QString m_completionField;
    QString m_typed;
    QFrame *m_popup = nullptr;
    QTableView *m_view = nullptr;
};

} // namespace

LookupGridDelegate::LookupGridDelegate(Dataset *list, const QString &keyField, const QList<GridColumn> &columns,
                                       QObject *parent)
    : QStyledItemDelegate(parent)
    , m_list(list)
    , m_keyField(keyField)
    , m_columns(columns)
{
}

LookupGridDelegate::LookupGridDelegate(ResultSet *list, const QString &keyField, const QList<GridColumn> &columns,
                                       QObject *parent)
    : QStyledItemDelegate(parent)
    , m_results(list)
    , m_keyField(keyField)
    , m_columns(columns)
{
    // The list's own key (a product's fID) finds rows; a stored value of another field (a code,
    // a name) is looked up by a statement.
    if (list && list->keyField().isEmpty())
        list->setKeyField(keyField);
}

int LookupGridDelegate::rowOfValue(const QString &field, const QVariant &value) const
{
    if (!m_results || !m_results->isActive() || value.isNull())
        return -1;
    const QVariant wanted = value.typeId() == QMetaType::QString ? QVariant(value.toString().trimmed()) : value;
    if (field.compare(m_results->keyField(), Qt::CaseInsensitive) == 0)
        return m_results->rowOfKey(wanted);
    const std::unique_ptr<ResultSet> match = m_results->narrowed(field, wanted);
    if (!match->open() || match->rowCount() == 0)
        return -1;
    return m_results->rowOfKey(match->value(0, m_results->keyField()));
}

bool LookupGridDelegate::hasList() const
{
    return m_list || m_results;
}

QVariant LookupGridDelegate::keyAt(int row) const
{
    if (m_results)
        return m_results->value(row, m_keyField);
    return m_list ? m_list->value(row, m_keyField) : QVariant();
}

int LookupGridDelegate::rowOfText(const QComboBox *combo, const QString &text) const
{
    if (!m_results) {
        const int exact = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (exact >= 0 || !m_codeMatch)
            return exact;
        const QString key = TextRules::codeKey(text);
        for (int i = 0; i < combo->count(); ++i) {
            if (TextRules::codeKey(combo->itemText(i)) == key)
                return i;
        }
        return -1;
    }
    // A long list is not walked: the typed text is looked up by a statement, then placed.
    if (m_columns.isEmpty())
        return -1;
    const int exact = rowOfValue(m_columns.first().field, text);
    if (exact >= 0 || !m_codeMatch || !m_results->isActive())
        return exact;
    const std::unique_ptr<ResultSet> match = m_results->narrowedToCode(m_columns.first().field, text);
    if (!match->open() || match->rowCount() == 0)
        return -1;
    return m_results->rowOfKey(match->value(0, m_results->keyField()));
}

int LookupGridDelegate::rowOfKey(const QVariant &key) const
{
    if (m_results)
        return rowOfValue(m_keyField, key);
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
    if (m_results && !m_results->isActive() && !m_results->open())
        Prompter::error(u"操作失败！"_s + m_results->lastError().text());
    // A long list gets its own drop-down: QComboBox measures every item's text before it shows
    // its list, which would read every row.
    QComboBox *combo = m_results ? new PagedListCombo(parent) : new QComboBox(parent);
    combo->setEditable(m_allowTyping);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (m_results) {
        auto *model = new ResultTableModel(combo);
        model->setResultSet(m_results);
        model->setColumns(m_columns);
        combo->setModel(model);
        combo->setModelColumn(0);
        auto *paged = static_cast<PagedListCombo *>(combo);
        paged->setColumns(m_columns);
        if (m_allowTyping && !m_columns.isEmpty())
            paged->completeFrom(m_results, m_columns.first().field);
    } else {
        auto *model = new DatasetTableModel(combo);
        model->setDataset(m_list);
        model->setColumns(m_columns);
        combo->setModel(model); // before the view: the view takes the combo's model
        auto *view = new QTableView(combo);
        combo->setView(view);
        combo->setModelColumn(0);
        setUpListView(view, m_columns);
    }
    // A choice is the end of the edit: store it at once.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        auto *self = const_cast<LookupGridDelegate *>(this);
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo);
    });
    // Opening the cell opens the list (a box that takes typing opens it on demand).
    if (!m_allowTyping)
        QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
}

void LookupGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(rowOfKey(index.data(Qt::EditRole)));
    if (m_allowTyping)
        combo->setEditText(index.data(Qt::EditRole).toString().trimmed());
}

void LookupGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *combo = static_cast<QComboBox *>(editor);
    int row = combo->currentIndex();
    const QVariant old = index.data(Qt::EditRole);
    if (m_allowTyping) {
        const QString typed = combo->currentText().trimmed();
        row = typed.isEmpty() ? -1 : rowOfText(combo, typed);
        if (row < 0 || !hasList()) {
            if (old.toString().trimmed() != typed)
                model->setData(index, typed.isEmpty() ? QVariant() : QVariant(typed), Qt::EditRole);
            return;
        }
    }
    if (row < 0 || !hasList())
        return;
    const QVariant key = keyAt(row);
    if (old.isNull() || old.toString().trimmed() != key.toString().trimmed())
        model->setData(index, key, Qt::EditRole);
    Q_EMIT const_cast<LookupGridDelegate *>(this)->rowChosen(row);
}

} // namespace shd
