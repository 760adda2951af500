#include "signbackservice.h"

#include "notehistory.h"

#include "data/headerlinessave.h"
#include "data/session.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

using namespace Qt::StringLiterals;

namespace shd {

QString SignBackService::refusalText()
{
    return u"单号不对或已签回!"_s;
}

QString SignBackService::cleanNumber(const QString &input)
{
    // A scanner ends its input with CR, LF or both; a typist may leave blanks (also the
    // full-width one) on either side.
    return input.trimmed();
}

SignBackService::SignBackService(Database &db)
    : m_db(db)
{
}

QString SignBackService::operatorName() const
{
    return (m_operator.isNull() ? Session::instance().operatorName : m_operator).trimmed();
}

SignBackService::Result SignBackService::signBack(const QString &input, const QDate &date, const QString &detail)
{
    const QString number = cleanNumber(input);
    if (number.isEmpty() || !date.isValid()) {
        Result r;
        r.number = number;
        return r;
    }
    for (int attempt = 1;; ++attempt) {
        Result r = signBackOnce(number, date, detail);
        // Run again only as a transaction of its own: inside a caller's, the caller decides.
        if (r.outcome != Outcome::Failed || attempt == HeaderLinesSave::kAttempts || m_db.inTransaction()
            || !SqlDialect::isRetryable(r.error.nativeCode))
            return r;
        QThread::msleep(20 * attempt);
    }
}

SignBackService::Result SignBackService::signBackOnce(const QString &number, const QDate &date, const QString &detail)
{
    Result r;
    r.number = number;
    const auto fail = [&r](const DbError &e) {
        r.outcome = Outcome::Failed;
        r.noteIds.clear();
        r.error = e;
        return r;
    };
    Transaction tx(m_db);
    if (!tx.isValid())
        return fail(m_db.lastError());
    // The check and the change are one statement: of two workstations scanning one note, the
    // second finds it signed back and changes nothing.
    const QString set = u"update tsellout set Fstate=?, fpostinguser=?, fpostingdate=?, fpostingflag=1 "_s;
    const QString notSignedBack = u" rtrim(fNO)=? and coalesce(fpostingflag,0)=0"_s;
    QSqlQuery q(m_db.connection());
    const auto bindChange = [&] {
        q.addBindValue(u"已签回"_s);
        q.addBindValue(operatorName());
        q.addBindValue(date.toString(u"yyyy-MM-dd"_s));
        q.addBindValue(number);
    };
    if (SqlDialect::hasReturning(m_db.connection())) {
        q.prepare(set + u"where"_s + notSignedBack + u" returning fID"_s);
        bindChange();
        if (!q.exec())
            return fail(DbError::fromSql(q.lastError()));
        while (q.next())
            r.noteIds.append(q.value(0).toLongLong());
        q.finish();
    } else {
        // An engine without "returning" is the embedded one, whose transaction holds the write
        // lock from its start: the notes found are the ones the update then changes.
        q.prepare(u"select fID from tsellout where"_s + notSignedBack);
        q.addBindValue(number);
        if (!q.exec())
            return fail(DbError::fromSql(q.lastError()));
        while (q.next())
            r.noteIds.append(q.value(0).toLongLong());
        q.finish();
        q.prepare(set + u"where"_s + notSignedBack);
        bindChange();
        if (!r.noteIds.isEmpty() && !q.exec())
            return fail(DbError::fromSql(q.lastError()));
    }
    if (r.noteIds.isEmpty())
        return r; // Refused; the guard rolls back the empty transaction
    for (const qint64 id : std::as_const(r.noteIds)) {
        DbError e;
        if (!NoteHistory::record(m_db, id, NoteHistory::Event::SignedBack, operatorName(),
                                 u"签回日期 "_s + date.toString(u"yyyy-MM-dd"_s)
                                     + (detail.isEmpty() ? QString() : u"，"_s + detail),
                                 &e))
            return fail(e);
    }
    if (!tx.commit())
        return fail(m_db.lastError());
    r.outcome = Outcome::Signed;
    return r;
}

QString SignBackService::signBacksSql()
{
    return u"select fID, fNO, fkhmc, fDate, fpostinguser, fpostingdate from tsellout "
           "where rtrim(fpostinguser)=? and "_s
           + SqlDialect::dateText(u"fpostingdate"_s) + u" =? and fpostingflag<>0 order by fNO"_s;
}

QVariantList SignBackService::signBacksParams(const QString &operatorName, const QDate &date)
{
    return {operatorName.trimmed(), date.toString(u"yyyy-MM-dd"_s)};
}

} // namespace shd
