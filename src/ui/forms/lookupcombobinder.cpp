/*
 * Binds a combo box to a field of a dataset. The combo's items come from a list dataset, with the
 * display text shown and the key kept as item data, or from fixed strings. reloadList refills the
 * items and then calls refresh, which puts the field's current value back in the box through
 * showValue. controlValue turns the box's state into the value to store. The event filter clears
 * the field on request and blocks the drop-down outside editing.
 */
#include "lookupcombobinder.h"

#include "data/dataset.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace shd {

LookupComboBinder::LookupComboBinder(QComboBox *combo, Dataset *ds, const QString &field, Dataset *list,
                                     const QString &keyField, const QString &displayField, bool allowTyping)
    : FieldBinder(combo, ds, field)
    , m_combo(combo)
    , m_list(list)
    , m_keyField(keyField)
    , m_displayField(displayField)
{
    // The items are rebuilt when the list is re-read, when a row is removed, or when its state
    // leaves editing.
    if (list) {
        connect(list, &Dataset::rowsReset, this, &LookupComboBinder::reloadList);
        connect(list, &Dataset::rowRemoved, this, &LookupComboBinder::reloadList);
        connect(list, &Dataset::stateChanged, this, [this] {
            if (m_list && !m_list->isEditing())
                reloadList(); // a posted row of the list shows under its stored name
        });
    }
    init(allowTyping);
}

LookupComboBinder::LookupComboBinder(QComboBox *combo, Dataset *ds, const QString &field, const QStringList &values,
                                     bool allowTyping)
    : FieldBinder(combo, ds, field)
    , m_combo(combo)
    , m_values(values)
{
    init(allowTyping);
}

// Both constructors call this last, so reloadList finds the list or the values already stored.
void LookupComboBinder::init(bool allowTyping)
{
    m_combo->setEditable(allowTyping);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    if (allowTyping && m_combo->lineEdit()) {
        connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, &LookupComboBinder::markModified);
        watch(m_combo->lineEdit());
    }
    // activated comes only from a user's choice, and commit writes that choice at once.
    connect(m_combo, &QComboBox::activated, this, [this] {
        markModified();
        commit();
    });
    reloadList();
}

bool LookupComboBinder::sameKeyAndDisplay() const
{
    // A fixed list counts as "same": each item's data is its own text. The field names are
    // compared without regard to case.
    return !m_list || m_keyField.compare(m_displayField, Qt::CaseInsensitive) == 0;
}

void LookupComboBinder::reloadList()
{
    {
        // Blocking signals keeps clear and addItem from reporting index changes. refresh runs
        // after the block ends.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        if (m_list) {
            if (m_list->isActive()) {
                for (int r = 0; r < m_list->recordCount(); ++r) {
                    const QVariant key = m_list->value(r, m_keyField);
                    m_combo->addItem(m_list->value(r, m_displayField).toString().trimmed(), key);
                }
            }
        } else {
            for (const QString &v : std::as_const(m_values))
                m_combo->addItem(v, v);
        }
    }
    refresh();
}

QVariant LookupComboBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    // Without typing, having no current item means the field is stored as null.
    if (!m_combo->isEditable())
        return m_combo->currentIndex() < 0 ? QVariant() : m_combo->currentData();
    const QString text = m_combo->currentText().trimmed();
    if (text.isEmpty())
        return {};
    const int i = m_combo->findText(text, Qt::MatchExactly);
    if (i >= 0)
        return m_combo->itemData(i);
    // The typed text can be stored only when it is itself a key.
    if (sameKeyAndDisplay())
        return text;
    *ok = false; // a name that is not on the list has no key to store
    return {};
}

void LookupComboBinder::showValue(const QVariant &v)
{
    int found = -1;
    // A null value leaves found at -1, which empties the selection. Keys are compared trimmed, so
    // a stored "A01 " finds the item "A01".
    if (!v.isNull()) {
        const QString wanted = v.toString().trimmed();
        for (int i = 0; i < m_combo->count(); ++i) {
            if (m_combo->itemData(i).toString().trimmed() == wanted) {
                found = i;
                break;
            }
        }
    }
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(found);
    if (m_combo->isEditable())
        m_combo->setEditText(found >= 0 ? m_combo->itemText(found) : v.toString().trimmed());
}

bool LookupComboBinder::eventFilter(QObject *watched, QEvent *event)
{
    // Delete or Backspace, with at most the keypad modifier, empties the field while editing.
    // Returning true stops the key from reaching the box.
    if (m_clearable && watched == m_combo && event->type() == QEvent::KeyPress && dataset() && dataset()->isEditing()) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Backspace) && !(ke->modifiers() & ~Qt::KeypadModifier)) {
            m_combo->setCurrentIndex(-1);
            markModified();
            commit();
            return true;
        }
    }
    if (m_dropOnlyEditing && watched == m_combo && !(dataset() && dataset()->isEditing())) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const auto *ke = static_cast<QKeyEvent *>(event);
            const bool alt = ke->modifiers() & Qt::AltModifier;
            // F4 and Alt+Up/Down open the list. On a box without typing, Space, the arrow keys and
            // paging would change the choice.
            if (ke->key() == Qt::Key_F4 || (alt && (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Up))
                || (!m_combo->isEditable() && (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Up
                                               || ke->key() == Qt::Key_Down || ke->key() == Qt::Key_PageUp
                                               || ke->key() == Qt::Key_PageDown)))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return FieldBinder::eventFilter(watched, event);
}

} // namespace shd
