#pragma once

#include "treelookupdialog.h"

namespace shd {

/// "检索": narrows the product window's list by type, code and name.
class TfrmLookupProduct : public TreeLookupDialog
{
    Q_OBJECT
public:
    /// products: the product window's list, which "确定[&O]" re-opens with the conditions.
    TfrmLookupProduct(QWidget *owner, Dataset *products);

    Dataset *QProductType;
    TreeComboBox *cbxType;

    void btnOkClick() override;
};

} // namespace shd
