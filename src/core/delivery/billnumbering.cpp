#include "billnumbering.h"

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
    // One statement: the increment and the read are one atomic step of the engine, so no
    // other connection can draw the same value between them.
    QSqlQuery q(m_db.connection());
    q.prepare(u"update tbilltype set finnumber=coalesce(finnumber,0)+1 where fID=? returning finnumber"_s);
    q.addBindValue(m_billTypeId);
    if (!q.exec()) {
        m_error = DbError::fromSql(q.lastError()).description;
        return 0;
    }
    if (!q.next()) {
        m_error = kNoBillType.arg(m_billTypeId);
        return 0;
    }
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

QString BillNumbering::drawBillNumber(const QDate &today)
{
    m_error.clear();
    const QString tag = numberTag();
    if (!m_error.isEmpty())
        return {};
    // The counter restarts when the year and month of the last numbering are not today's
    // (comparing the month alone would carry one December's count into the next).
    QSqlQuery q(m_db.connection());
    q.prepare(u"update tbilltype set "
              "foutnumber=case when substr(coalesce(fdate,''),1,7)=? then coalesce(foutnumber,0)+1 else 1 end, "
              "fdate=? where fID=? returning foutnumber"_s);
    q.addBindValue(today.toString(u"yyyy-MM"_s));
    q.addBindValue(today.toString(u"yyyy-MM-dd"_s));
    q.addBindValue(m_billTypeId);
    if (!q.exec()) {
        m_error = DbError::fromSql(q.lastError()).description;
        return {};
    }
    if (!q.next()) {
        m_error = kNoBillType.arg(m_billTypeId);
        return {};
    }
    const qint64 counter = q.value(0).toLongLong();
    q.finish();
    return formatNumber(tag, today, counter);
}

QString BillNumbering::formatNumber(const QString &tag, const QDate &date, qint64 counter)
{
    return (tag + date.toString(u"yyyyMM"_s) + u"%1"_s.arg(counter, 4, 10, QLatin1Char('0'))).trimmed();
}

QString BillNumbering::numberTag()
{
    QSqlQuery q(m_db.connection());
    if (!q.exec(u"select fXstag from tCompanyInfo order by id limit 1"_s)) {
        m_error = DbError::fromSql(q.lastError()).description;
        return {};
    }
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace shd
