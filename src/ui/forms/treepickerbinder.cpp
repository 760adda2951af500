/*
 * Binds a TreeComboBox to one field of a dataset. showValue selects the node whose list field
 * matches the stored value, and controlValue reads that list field back from the chosen node. When
 * the user chooses a node, the choice is committed and the alsoSet fields are then copied from the
 * same node's record. The constructor installs the drop-down guard and re-shows the value each
 * time the list's rows are reset.
 */
#include "treepickerbinder.h"

#include "formerror.h"
#include "prompter.h"
#include "treecombobox.h"

#include "data/dataset.h"

namespace shd {

TreePickerBinder::TreePickerBinder(TreeComboBox *box, Dataset *ds, const QString &field, const QString &listField,
                                   const QList<QPair<QString, QString>> &alsoSet)
    : FieldBinder(box, ds, field)
    , m_box(box)
    , m_listField(listField)
    , m_alsoSet(alsoSet)
{
    // The guard reads m_dropOnlyEditing each time the box is about to drop down, so a later
    // setDropDownOnlyWhileEditing still takes effect.
    box->setDropDownGuard([this] {
        return !m_dropOnlyEditing || (dataset() && dataset()->isEditing());
    });
    connect(box, &TreeComboBox::nodeChosen, this, &TreePickerBinder::nodeChosen);
    if (Dataset *list = box->list())
        connect(list, &Dataset::rowsReset, this, &FieldBinder::refresh);
    refresh();
}

void TreePickerBinder::nodeChosen()
{
    markModified();
    // The extra fields are set only after the main field has committed; a failed commit leaves all
    // of them untouched.
    if (!commit())
        return;
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing())
        return;
    // The first pair that fails stops the loop; fields already set by earlier pairs keep their new
    // values.
    for (const auto &[target, source] : std::as_const(m_alsoSet)) {
        QString message;
        bool ok = false;
        try {
            ok = ds->setValue(target, m_box->currentValue(source), &message);
        } catch (const FormError &e) {
            message = e.text();
        }
        if (!ok) {
            if (!message.isEmpty())
                Prompter::error(message, m_box->window());
            return;
        }
    }
}

QVariant TreePickerBinder::controlValue(bool *ok, QString *) const
{
    *ok = true;
    return m_box->currentValue(m_listField);
}

void TreePickerBinder::showValue(const QVariant &v)
{
    m_box->setCurrentByValue(m_listField, v);
}

} // namespace shd
