#pragma once

#include "data/dataset.h"

#include <QString>

namespace shd {

/// The short lists of the delivery note kept in trefcode (logistics companies, payment modes,
/// vehicles): one domain_no per list, rows ordered by tag, entries without a number first.
class RefCodeList
{
public:
    /// The domains of the three maintenance windows.
    static QString logistics();      ///< "快递物流"
    static QString paymentModes();   ///< "付款方式"
    static QString vehicles();       ///< "送货车号"

    /// The rows of one list, ordered by 序号 (tag); the domain is bound.
    static QString listSql();
    /// Sets the statement and the domain on ds (the caller opens it). The rows are written
    /// back by their own row, never by the text they show.
    static void applyTo(Dataset &ds, const QString &domainNo);
    /// A new row belongs to the list even though no grid shows its domain.
    static void setNewRowDomain(Dataset &ds, const QString &domainNo);
    /// "您确认要删除[ " + entry + " ]基本信息吗？"
    static QString deleteQuestion(const QString &entry);

    /// The marker the delivery-note editor leaves in the session before it opens a list window;
    /// that window refreshes the editor's list when it closes.
    static QString callerMarker(); ///< "FH"
    /// True when the session carries the marker; it is cleared in the same step.
    static bool takeCallerMarker();
};

} // namespace shd
