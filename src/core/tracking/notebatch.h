#pragma once

#include "masterdata/ruleverdict.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace shd {

class Database;

/// Batch processing of delivery notes (批量处理): one action on notes named by their ids, all of
/// them in one transaction. Any failure rolls everything back, so either every ticked note has
/// the change or none has.
///
/// The state changes set Fstate to the action's text and clear the void flag, whatever the note's
/// state was (a batch may set 已打印 over 已签回; the sign-back columns are left alone). Voiding
/// stamps fCancelUser and fCancelDate as the editor's void does. Deleting removes each note with
/// its lines and receipt pages; an audited note is not deleted (as in the editor), which stops
/// the batch. Each note gets its history row.
class NoteBatch
{
public:
    enum class Action { Unprinted, Printed, SignedBack, Voided, Delete };
    /// "未打印", "已打印", "已签回", "已作废", "批量删除".
    static QString actionText(Action action);

    /// The query window's filters: number and hand-written number are "contains" matches, the
    /// customer name a prefix match (each input trimmed; a typed % stays a wildcard), the dates
    /// an inclusive range of fDate. Notes without a number, hand-written number or customer
    /// name are never listed.
    struct Filter
    {
        QString customer;
        QString number;
        QString handNumber;
        QDate from;
        QDate to;
    };
    /// The list's statement, ordered by fID: fID, Fstate, fNO, fDate, fkhmc, Fsendtype, fShch,
    /// fseller, fRemarks, fMaker.
    static QString listSql(const Filter &filter, QVariantList *values);

    explicit NoteBatch(Database &db);

    /// The name stamped into fCancelUser and the history (the signed-in operator's by default).
    void setOperatorName(const QString &name) { m_operator = name; }
    QString operatorName() const;
    void setToday(const QDate &d) { m_today = d; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    /// Applies the action to every note of `ids` in one transaction. Refused, with nothing
    /// changed, with "操作失败！" followed by a line break and the reason.
    RuleVerdict apply(Action action, const QList<qint64> &ids);

private:
    bool applyOne(Action action, qint64 id, QString *why);

    Database &m_db;
    QString m_operator;
    QDate m_today;
};

} // namespace shd
