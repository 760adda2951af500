#pragma once

#include "forms/tfrmdailogbase.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shd {

class Dataset;
class TreeComboBox;

/// "检索": narrows the product window's list by type, code and name. Owned by the product
/// window, shown beside it, hidden (not freed) on closing.
class TfrmLookupProduct : public TfrmDailogBase
{
    Q_OBJECT
public:
    /// products: the product window's list, which "确定[&O]" re-opens with the conditions.
    TfrmLookupProduct(QWidget *owner, Dataset *products);

    Dataset *QProductType;
    QGroupBox *grpConditions;
    TreeComboBox *cbxType;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPushButton *btnClear;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    void btnOkClick();
    void btnClearClick();

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;

private:
    QPointer<Dataset> m_products;
};

} // namespace shd
