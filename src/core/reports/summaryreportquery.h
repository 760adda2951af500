#pragma once

#include "reports/deliveryreportquery.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace shd {

class Database;

/// The summaries (送货汇总 by goods, customer, salesman and vehicle over a range of days) and the
/// annual summaries (送货年度统计 by goods, customer and salesman: twelve months of one year):
/// one builder that the summary windows and `shdctl report` share, with the grids' columns, the
/// print variables and the charts' figures.
///
/// Every summary is one grouped statement over the lines or notes; an annual summary is one pass
/// over the year's lines on the date index that sums each month with `case`, never a statement
/// per key and month. Keys read as they are stored without trailing blanks, and a key that is
/// null reads as empty: "华联" and "华联  " are one row, and a line without a 规格 (size or
/// model), colour, unit or salesman still counts under the empty one. Sums are exact to their
/// places (added in whole units). Every value is bound.
class SummaryReportQuery
{
public:
    enum Report {
        Goods,            ///< 送货汇总(按货品): one row per product, unit and 规格, from the lines
        Customers,        ///< 送货汇总(按客户): one row per customer code and name, from the notes
        Salesmen,         ///< 送货汇总(按业务员)
        Vehicles,         ///< 送货汇总(按车号)
        AnnualGoods,      ///< 送货年度统计(货品): quantity and amount per month
        AnnualCustomers,  ///< 送货年度统计(客户名称)
        AnnualSalesmen,   ///< 送货年度统计(业务员名称)
    };

    struct Filters
    {
        QDate from; ///< the summaries' first day (both included)
        QDate to;
        /// The annual summaries' year as typed in 年份: (four digits).
        QString year;
        /// The goods summary's first filter: the beginning of the product's name (产品名称:).
        QString product;
        /// The beginning of the customer's name (客户:): every report but the goods summary,
        /// and all three annual summaries.
        QString customer;
        /// The beginning of the salesman's name (业务员：); a note without one reads "0".
        QString salesman;
        /// 作废送货单不汇总: voided notes count nowhere.
        bool hideVoided = true;
        /// 不显求销量为0的货品 (goods summary): a product whose quantities sum to 0, or are all
        /// empty, is left out.
        bool hideZero = true;
    };

    using Query = DeliveryReportQuery::Query;
    using Column = DeliveryReportQuery::Column;

    static bool isAnnual(Report report) { return report >= AnnualGoods; }
    static QList<Report> all();

    /// The statement of a report. An annual summary whose year is not four digits is refused
    /// with yearMessage() (nothing is run then). The rows come in the report's order.
    static Query build(Report report, const Filters &filters);
    /// The grid's columns in order (hidden ones included). The annual goods summary's month
    /// columns carry their month in `band` ("1月份" over "数量" and "金额").
    static QList<Column> columns(Report report);

    /// The window's caption ("送货汇总(按货品)" …, "送货年度统计(货品)" …).
    static QString title(Report report);
    /// The template file of 打   印 (hzbb_cp.rmf …, hzbbnd_cp.rmf …).
    static QString templateFile(Report report);
    /// The name shdctl knows the report by (goods, customers, … annual-salesmen).
    static QString commandName(Report report);
    /// The column a report's chart shows: the amount of the summaries (fMoney or famountmoney).
    static QString amountField(Report report);
    /// The columns that name a row in a chart (the product's name and 规格, the customer's
    /// name …), and the name they give a row: their texts that are not empty, joined by a blank.
    static QStringList labelFields(Report report);
    static QString chartLabel(const QStringList &texts);

    /// The year as typed, trimmed; false unless it is four digits.
    static bool validYear(const QString &text, int *year = nullptr);
    /// "请输入正确的年份!"
    static QString yearMessage();
    /// "对不起,无相应数据!"
    static QString noRowsMessage() { return DeliveryReportQuery::noRowsMessage(); }

    /// The variables the templates print: DateFrom and DateTo, or Year.
    static QHash<QString, QVariant> printVariables(Report report, const Filters &filters);

    /// The month fields of an annual summary, n1 … n12 (quantity) or m1 … m12 (amount).
    static QStringList monthFields(QChar kind);
};

} // namespace shd
