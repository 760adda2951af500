#pragma once

#include "forms/tbaseform.h"
#include "reports/deliveryreportquery.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace shd {

class Dataset;
class ReportFileTemplate;
class ReportFilterPanel;
class ResultSet;
class TfrmQueryCustomerOut;
class TreeComboBox;

/// What the delivery detail, the customer statement and the monthly statement share: the filter
/// panel (the controls a report has no use for are not made: null), the read-only result
/// (QResult) on the grid with the report's columns and footers, "查询" (or Enter in a date), the
/// customer and product searches on a double-click, the status line ("请先查询" until the first
/// query), and, for the statements, "打   印" and "模板设计" through the report's template file.
class DeliveryReportForm : public Tbaseform
{
    Q_OBJECT
public:
    DeliveryReportForm(DeliveryReportQuery::Report report, QWidget *parent = nullptr);

    DeliveryReportQuery::Report reportKind() const { return m_report; }

    QDateEdit *dtpStart;
    QDateEdit *dtpEnd;
    QComboBox *cbxCustomer;
    QComboBox *cbxProduct = nullptr;     ///< 品名 (not the monthly statement)
    QLineEdit *edtProductCode = nullptr; ///< the chosen product's code (hidden in the detail)
    QLineEdit *edtSpec = nullptr;        ///< 规格
    QComboBox *cbxSeller;                ///< the salesman drop-down; it fills edtSeller
    QLineEdit *edtSeller;                ///< the salesman filter
    QComboBox *cbxShch;
    QLineEdit *edtDdh;
    TreeComboBox *cbxType = nullptr;     ///< 类别 (the detail only)
    QComboBox *cbxState;
    QCheckBox *chkHideVoid;
    QLabel *lblStatus;
    ResultSet *QResult;
    ReportFileTemplate *report = nullptr; ///< the statements' print and design

    /// The filters as the panel holds them.
    DeliveryReportQuery::Filters filters() const;
    /// The product-type code the type tree gives (empty when none is chosen).
    QString typeCode() const;
    /// The read-only note view a double-click opened (null before).
    TfrmQueryCustomerOut *noteView() const;

public Q_SLOTS:
    void ToolButton6Click(); ///< "查询"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// A double-click on a row: the note opens in the read-only view (one view, reused).
    virtual void rowActivated();
    /// After every query (the print variables follow the panel).
    virtual void queried() {}

private:
    void openChoices();
    void setPrintVariables(const DeliveryReportQuery::Filters &f);
    void chooseProduct();
    void productChosen(int index);

    DeliveryReportQuery::Report m_report;
    ReportFilterPanel *m_panel;
    Dataset *m_customers;
    Dataset *m_products = nullptr;
    Dataset *m_sellers;
    Dataset *m_vehicles;
    Dataset *m_types = nullptr;
    QPointer<TfrmQueryCustomerOut> m_noteView;
    bool m_shown = false;
};

} // namespace shd
