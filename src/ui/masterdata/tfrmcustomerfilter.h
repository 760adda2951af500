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

/// "客户检索": the modal customer picker of the delivery-note editor, the statements and the
/// summaries. The chosen customer's fid is left in the session's selected id (SelectedID); 0
/// means nothing was chosen. It closes only through "确定[&O]" with a row or "取消[&E]", and
/// each use creates a new window.
class TfrmCustomerFilter : public TfrmDailogBase
{
    Q_OBJECT
public:
    explicit TfrmCustomerFilter(QWidget *owner = nullptr);

    /// Creates the window owned by owner, shows it modally and answers the chosen fid (0: none).
    static qint64 choose(QWidget *owner);

    Dataset *QArea;
    ResultSet *QResult; ///< the search result, read page by page
    QGroupBox *grpConditions;
    TreeComboBox *cbxArea;
    QLineEdit *edtCode, *edtName;
    QPushButton *btnSearch, *btnClear, *btnOk, *btnCancel;
    DataGrid *grdResult;

    void btnSearchClick(); ///< "检索[&F]"
    void btnClearClick();  ///< "清除[&C]"
    void btnOkClick();     ///< "确定[&O]" or a double click on the result
    void btnCancelClick(); ///< "取消[&E]"

protected:
    void FormCreate() override;
    bool FormCloseQuery() override { return m_canClose; }
    void showEvent(QShowEvent *event) override;

private:
    bool m_canClose = false;
};

} // namespace shd
