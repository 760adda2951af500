/*
 * Carries out 批量处理 on delivery notes. apply opens one transaction on the shared Database and runs
 * applyOne for each id in turn, stopping at the first note that fails. applyOne reads the note's
 * number, state and audit flag, then updates or deletes the note and writes its NoteHistory row.
 * Voids and deletions also get a SysLog entry, and all of it runs on the same connection, so it
 * commits or disappears together. listSql builds the selection list's statement separately,
 * appending its bound values in the order of its placeholders.
 */
#include "notebatch.h"

#include "notehistory.h"

#include "admin/syslog.h"
#include "data/database.h"
#include "data/session.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

// The texts of the three state actions and of voiding are written into Fstate as they stand; these
// are the same texts NoteListQuery's category tree compares with.
QString NoteBatch::actionText(Action action)
{
    switch (action) {
    case Action::Unprinted:
        return u"未打印"_s;
    case Action::Printed:
        return u"已打印"_s;
    case Action::SignedBack:
        return u"已签回"_s;
    case Action::Voided:
        return u"已作废"_s;
    case Action::Delete:
        return u"批量删除"_s;
    }
    return {};
}

QString NoteBatch::listSql(const Filter &filter, QVariantList *values)
{
    // Values go in the order of the placeholders: number, hand-written number, customer, then each
    // date that is valid. An invalid from or to adds neither a condition nor a value, which leaves
    // that end of the range open.
    QString sql = u"select fID, Fstate, fNO, fDate, fkhmc, Fsendtype, fShch, fseller, fRemarks, fMaker from tsellout where "_s
                  + SqlDialect::like(u"rtrim(fNO)"_s) + u" and "_s + SqlDialect::like(u"rtrim(fHandWorkNO)"_s) + u" and "_s
                  + SqlDialect::prefixLike(u"fkhmc"_s);
    values->append(SqlDialect::containsValue(filter.number));
    values->append(SqlDialect::containsValue(filter.handNumber));
    values->append(SqlDialect::prefixValue(filter.customer));
    if (filter.from.isValid()) {
        sql += u" and "_s + SqlDialect::dateText(u"fDate"_s) + u">=?"_s;
        values->append(filter.from.toString(u"yyyy-MM-dd"_s));
    }
    if (filter.to.isValid()) {
        sql += u" and "_s + SqlDialect::dateText(u"fDate"_s) + u"<=?"_s;
        values->append(filter.to.toString(u"yyyy-MM-dd"_s));
    }
    return sql + u" order by fID"_s;
}

NoteBatch::NoteBatch(Database &db)
    : m_db(db)
{
}

// A name set with setOperatorName, even an empty one, wins over the session; only a name that was
// never set (null) falls back to the signed-in operator. An empty result makes NoteHistory::record
// use the current user instead.
QString NoteBatch::operatorName() const
{
    return (m_operator.isNull() ? Session::instance().operatorName : m_operator).trimmed();
}

RuleVerdict NoteBatch::apply(Action action, const QList<qint64> &ids)
{
    const auto refused = [](const QString &why) {
        return RuleVerdict::refused(u"操作失败！\r\n"_s + why, RuleVerdict::Error);
    };
    Transaction tx(m_db);
    if (!tx.isValid())
        return refused(m_db.lastError().description);
    // An empty id list changes nothing and still commits and returns ok.
    for (const qint64 id : ids) {
        QString why;
        if (!applyOne(action, id, &why))
            return refused(why); // the guard rolls every note back
    }
    if (!tx.commit())
        return refused(m_db.lastError().description);
    return RuleVerdict::ok();
}

bool NoteBatch::applyOne(Action action, qint64 id, QString *why)
{
    const auto failed = [why](const QSqlQuery &q) {
        *why = DbError::fromSql(q.lastError()).description;
        return false;
    };
    QSqlQuery read(m_db.connection());
    read.prepare(u"select fNO, Fstate, fSubmitFlag from tsellout where fID=?"_s);
    read.addBindValue(id);
    if (!read.exec())
        return failed(read);
    const auto gone = [why, id] {
        *why = u"送货单（内码 %1）已不存在，可能已被其他用户删除。"_s.arg(id);
        return false;
    };
    if (!read.next())
        return gone();
    const QString number = read.value(0).toString().trimmed();
    const QString before = read.value(1).toString().trimmed();
    const bool audited = read.value(2).toInt() != 0;
    // Releases the read so the same connection can run the update below.
    read.finish();

    QSqlQuery q(m_db.connection());
    DbError error;
    const auto history = [&](NoteHistory::Event event, const QString &detail) {
        if (NoteHistory::record(m_db, id, event, operatorName(), detail, &error))
            return true;
        *why = error.description;
        return false;
    };
    switch (action) {
    case Action::Unprinted:
    case Action::Printed:
    case Action::SignedBack: {
        // Only the state and the void flag: a sign-back set here records no
        // operator or date, and the sign-back columns stay as they are.
        q.prepare(u"update tsellout set Fstate=?, fCancelFlag=0 where fID=?"_s);
        q.addBindValue(actionText(action));
        q.addBindValue(id);
        if (!q.exec())
            return failed(q);
        // The update matched no row, so the note disappeared between the read and the update.
        if (q.numRowsAffected() != 1)
            return gone();
        // Example: a note with no state that is set to 已打印 records "(无) → 已打印".
        return history(NoteHistory::Event::BatchChanged,
                       (before.isEmpty() ? u"(无)"_s : before) + u" → "_s + actionText(action));
    }
    case Action::Voided:
        q.prepare(u"update tsellout set fCancelFlag=-1, fCancelDate=?, fCancelUser=?, fCancelNO=?, fBeCancel=-1, "
                  "Fstate=? where fID=?"_s);
        q.addBindValue(today().toString(u"yyyy-MM-dd"_s));
        q.addBindValue(operatorName());
        q.addBindValue(u""_s);
        q.addBindValue(actionText(action));
        q.addBindValue(id);
        if (!q.exec())
            return failed(q);
        if (q.numRowsAffected() != 1)
            return gone();
        // The history row is written before the system log. A failure of either returns false, and
        // apply then refuses the whole batch.
        if (!history(NoteHistory::Event::Voided, u"批量处理"_s))
            return false;
        if (SysLog log(&m_db); !log.write(u"作废送货单 %1"_s.arg(number), u"作废"_s)) {
            *why = log.lastError();
            return false;
        }
        return true;
    case Action::Delete: {
        // A nonzero fSubmitFlag marks an audited note. Refusing it ends the whole batch, so no
        // note of that batch is deleted.
        if (audited) {
            *why = u"单据 %1 已审核，不能删除！"_s.arg(number);
            return false;
        }
        // The history row first, while the note still gives its number; it outlives the note.
        if (!history(NoteHistory::Event::Deleted, u"批量处理"_s))
            return false;
        // The lines and receipt pages go before the note row, and each statement binds the same
        // id.
        for (const QString &sql : {u"delete from tselloutsub where fID=?"_s, u"delete from tnotereceipt where fNoteID=?"_s,
                                   u"delete from tsellout where fID=?"_s}) {
            q.prepare(sql);
            q.addBindValue(id);
            if (!q.exec())
                return failed(q);
        }
        if (SysLog log(&m_db); !log.write(u"删除送货单 %1"_s.arg(number), u"删除"_s)) {
            *why = log.lastError();
            return false;
        }
        return true;
    }
    }
    return true;
}

} // namespace shd
