/*
 * A non-editable combo box whose drop-down is a tree over a Dataset list. The box's own items hold
 * at most one entry, the display text of the choice; the choice itself is m_key. m_shownField and
 * m_shownValue remember how the choice was set, so listReset can find it again after the list is
 * read anew. The popup frame, its tree and a TreeBinder with navigation off are built on first
 * need. Clicking or activating a node sets the key, hides the popup and emits nodeChosen.
 */
#include "treecombobox.h"

#include "treebinder.h"

#include "data/dataset.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shd {

TreeComboBox::TreeComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

TreeComboBox::~TreeComboBox() = default;

QTreeWidget *TreeComboBox::popupTree() const
{
    // The accessor is const but the tree may have to be built first, hence the const_cast.
    const_cast<TreeComboBox *>(this)->ensurePopup();
    return m_tree;
}

void TreeComboBox::ensurePopup()
{
    // The drop-down and its tree are made when first shown: the box shows its choice from the
    // list alone, and most boxes of a window are never dropped down.
    if (m_popup)
        return;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget(m_popup);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    layout->addWidget(m_tree);
    m_popup->installEventFilter(this);
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { choose(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { choose(item); });
    if (m_hasList)
        bindTree();
}

void TreeComboBox::bindTree()
{
    delete m_treeBinder;
    // One column, the display field, with no title and width 0, so the binder leaves the section
    // at its default width.
    m_treeBinder = new TreeBinder(m_tree, m_list, m_keyField, m_parentField, {{m_displayField, QString(), 0}});
    // The drop-down only shows the list; choosing a node must not move the list's cursor.
    m_treeBinder->setNavigates(false);
}

void TreeComboBox::setList(Dataset *list, const QString &keyField, const QString &parentField,
                           const QString &displayField)
{
    // The old list's reset is disconnected so a list no longer used cannot rewrite the choice.
    if (m_list)
        disconnect(m_list, &Dataset::rowsReset, this, &TreeComboBox::listReset);
    m_list = list;
    m_keyField = keyField;
    m_parentField = parentField;
    m_displayField = displayField;
    m_hasList = true;
    if (m_popup)
        bindTree();
    if (list)
        connect(list, &Dataset::rowsReset, this, &TreeComboBox::listReset);
    // Re-applies the remembered choice against the new list, or clears it when nothing was chosen.
    listReset();
}

int TreeComboBox::rowOfKey(const QVariant &key) const
{
    const QString k = keyText(key);
    if (!m_list || !m_list->isActive() || k.isEmpty())
        return -1;
    // Returns the first row whose trimmed key text matches; a linear search.
    for (int r = 0; r < m_list->recordCount(); ++r) {
        if (keyText(m_list->value(r, m_keyField)) == k)
            return r;
    }
    return -1;
}

QVariant TreeComboBox::currentValue(const QString &field) const
{
    const int row = rowOfKey(m_key);
    return row < 0 ? QVariant() : m_list->value(row, field);
}

void TreeComboBox::showText(const QString &text)
{
    // Signals are blocked so rewriting the single entry emits no index or text change of the
    // combo.
    const QSignalBlocker block(this);
    clear();
    if (!text.isEmpty()) {
        addItem(text);
        setCurrentIndex(0);
    }
}

void TreeComboBox::setCurrentKey(const QVariant &key)
{
    m_shownField = m_keyField;
    // The key text is kept even when it is not found, so a later reset of a list that now holds it
    // shows the choice.
    m_shownValue = keyText(key);
    const int row = rowOfKey(key);
    if (row < 0) {
        m_key = QVariant();
        showText(QString());
        return;
    }
    m_key = m_list->value(row, m_keyField);
    showText(m_list->value(row, m_displayField).toString().trimmed());
}

void TreeComboBox::setCurrentByValue(const QString &field, const QVariant &value)
{
    const QString wanted = keyText(value);
    m_shownField = field;
    m_shownValue = wanted;
    m_key = QVariant();
    if (wanted.isEmpty()) {
        showText(QString());
        return;
    }
    if (m_list && m_list->isActive()) {
        for (int r = 0; r < m_list->recordCount(); ++r) {
            if (keyText(m_list->value(r, field)) == wanted) {
                m_key = m_list->value(r, m_keyField);
                showText(m_list->value(r, m_displayField).toString().trimmed());
                return;
            }
        }
    }
    // A value not in the list is shown as its own text while m_key stays null.
    showText(wanted);
}

void TreeComboBox::clearChoice()
{
    m_key = QVariant();
    m_shownField.clear();
    m_shownValue.clear();
    showText(QString());
}

void TreeComboBox::listReset()
{
    // The list was read again: show the same choice under its current name.
    if (m_shownField.isEmpty())
        clearChoice();
    else if (m_shownField == m_keyField)
        setCurrentKey(m_shownValue);
    else
        setCurrentByValue(m_shownField, m_shownValue);
}

bool TreeComboBox::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void TreeComboBox::showPopup()
{
    // Without a list, or when the guard answers false, the box does not drop down.
    if (!m_list || (m_guard && !m_guard()))
        return;
    ensurePopup();
    if (QTreeWidgetItem *item = m_treeBinder ? m_treeBinder->itemForKey(m_key) : nullptr) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
    // As tall as the tree needs, within bounds.
    int rows = 0;
    for (QTreeWidgetItemIterator it(m_tree, QTreeWidgetItemIterator::NotHidden); *it; ++it)
        ++rows;
    const int rowHeight = qMax(m_tree->sizeHintForRow(0), fontMetrics().height() + 4);
    const int w = qMax(width(), 260);
    // Height, for example: 20 rows of 18 px with frame 1 gives 360 + 2 + 4 = 366, capped at 300; a
    // single row still gets the minimum of 3 × 18 = 54.
    const int h = qBound(3 * rowHeight, rows * rowHeight + 2 * m_tree->frameWidth() + 4, 300);
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (pos.y() + h > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - h); // no room below: open upwards
        // Keeps the popup inside the screen horizontally: with area 0–1919, w 260 and x 1800, x
        // becomes 1659.
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - w)));
    }
    m_popup->setGeometry(QRect(pos, QSize(w, h)));
    m_popup->show();
    m_tree->setFocus(Qt::PopupFocusReason);
}

void TreeComboBox::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

void TreeComboBox::choose(QTreeWidgetItem *item)
{
    if (!item)
        return;
    setCurrentKey(item->data(0, TreeBinder::KeyRole));
    hidePopup();
    Q_EMIT nodeChosen(m_key);
}

bool TreeComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (m_popup && (watched == m_popup || watched == m_tree) && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // Esc or Alt+Up closes the drop-down and consumes the key; other keys pass on to the base
        // filter.
        if (ke->key() == Qt::Key_Escape || (ke->key() == Qt::Key_Up && (ke->modifiers() & Qt::AltModifier))) {
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace shd
