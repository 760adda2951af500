#include "tfrmyjd.h"

#include "data/resultset.h"
#include "forms/prompter.h"
#include "report/tablesource.h"
#include "reportfiletemplate.h"

using namespace Qt::StringLiterals;

namespace shd {

Tfrmyjd::Tfrmyjd(QWidget *parent)
    : DeliveryReportForm(DeliveryReportQuery::MonthlyStatement, parent)
{
    setObjectName(u"frmyjd"_s);
    report->setColumns(DeliveryReportQuery::monthlyPrintFields());
    // Rebuilt from the grid's notes before every print and design; before the first query, none.
    report->setRowsSource([this]() -> std::shared_ptr<report::ReportDataSource> {
        if (!DeliveryReportQuery::monthlyPrintRows(*QResult, &m_printRows)) {
            Prompter::error(QResult->lastError().text(), this);
            m_printRows.clear();
        }
        return std::make_shared<report::TableSource>(DeliveryReportQuery::monthlyPrintFields(), m_printRows);
    });
}

} // namespace shd
