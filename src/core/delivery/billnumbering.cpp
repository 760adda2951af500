#include "billnumbering.h"

#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
const QString kNoBillType = u"单据类型 %1 不存在"_s;
}

BillNumbering::BillNumbering(Database &db, int billTypeId)
    : m_db(db)
    , m_billTypeId(billTypeId)
{
}

qint64 BillNumbering::drawInternalId()
{
    m_error.clear();
    m_lastDbError = {};
    QSqlDatabase db = m_db.connection();
    if (SqlDialect::hasReturning(db)) {
        // One statement: the increment and the read are one atomic step of the engine, so no
        // other connection can draw the same value between them.
        CachedStatement st = m_db.statement(u"update tbilltype set finnumber=coalesce(finnumber,0)+1 where fID=? returning finnumber"_s);
        QSqlQuery &q = *st;
        q.addBindValue(m_billTypeId);
        if (!q.exec())
            return fail(q), 0;
        if (!q.next()) {
            m_error = kNoBillType.arg(m_billTypeId);
            return 0;
        }
        const qint64 id = q.value(0).toLongLong();
        q.finish();
        return id;
    }
    // An engine without "returning": the increment and the read in one short transaction of
    // their own, which holds the write lock from its start.
    Transaction tx(m_db);
    if (!tx.isValid()) {
        m_error = m_db.lastError().description;
        return 0;
    }
    QSqlQuery q(db);
    q.prepare(u"update tbilltype set finnumber=coalesce(finnumber,0)+1 where fID=?"_s);
    q.addBindValue(m_billTypeId);
    if (!q.exec())
        return fail(q), 0;
    if (q.numRowsAffected() != 1) {
        m_error = kNoBillType.arg(m_billTypeId);
        return 0;
    }
    q.prepare(u"select finnumber from tbilltype where fID=?"_s);
    q.addBindValue(m_billTypeId);
    if (!q.exec() || !q.next())
        return fail(q), 0;
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    if (!tx.commit()) {
        m_error = m_db.lastError().description;
        return 0;
    }
    return id;
}

qint64 BillNumbering::drawMonthCounter(const QString &month)
{
    QSqlDatabase db = m_db.connection();
    if (SqlDialect::hasReturning(db)) {
        CachedStatement st = m_db.statement(u"insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (?, ?, 1) "
                                            "on conflict (fBillTypeID, fMonth) do update set fNumber=tbillcounter.fNumber+1 "
                                            "returning fNumber"_s);
        QSqlQuery &q = *st;
        q.addBindValue(m_billTypeId);
        q.addBindValue(month);
        if (!q.exec() || !q.next())
            return fail(q), 0;
        const qint64 n = q.value(0).toLongLong();
        q.finish();
        return n;
    }
    // Inside the caller's transaction, which holds the write lock: update, else the first row.
    QSqlQuery q(db);
    q.prepare(u"update tbillcounter set fNumber=fNumber+1 where fBillTypeID=? and fMonth=?"_s);
    q.addBindValue(m_billTypeId);
    q.addBindValue(month);
    if (!q.exec())
        return fail(q), 0;
    if (q.numRowsAffected() == 0) {
        q.prepare(u"insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (?, ?, 1)"_s);
        q.addBindValue(m_billTypeId);
        q.addBindValue(month);
        if (!q.exec())
            return fail(q), 0;
    }
    q.prepare(u"select fNumber from tbillcounter where fBillTypeID=? and fMonth=?"_s);
    q.addBindValue(m_billTypeId);
    q.addBindValue(month);
    if (!q.exec() || !q.next())
        return fail(q), 0;
    return q.value(0).toLongLong();
}

QString BillNumbering::drawBillNumber(const QDate &today)
{
    m_error.clear();
    m_lastDbError = {};
    const QString tag = numberTag();
    if (!m_error.isEmpty())
        return {};
    // Its own short transaction, apart from the save: a number drawn for a save that then fails
    // is never given out again.
    Transaction tx(m_db);
    if (!tx.isValid()) {
        m_error = m_db.lastError().description;
        return {};
    }
    QSqlDatabase db = m_db.connection();
    CachedStatement kindStatement = m_db.statement(u"select 1 from tbilltype where fID=?"_s);
    QSqlQuery &kind = *kindStatement;
    kind.addBindValue(m_billTypeId);
    if (!kind.exec())
        return fail(kind), QString();
    if (!kind.next()) {
        m_error = kNoBillType.arg(m_billTypeId);
        return {};
    }
    kind.finish();
    // The month's own counter; a number already on a note (written before the counters were
    // kept per month, or by hand) is passed over, never given out twice.
    const QString month = today.toString(u"yyyy-MM"_s);
    CachedStatement takenStatement = m_db.statement(u"select 1 from tsellout where rtrim(fNO)=?"_s);
    QSqlQuery &taken = *takenStatement;
    QString number;
    for (;;) {
        const qint64 counter = drawMonthCounter(month);
        if (counter <= 0)
            return {};
        number = formatNumber(tag, today, counter);
        taken.bindValue(0, number);
        if (!taken.exec())
            return fail(taken), QString();
        if (!taken.next())
            break;
    }
    taken.finish();
    // For information: the latest month's count, never moved back by a clock that is behind.
    CachedStatement infoStatement = m_db.statement(
        u"update tbilltype set foutnumber=(select fNumber from tbillcounter where fBillTypeID=? and fMonth=?), "
        "fdate=? where fID=? and (fdate is null or substr(fdate,1,7)<=?)"_s);
    QSqlQuery &info = *infoStatement;
    info.addBindValue(m_billTypeId);
    info.addBindValue(month);
    info.addBindValue(today.toString(u"yyyy-MM-dd"_s));
    info.addBindValue(m_billTypeId);
    info.addBindValue(month);
    if (!info.exec())
        return fail(info), QString();
    if (!tx.commit()) {
        m_error = m_db.lastError().description;
        return {};
    }
    return number;
}

bool BillNumbering::fail(const QSqlQuery &q)
{
    m_lastDbError = DbError::fromSql(q.lastError());
    m_error = m_lastDbError.description;
    return false;
}

QString BillNumbering::formatNumber(const QString &tag, const QDate &date, qint64 counter)
{
    return (tag + date.toString(u"yyyyMM"_s) + u"%1"_s.arg(counter, 4, 10, QLatin1Char('0'))).trimmed();
}

QString BillNumbering::numberTag()
{
    CachedStatement q = m_db.statement(u"select fXstag from tCompanyInfo order by id limit 1"_s);
    if (!q || !q->exec()) {
        m_error = DbError::fromSql(q->lastError()).description;
        return {};
    }
    return q->next() ? q->value(0).toString().trimmed() : QString();
}

} // namespace shd
