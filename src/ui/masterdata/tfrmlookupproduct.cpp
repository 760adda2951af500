/*
 * Specialises the tree lookup dialog for products. The product type tree feeds the picker, and
 * "确定[&O]" turns the type code, the code and the name into a product filter that the product
 * window's list shows anew.
 */
#include "tfrmlookupproduct.h"

#include "forms/formerror.h"
#include "forms/tfrminfobase.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "masterdata/productquery.h"

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupProduct::TfrmLookupProduct(TfrmInfoBase *window)
    : TreeLookupDialog(window,
                       {u"QProductType"_s, ProductQuery::typePickerSql(), u"cbxType"_s, u"类　　别："_s})
    , QProductType(treeList())
    , cbxType(treeCombo())
{
    // Shown beside the product window, which stays usable.
    setObjectName(u"frmLookupProduct"_s);
}

void TfrmLookupProduct::btnOkClick()
{
    Dataset *products = list();
    if (!products || !listWindow() || products->isEditing())
        return;
    // A blank picker passes an empty type code; otherwise the chosen node's fCode is used,
    // trimmed.
    const QString typeCode = cbxType->isBlank() ? QString() : cbxType->currentValue(u"fCode"_s).toString().trimmed();
    const ProductQuery::Statement filter = ProductQuery::lookupFilter(typeCode, edtCode->text(), edtName->text());
    if (listWindow()->showList(filter.sql, filter.params))
        close();
}

} // namespace shd
