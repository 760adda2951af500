#pragma once

#include "forms/tfrmdailogbase.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shd {

class DataGrid;
class Dataset;
class ResultSet;
class TreeComboBox;

/// "产品检索": the modal product picker of the product window's BOM copy, the delivery-note
/// editor and the reports. The chosen product is left in the session (selected id, its text,
/// name and 规格); a selected id of 0 means nothing was chosen. It closes only
/// through "确定[&O]" with a row or "取消[&E]", and frees itself.
class TfrmProductFilter : public TfrmDailogBase
{
    Q_OBJECT
public:
    explicit TfrmProductFilter(QWidget *owner = nullptr);

    Dataset *QProductType;
    ResultSet *QResult; ///< the found products, read as the grid shows them
    QGroupBox *grpConditions;
    TreeComboBox *cbxType;
    QLineEdit *edtCode, *edtName, *edtBarcode, *edtSpec, *edtColor;
    QPushButton *btnSearch, *btnClear, *btnOk, *btnCancel;
    DataGrid *grdResult;

    void btnSearchClick();
    void btnClearClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    void FormCreate() override;
    bool FormCloseQuery() override { return m_canClose; }
    void showEvent(QShowEvent *event) override;

private:
    bool m_canClose = false;
};

} // namespace shd
