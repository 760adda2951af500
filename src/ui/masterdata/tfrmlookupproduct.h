#pragma once

#include "treelookupdialog.h"

namespace shd {

/// "检索": narrows the product window's list by type, code and name.
class TfrmLookupProduct : public TreeLookupDialog
{
    Q_OBJECT
public:
    /// window: the product window, whose list "确定[&O]" shows anew with the conditions.
    explicit TfrmLookupProduct(TfrmInfoBase *window);

    Dataset *QProductType;
    TreeComboBox *cbxType;

    void btnOkClick() override;
};

} // namespace shd
