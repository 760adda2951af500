#pragma once

#include "fieldbinder.h"

#include <QPointer>
#include <QStringList>

class QComboBox;

namespace shd {

/// A drop-down on a field. Its list is either a list dataset (stored key field, shown display
/// field: a unit name, a salesman code shown by name) or a fixed list of values. With typing
/// allowed the box is editable: a typed text that is on the list stores that entry's key; one
/// that is not is stored as it is when key and display are the same field (a list of names),
/// and refused otherwise. Without typing only listed entries can be chosen.
class LookupComboBinder : public FieldBinder
{
    Q_OBJECT
public:
    LookupComboBinder(QComboBox *combo, Dataset *ds, const QString &field, Dataset *list, const QString &keyField,
                      const QString &displayField, bool allowTyping = false);
    LookupComboBinder(QComboBox *combo, Dataset *ds, const QString &field, const QStringList &values,
                      bool allowTyping = false);

    QComboBox *comboBox() const { return m_combo; }
    /// The list drops down only while the bound dataset is in edit or insert state.
    void setDropDownOnlyWhileEditing(bool on) { m_dropOnlyEditing = on; }
    /// Delete or Backspace empties the field (a drop-down without typing, while editing).
    void setClearable(bool on) { m_clearable = on; }
    /// Reads the list again (the window calls it after re-opening a list it changed itself;
    /// a list dataset's own re-open is followed without it).
    void reloadList();

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init(bool allowTyping);
    bool sameKeyAndDisplay() const;

    QComboBox *m_combo;
    QPointer<Dataset> m_list;
    QString m_keyField;
    QString m_displayField;
    QStringList m_values;
    bool m_dropOnlyEditing = false;
    bool m_clearable = false;
};

} // namespace shd
