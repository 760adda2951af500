/*
 * Builds the salesman list and search statements, checks whether a name already exists, and adds
 * salesman rows. applySearch only configures the dataset and leaves opening it to the caller.
 * hasName runs its own query on the connection. addSeller opens the dataset when needed, then
 * appends, fills and posts one row.
 */
#include "sellerquery.h"

#include "data/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

QString SellerQuery::listSql()
{
    return u"select fcode,fname,fnotes from Tseller order by fname"_s;
}

void SellerQuery::applySearch(Dataset &ds, const QString &code, const QString &name)
{
    // Both columns are trimmed before like, and the two placeholders take the code first, then the
    // name.
    ds.setSql(u"select fcode,fname,fnotes from tseller where "_s + SqlDialect::like(SqlDialect::trimmed(u"fcode"_s))
              + u" and "_s + SqlDialect::like(SqlDialect::trimmed(u"fname"_s)) + u" order by fcode"_s);
    // The boxes are trimmed and wrapped in "%"; for example, " 01 " becomes "%01%", and an empty
    // box becomes "%%", which matches any non-null value.
    ds.setParams({u'%' + code.trimmed() + u'%', u'%' + name.trimmed() + u'%'});
}

bool SellerQuery::hasName(Database &db, const QString &name, DbError *error)
{
    QSqlQuery q(db.connection());
    // The stored name is right-trimmed and the bound name fully trimmed, so trailing blanks on
    // either side do not matter.
    q.prepare(u"select 1 from tseller where rtrim(fname)=?"_s);
    q.addBindValue(name.trimmed());
    if (!q.exec()) {
        if (error)
            *error = DbError::fromSql(q.lastError());
        return false;
    }
    return q.next();
}

QString SellerQuery::deleteQuestion(const QString &name)
{
    return u"您确认要删除[ "_s + name + u" ]区域信息吗？"_s;
}

bool SellerQuery::addSeller(Dataset &ds, const QString &code, const QString &name, const QString &notes,
                            DbError *error)
{
    // The dataset is opened only when it is not already active.
    if (!ds.isActive() && !ds.open()) {
        if (error)
            *error = ds.lastError();
        return false;
    }
    if (!ds.append())
        return false;
    ds.setValue(u"fcode"_s, code.trimmed());
    ds.setValue(u"fname"_s, name.trimmed());
    ds.setValue(u"fnotes"_s, notes.trimmed());
    if (!ds.post()) {
        if (error)
            *error = ds.lastError();
        // Cancelling drops the appended row, so the dataset is not left holding an unposted row.
        ds.cancel();
        return false;
    }
    return true;
}

} // namespace shd
