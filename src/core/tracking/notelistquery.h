#pragma once

#include "data/resultset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace shd {

/// The statements of the delivery-note list (送货单列表): the query of its eight
/// filters, the category tree's conditions, the lines of the note under the cursor, the export's
/// columns, and the notes waiting for their signed receipt grouped by age. Every typed value is
/// bound: a quote is part of the text, a '%' stays a wildcard.
class NoteListQuery
{
public:
    /// A statement and its bound values.
    struct Statement
    {
        QString sql;
        QVariantList params;
        /// ResultSet::setSql with the values (the key is the note id); the caller opens it.
        void applyTo(ResultSet &rs) const;
    };

    /// The filter panel as typed. Every text is a prefix match of the trimmed column after
    /// trimming the text (an empty text matches everything); a column that is empty in the
    /// database reads "0" for every filter but the customer's, and a note without a customer
    /// name is never listed. Both dates are included.
    struct Filters
    {
        QString customer;
        QString orderNo;
        QString salesman;
        QString vehicle;
        QString logistics;
        QString payMode;
        QDate from;
        QDate to;
    };

    /// The note list: every column of tsellout and fWaitDays (未签回天数: the days from the
    /// note's date to `today` while it waits for its receipt — state 已打印 —, else null), in
    /// note-id order.
    static Statement list(const Filters &filters, const QDate &today = QDate::currentDate());
    /// The result column of 未签回天数.
    static QString waitDaysField() { return QStringLiteral("fWaitDays"); }

    /// The category tree's condition for a node (its text, trimmed): 待签回 = state 已打印;
    /// 已签回, 已作废, 未打印 = that state; 已打印 = any state but 未打印; the three delivery types
    /// = that type. Any other node (所有送货单, the group nodes): empty, no condition.
    static ResultSet::Condition category(const QString &nodeText);
    /// The name of the result filter that holds the category.
    static QString categoryFilterName() { return QStringLiteral("category"); }
    /// Sets (or, for a node without a condition, removes) the result's category filter; the
    /// caller re-runs the result.
    static void applyCategory(ResultSet &rs, const QString &nodeText);

    /// The lines of one note (one '?': the note's fID), in line order.
    static Statement lines(const QVariant &noteId);

    /// The filter panel's choice lists: customers by name (fID, fcode, fname), salesmen by
    /// code (fcode, fname), and the reference lists of one domain by tag (one '?': 送货车号,
    /// 快递物流, 付款方式).
    static QString customers();
    static QString salesmen();
    static QString referenceList();
    /// One customer by id (one '?'): fcode, fname.
    static QString customerById();

    /// A column of the export (导出EXCEL), in order.
    struct ExportColumn
    {
        QString field;
        QString title;
        bool yesNo = false;
    };
    static QList<ExportColumn> exportColumns();

    /// How the notes waiting for their receipt are grouped.
    enum AgeGrouping { ByCustomer, BySalesman, ByVehicle };
    /// Every note waiting for its signed receipt (state 已打印), whatever the list's filters,
    /// one row per customer, salesman or vehicle (fGroup, trimmed; "" when the note has none):
    /// fCount/fAmount over all of them, and fCount7/fAmount7, fCount30/fAmount30,
    /// fCount90/fAmount90 over those waiting more than 7, 30 and 90 days since the note's date
    /// (cumulative: a note waiting 40 days counts under 7 and 30). Ordered by the name.
    static Statement waitingByAge(AgeGrouping grouping, const QDate &today = QDate::currentDate());

    /// The state texts.
    static QString waitingState() { return QStringLiteral("已打印"); }
    static QString unprintedState() { return QStringLiteral("未打印"); }
};

} // namespace shd
