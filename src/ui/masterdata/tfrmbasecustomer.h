#pragma once

#include "forms/tfrmbaseinfobase.h"
#include "masterdata/customerrules.h"

#include <QPointer>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace shd {

class DataGrid;
class TfrmLookupProCus;
class TreeComboBox;

/// "客户基础资料": the customers of the region chosen in the tree on the left and of its
/// sub-regions. Unlike the product window, neither the list nor the tree is locked while a
/// customer is edited: moving on writes a changed customer first (with the save checks).
class TfrmBaseCustomer : public TfrmBaseInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseCustomer(QWidget *parent = nullptr);
    ~TfrmBaseCustomer() override;

    Dataset *QTypeTree; ///< the region tree
    Dataset *QArea;     ///< the region picker's list

    QTreeWidget *tvArea;
    QTabWidget *pgcCustomer;
    QWidget *pnlBase1, *pnlBase2, *pnlFinance, *pnlNotes;
    QLineEdit *edtCode, *edtName, *edtFullName, *edtAddress, *edtPostCode, *edtTel, *edtFax, *edtRelation;
    TreeComboBox *cbxArea;
    QCheckBox *chkStatus1, *chkStatus2;
    QLineEdit *edtMobilePhone, *edtPosition, *edtEmail, *edtTaxAccount, *edtBank, *edtBankAccount, *edtHomePage,
        *edtEnglishName;
    QDateEdit *dtBeginDate;
    QLineEdit *edtMaxPaySum, *edtMaxRemain, *edtRate, *edtOriginSum, *edtRemain;
    QGroupBox *grpOpening;
    QPlainTextEdit *memNotes;
    DataGrid *grdList;
    QAction *acImport; ///< "导入…": customers from a CSV file

    /// The filter window ("检索"), created with this window.
    TfrmLookupProCus *customerFilterWindow() const;

    void acNewExecute() override;

protected:
    void FormCreate() override;
    void dsBaseInfoStateChange() override;
    bool QBaseInfoBeforePost() override;
    void acFilterExecute();

private:
    void buildPage1(QWidget *page);
    void buildPage2(QWidget *page);
    void buildFinancePage(QWidget *page);
    void applyRegionFilter();
    QVariant currentRegionId() const;
    QString currentRegionCode() const;

    CustomerRules m_rules;
    QPointer<TfrmLookupProCus> m_filterWindow;
    bool m_ready = false;
};

} // namespace shd
