/*
 * Sets a delivery note's Fstate to the printed text in one transaction unless its trimmed state is
 * signed-back or voided, and records a Printed history entry on either path. markPrinted reads the
 * state, picks the kept or marked path, and reaches the commit only after every write on that path
 * has succeeded.
 */
#include "noteprintstate.h"

#include "data/database.h"
#include "data/transaction.h"
#include "tracking/notehistory.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

QString NotePrintState::printed() { return u"已打印"_s; }

bool NotePrintState::keepsState(const QString &state)
{
    const QString s = state.trimmed();
    return s == u"已签回"_s || s == u"已作废"_s;
}

NotePrintState::Result NotePrintState::markPrinted(Database &db, qint64 noteId, QString *stateAfter, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return Result::Failed;
    };
    Transaction tx(db);
    if (!tx.isValid())
        return fail(db.lastError().text());
    QSqlQuery q(db.connection());
    q.prepare(u"select Fstate from tsellout where fID=?"_s);
    q.addBindValue(noteId);
    if (!q.exec())
        return fail(q.lastError().text());
    if (!q.next())
        return fail(u"送货单不存在（内码 %1）"_s.arg(noteId));
    const QString current = q.value(0).toString().trimmed();
    // Ends the read before the update and the history insert run on the same connection.
    q.finish();
    // Every print is part of the note's history, also one that keeps the state.
    const auto history = [&db](qint64 id, const QString &detail, QString *why) {
        DbError e;
        if (NoteHistory::record(db, id, NoteHistory::Event::Printed, QString(), detail, &e))
            return true;
        if (why)
            *why = e.description;
        return false;
    };
    // A kept note still gets a history row, whose detail names the unchanged state; no update is
    // issued.
    if (keepsState(current)) {
        if (!history(noteId, u"状态不变：%1"_s.arg(current), error))
            return Result::Failed;
        if (!tx.commit())
            return fail(db.lastError().text());
        if (stateAfter)
            *stateAfter = current;
        return Result::Kept;
    }
    // The condition is repeated in the statement, so a sign-back written by another
    // workstation since the read above is never overwritten either.
    QSqlQuery u(db.connection());
    u.prepare(u"update tsellout set Fstate=? where fID=? "
              "and coalesce(rtrim(Fstate),'') not in ('已签回','已作废')"_s);
    u.addBindValue(printed());
    u.addBindValue(noteId);
    if (!u.exec())
        return fail(u.lastError().text());
    // Zero rows means the state became signed-back or voided after the read above; the failure
    // returns before the commit.
    if (u.numRowsAffected() != 1)
        return fail(u"送货单的状态已被改变，未标记为已打印。"_s);
    if (!history(noteId, printed(), error))
        return Result::Failed;
    if (!tx.commit())
        return fail(db.lastError().text());
    if (stateAfter)
        *stateAfter = printed();
    return Result::Marked;
}

} // namespace shd
