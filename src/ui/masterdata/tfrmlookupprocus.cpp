/*
 * Specialises the tree lookup dialog for customers. The region tree feeds the picker, and each
 * pick's fID is remembered. "确定[&O]" turns the region code, the code and the name into a customer
 * filter, and the customer window shows its list anew with it.
 */
#include "tfrmlookupprocus.h"

#include "forms/formerror.h"
#include "forms/tfrminfobase.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "masterdata/customerquery.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupProCus::TfrmLookupProCus(TfrmInfoBase *window)
    : TreeLookupDialog(window, {u"QArea"_s, CustomerQuery::areaPickerSql(), u"cbxArea"_s, u"地　　区："_s})
    , QArea(treeList())
    , cbxArea(treeCombo())
{
    setObjectName(u"frmLookupProCus"_s);
    // The fID is kept apart from the picker, so "清除[&C]", which only clears the picker, does not
    // lose it.
    connect(cbxArea, &TreeComboBox::nodeChosen, this, [this](const QVariant &key) { m_lastRegion = key; });
}

QString TfrmLookupProCus::regionCode() const
{
    if (!QArea->isActive())
        return {};
    // This is a linear scan for the remembered fID. With nothing remembered, or no row matching,
    // it falls back to the first region's code. It is empty only when the region list is closed or
    // has no rows.
    for (int r = 0; r < QArea->recordCount(); ++r) {
        if (!m_lastRegion.isNull() && QArea->value(r, u"fID"_s) == m_lastRegion)
            return QArea->value(r, u"fCode"_s).toString().trimmed();
    }
    return QArea->isEmpty() ? QString() : QArea->value(0, u"fCode"_s).toString().trimmed();
}

void TfrmLookupProCus::btnOkClick()
{
    ensureCreated();
    Dataset *customers = list();
    if (!customers || !listWindow() || customers->isEditing())
        return;
    const CustomerQuery::Statement filter = CustomerQuery::lookupFilter(regionCode(), edtCode->text(), edtName->text());
    // The dialog closes only when the window accepted the new list; otherwise it stays open with
    // its conditions.
    if (listWindow()->showList(filter.sql, filter.params))
        close();
}

} // namespace shd
