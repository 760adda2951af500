#pragma once

#include "data/resultset.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

namespace shd {

class Database;

/// The statements of the delivery detail (送货明细), the customer statement (对帐单) and the
/// monthly statement (客户对帐单二): one builder that the report windows and `shdctl report`
/// share, their grid columns and footers, and the four-notes-per-row print rows of the monthly
/// statement.
///
/// The filters read as the windows' panels are typed: every text is trimmed; the stored side is
/// right-trimmed, so a value stored with trailing blanks is the same value; a text filter is a
/// prefix match (a '%' typed keeps its meaning as a wildcard) and an empty one matches
/// everything; an empty vehicle, order number, product name, 规格 (size or model) or salesman in the
/// database reads "0". Both dates are included, compared as the note's day (its first ten
/// characters, the date index). Every value is bound.
class DeliveryReportQuery
{
public:
    enum Report {
        Detail,           ///< 送货明细: one row per line, customer as a prefix, product type
        Statement,        ///< 对帐单: one row per line of exactly one customer
        MonthlyStatement, ///< 客户对帐单二: one row per note of exactly one customer
    };

    struct Filters
    {
        QDate from;
        QDate to;
        /// Detail: a prefix of the customer's name; the statements: the customer's exact
        /// name (required).
        QString customer;
        QString vehicle;
        QString orderNo;
        QString product;  ///< product name (not the monthly statement)
        QString spec;     ///< 规格, the size or model (not the monthly statement)
        QString salesman; ///< the salesman's name
        /// Detail only: a product-type code; a line is listed only when a product of its name
        /// has a type code that begins with it (so with none chosen, a product that has no
        /// type code, or is not in the product table, is not listed).
        QString typeCode;
        /// One of stateChoices(); any other text (所有) selects no state.
        QString state;
        /// 不显示作废单据: voided notes are left out.
        bool hideVoided = true;
    };

    /// A statement, its values and how its result is read.
    struct Query
    {
        QString sql;
        QVariantList params;
        QString keyField;
        QList<ResultSet::Aggregate> aggregates;
        /// The window's message when a required filter is missing; then there is no statement.
        QString refusal;
        bool isRefused() const { return !refusal.isEmpty(); }
        /// The statement, key and footers on a result (closed; the caller opens it).
        void applyTo(ResultSet &rs) const;
    };

    /// One grid column of a report.
    struct Column
    {
        enum Footer { NoFooter, Sum, Count };
        QString field;
        QString caption;
        int width = 0;    ///< in characters
        QString format;   ///< "0.00", "0.0000", "yyyy-MM-dd" or empty
        Footer footer = NoFooter;
        int scale = 2;    ///< places a Sum footer is exact to
        bool visible = true;
        /// The upper line of a two-line title, shared by the columns beside it that carry the
        /// same text (the month over 数量 and 金额); empty for a one-line title.
        QString band;
        /// The title on one line: the band, then the caption ("1月份数量").
        QString heading() const { return band + caption; }
        bool isNumber() const { return format.startsWith(u'0'); }
        /// The value as the grid shows it (numbers to the format's places, a date as its day).
        QString text(const QVariant &value) const;
    };

    static Query build(Report report, const Filters &filters);
    /// The grid's columns, in order (hidden ones included).
    static QList<Column> columns(Report report);
    /// The footers of build()'s statement: one per column with a footer, in column order.
    static QList<ResultSet::Aggregate> aggregates(Report report);
    /// The footers of these columns: one per column with a footer, in column order.
    static QList<ResultSet::Aggregate> aggregates(const QList<Column> &columns);

    /// "所有", "未打印", "已打印", "待签回", "已签回", "已过帐", "已作废".
    static QStringList stateChoices();
    /// The condition a state choice adds (empty sql for 所有 or an unknown text): 待签回 is
    /// the same as 已打印 (a printed note waits for its receipt); 已过帐 is audited and not voided.
    static ResultSet::Condition stateCondition(const QString &state);
    /// The condition of 不显示作废单据.
    static ResultSet::Condition notVoided();

    /// The message when a statement's customer is missing ("对帐单客户不能为空", "月结单客户不能为空").
    static QString missingCustomerMessage(Report report);
    /// "对不起,无相应数据!"
    static QString noRowsMessage();
    /// The window's caption ("送货明细", "对帐单", "客户对帐单二").
    static QString title(Report report);
    /// The template file of the print command (dzd.rmf, yjd.rmf; empty for the detail).
    static QString templateFile(Report report);
    /// The name shdctl knows the report by (detail, statement, monthly-statement).
    static QString commandName(Report report);

    /// The variables a statement's template prints: Customer, DateFrom and DateTo as the panel
    /// has them, and Remark, the statement remark of the system parameters (empty when there
    /// is none or it cannot be read).
    static QHash<QString, QVariant> printVariables(const Filters &filters, Database &db);

    /// The product drop-down of the filter panels (fCode, fName, fSpec by name), and one
    /// product by its id (one '?').
    static QString products();
    static QString productById();

    /// The columns of the monthly statement's print rows: fdh1, fje1, … fdh4, fje4.
    static QStringList monthlyPrintFields();
    /// The monthly statement's print rows: four notes side by side per row, each as its number
    /// (fNO) and amount (famountmoney), in the order of `notes` (a row per note); the last row
    /// has one to four notes, its empty places null. Read with one forward statement; false
    /// when it fails (the result's lastError says why).
    static bool monthlyPrintRows(const ResultSet &notes, QVector<QVariantList> *rows);
};

} // namespace shd
