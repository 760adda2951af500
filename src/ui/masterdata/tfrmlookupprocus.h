#pragma once

#include "forms/tfrmdailogbase.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shd {

class Dataset;
class TreeComboBox;

/// "检索": narrows the customer window's list by region, code and name. Owned by the customer
/// window, shown beside it, hidden (not freed) on closing. The region condition is always
/// present: the region last chosen in the picker (kept through "清除[&C]"), else the first.
class TfrmLookupProCus : public TfrmDailogBase
{
    Q_OBJECT
public:
    /// customers: the customer window's list, which "确定[&O]" re-opens with the conditions.
    TfrmLookupProCus(QWidget *owner, Dataset *customers);

    Dataset *QArea;
    QGroupBox *grpConditions;
    TreeComboBox *cbxArea;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPushButton *btnClear;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    void btnOkClick();
    void btnClearClick();
    /// The region code "确定[&O]" uses.
    QString regionCode() const;

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override;

private:
    QPointer<Dataset> m_customers;
    QVariant m_lastRegion; ///< fID of the region last chosen in the picker
};

} // namespace shd
