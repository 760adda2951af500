#include "tfrmlookupproduct.h"

#include "forms/formerror.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "masterdata/productquery.h"

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupProduct::TfrmLookupProduct(QWidget *owner, Dataset *products)
    : TreeLookupDialog(owner, products,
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
    if (!products || products->isEditing())
        return;
    const QString typeCode = cbxType->isBlank() ? QString() : cbxType->currentValue(u"fCode"_s).toString().trimmed();
    products->close();
    ProductQuery::lookupFilter(typeCode, edtCode->text(), edtName->text()).applyTo(*products);
    if (!products->open())
        throw FormError(u"操作失败！"_s + products->lastError().text());
    close();
}

} // namespace shd
