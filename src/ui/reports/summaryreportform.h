#pragma once

#include "forms/tbaseform.h"
#include "report/barchart.h"
#include "reports/summaryreportquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

class QChartView;

namespace shd {

class Dataset;
class ReportFileTemplate;
class ReportFilterPanel;

/// What the summaries (送货汇总 by goods, customer, salesman, vehicle) and the annual summaries
/// (送货年度统计 by goods, customer, salesman) share: the filter panel (days, or the year; the
/// product or customer; the salesman; 作废送货单不汇总; for the goods summary 不显求销量为0的货品),
/// the result of the report's one statement held in memory (QResult: the rows are as many as the
/// keys, never the lines) on the grid with its footers — the annual ones with two-line month
/// titles, the goods' first five columns frozen —, the chart beside it, "打   印" and "模板设计"
/// through the report's template file (the chart is its picture Chart1), and 导出EXCEL of the
/// grid as shown.
class SummaryReportForm : public Tbaseform
{
    Q_OBJECT
public:
    SummaryReportForm(SummaryReportQuery::Report report, QWidget *parent = nullptr);

    QDateEdit *dtpStart = nullptr;   ///< the summaries' days
    QDateEdit *dtpEnd = nullptr;
    QComboBox *cbxYear = nullptr;    ///< 年份: (the annual summaries)
    QComboBox *cbxProduct = nullptr; ///< 产品名称: (the goods summary)
    QComboBox *cbxCustomer = nullptr;
    QComboBox *cbxSeller;            ///< the salesman drop-down; it fills edtSeller
    QLineEdit *edtSeller;            ///< the salesman filter
    QCheckBox *chkHideVoid;          ///< 作废送货单不汇总
    QCheckBox *chkHideZero = nullptr; ///< 不显求销量为0的货品
    QLabel *lblStatus;
    Dataset *QResult;
    ReportFileTemplate *report;
    QChartView *chartView;

    /// The filters as the panel holds them.
    SummaryReportQuery::Filters filters() const;
    /// The chart shown: the 20 largest amounts, or the months of the selected row (of the
    /// footers' totals when no row is selected).
    const report::BarChart &chart() const { return m_chart; }
    /// Copies the chart to the clipboard as a picture; writes it as PNG.
    void copyChart();
    bool saveChart(const QString &path, QString *error = nullptr);

public Q_SLOTS:
    void ToolButton6Click(); ///< "查询"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The file the chart is saved to (empty: not saved).
    virtual QString askChartFileName();

private:
    void openChoices();
    void chooseProduct();
    void updateChart();
    void setPrintVariables(const SummaryReportQuery::Filters &f);

    SummaryReportQuery::Report m_report;
    ReportFilterPanel *m_panel;
    Dataset *m_customers = nullptr;
    Dataset *m_products = nullptr;
    Dataset *m_sellers;
    report::BarChart m_chart;
    bool m_shown = false;
};

} // namespace shd
