/*
 * Writes and reads the rows of tnotehistory. record adds one row per event on the caller's
 * connection, and its insert takes the note's current number from tsellout in the same statement.
 * ofNote and ofNumber share historyRows and differ only in their condition and bound value.
 * gridSql gives the grid its own statement.
 */
#include "notehistory.h"

#include "admin/syslog.h"
#include "data/database.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace shd {

QString NoteHistory::eventText(Event event)
{
    switch (event) {
    case Event::Created:
        return u"新建"_s;
    case Event::Saved:
        return u"保存"_s;
    case Event::Printed:
        return u"打印"_s;
    case Event::Audited:
        return u"审核"_s;
    case Event::Voided:
        return u"作废"_s;
    case Event::SignedBack:
        return u"签回"_s;
    case Event::BatchChanged:
        return u"批量处理"_s;
    case Event::Deleted:
        return u"删除"_s;
    }
    return {};
}

QString NoteHistory::computerName()
{
    // Looked up once per process and reused; an empty host name is kept as "(未知)".
    static const QString name = [] {
        const QString host = QSysInfo::machineHostName().trimmed();
        return host.isEmpty() ? u"(未知)"_s : host;
    }();
    return name;
}

QString NoteHistory::now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool NoteHistory::record(Database &db, qint64 noteId, Event event, const QString &operatorName, const QString &detail,
                         DbError *error)
{
    // An operator name made only of blanks counts as empty.
    const QString who = operatorName.trimmed().isEmpty() ? SysLog::currentUserName() : operatorName.trimmed();
    // The number as the note holds it at this moment, read by the same statement.
    CachedStatement qStatement = db.statement(
        u"insert into tnotehistory (fNoteID, fNO, fEvent, fDetail, fOperator, fTime, fComputer) "
        "select fID, rtrim(fNO), ?, ?, ?, ?, ? from tsellout where fID=?"_s);
    QSqlQuery &q = *qStatement;
    // Values follow the placeholders: event, detail, operator, time and computer, then the note id
    // for the where clause.
    q.addBindValue(eventText(event));
    // An empty detail is stored as a typed null rather than as an empty text.
    q.addBindValue(detail.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(detail));
    q.addBindValue(who);
    q.addBindValue(now());
    q.addBindValue(computerName());
    q.addBindValue(noteId);
    // When no note has this fID, the select yields nothing, so no row is written and the call
    // still returns true.
    if (!q.exec()) {
        if (error)
            *error = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

namespace {
// `where` is one of the callers' fixed conditions, and the value is always bound. On failure the
// list is empty with *error set, so an empty list alone does not tell a failure apart from a note
// without history.
QList<NoteHistory::Entry> historyRows(Database &db, const QString &where, const QVariant &value, DbError *error)
{
    QList<NoteHistory::Entry> rows;
    CachedStatement qStatement = db.statement(
        u"select fNoteID, fNO, fEvent, fDetail, fOperator, fTime, fComputer from tnotehistory where "_s + where
        + u" order by id"_s);
    QSqlQuery &q = *qStatement;
    q.addBindValue(value);
    if (!q.exec()) {
        if (error)
            *error = DbError::fromSql(q.lastError());
        return rows;
    }
    while (q.next()) {
        NoteHistory::Entry e;
        e.noteId = q.value(0).toLongLong();
        e.number = q.value(1).toString().trimmed();
        e.event = q.value(2).toString();
        e.detail = q.value(3).toString();
        e.operatorName = q.value(4).toString();
        e.time = q.value(5).toString();
        e.computer = q.value(6).toString();
        rows.append(e);
    }
    return rows;
}
} // namespace

QList<NoteHistory::Entry> NoteHistory::ofNote(Database &db, qint64 noteId, DbError *error)
{
    return historyRows(db, u"fNoteID=?"_s, noteId, error);
}

QList<NoteHistory::Entry> NoteHistory::ofNumber(Database &db, const QString &number, DbError *error)
{
    // Both sides lose their trailing blanks (the stored number was already rtrimmed at insert), so
    // "A12 " finds "A12".
    return historyRows(db, u"rtrim(fNO)=?"_s, number.trimmed(), error);
}

QString NoteHistory::gridSql()
{
    return u"select id, fTime, fEvent, fDetail, fOperator, fComputer from tnotehistory where fNoteID=? order by id"_s;
}

} // namespace shd
