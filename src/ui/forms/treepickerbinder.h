#pragma once

#include "fieldbinder.h"

#include <QList>
#include <QPair>

namespace shd {

class TreeComboBox;

/// A tree picker on a field: choosing a node stores one field of the node's record (a type's
/// code) and, in the same step, further fields beside it (the type's id), so the two never
/// disagree. The box shows the node whose field equals the stored value. By default the tree
/// drops down only while the dataset is in edit or insert state.
class TreePickerBinder : public FieldBinder
{
    Q_OBJECT
public:
    /// alsoSet: pairs of (field of ds, field of the node's record) assigned with the choice.
    TreePickerBinder(TreeComboBox *box, Dataset *ds, const QString &field, const QString &listField,
                     const QList<QPair<QString, QString>> &alsoSet = {});

    TreeComboBox *box() const { return m_box; }
    void setDropDownOnlyWhileEditing(bool on) { m_dropOnlyEditing = on; }

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;

private:
    void nodeChosen();

    TreeComboBox *m_box;
    QString m_listField;
    QList<QPair<QString, QString>> m_alsoSet;
    bool m_dropOnlyEditing = true;
};

} // namespace shd
