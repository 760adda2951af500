#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

#include <functional>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

namespace shd {

class Dataset;
class TreeBinder;

/// A drop-down whose list is a tree over a list dataset's key and parent fields (a type tree,
/// a region tree): the box shows the chosen node's display field; any node, a parent too, can be
/// chosen. Used alone (the type box of a search window) or bound through TreePickerBinder.
class TreeComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TreeComboBox(QWidget *parent = nullptr);
    ~TreeComboBox() override;

    /// The list: each record is a node under the record whose key equals its parent field.
    void setList(Dataset *list, const QString &keyField, const QString &parentField, const QString &displayField);
    Dataset *list() const { return m_list; }

    /// Key of the chosen node; null when nothing is chosen.
    QVariant currentKey() const { return m_key; }
    /// A field of the chosen node's record; null when nothing is chosen.
    QVariant currentValue(const QString &field) const;
    /// True when the box shows nothing but blanks.
    bool isBlank() const { return currentText().trimmed().isEmpty(); }
    /// Chooses the node of key (nothing when null or not on the list), without nodeChosen.
    void setCurrentKey(const QVariant &key);
    /// Chooses the first node whose field holds value (trimmed text compared). When none does,
    /// the box shows value itself (a code whose node has gone).
    void setCurrentByValue(const QString &field, const QVariant &value);
    /// Chooses nothing.
    void clearChoice();

    /// Asked before the tree drops down; false keeps it closed (a bound box outside edit state).
    void setDropDownGuard(std::function<bool()> guard) { m_guard = std::move(guard); }
    bool isPopupVisible() const;
    /// The tree shown in the drop-down.
    QTreeWidget *popupTree() const;

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    /// The user chose a node.
    void nodeChosen(const QVariant &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOfKey(const QVariant &key) const;
    void showText(const QString &text);
    void choose(QTreeWidgetItem *item);
    void ensurePopup();
    void bindTree();
    void listReset();

    QPointer<Dataset> m_list;
    QString m_keyField;
    QString m_parentField;
    QString m_displayField;
    bool m_hasList = false;
    QVariant m_key;
    QString m_shownValue; ///< the value shown when it has no node
    QString m_shownField;
    std::function<bool()> m_guard;
    QFrame *m_popup = nullptr;
    QTreeWidget *m_tree = nullptr;
    TreeBinder *m_treeBinder = nullptr;
};

} // namespace shd
