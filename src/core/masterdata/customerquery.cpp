/*
 * Builds the SQL text and bound values for the customer and region windows and the customer
 * searches, and stores the id of a chosen search row in the session. Each Statement pairs its text
 * with its values in placeholder order; applyTo hands both to a dataset or result set.
 */
#include "customerquery.h"

#include "data/session.h"
#include "data/sqldialect.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// The three conditions both search windows share, in their order.
QString conditions()
{
    // Each condition takes one bound value, so the callers below pass the region prefix, the code
    // and the name in this order.
    return u" Where "_s + SqlDialect::prefixLike(u"fAreaCode"_s) + u" and "_s
           + SqlDialect::like(SqlDialect::trimmed(u"fCode"_s)) + u" and "_s + SqlDialect::like(SqlDialect::trimmed(u"fName"_s));
}

} // namespace

void CustomerQuery::Statement::applyTo(Dataset &ds) const
{
    ds.setSql(sql);
    ds.setParams(params);
}

void CustomerQuery::Statement::applyTo(ResultSet &rs) const
{
    rs.setSql(sql, params);
}

QString CustomerQuery::baseSql()
{
    return u"Select * from tCustomer"_s;
}

QString CustomerQuery::recordSql()
{
    return baseSql() + u" where fID = ?"_s;
}

QString CustomerQuery::areaTreeSql()
{
    return u"Select * from tarea Order by fCode"_s;
}

QString CustomerQuery::areaPickerSql()
{
    return u"select fID,fParentID,fCode,fCode || '_' || fName as fName from tArea Order by fCode"_s;
}

CustomerQuery::Statement CustomerQuery::customerList(const QString &areaCode)
{
    // The region code is bound as a prefix value, so the list holds the region and every region
    // whose code begins with it.
    return {baseSql() + u" Where "_s + SqlDialect::prefixLike(u"fAreaCode"_s), {SqlDialect::prefixValue(areaCode)}};
}

CustomerQuery::Statement CustomerQuery::lookupFilter(const QString &areaCode, const QString &code, const QString &name)
{
    return {u"Select * from tcustomer"_s + conditions(),
            {SqlDialect::prefixValue(areaCode), SqlDialect::containsValue(code), SqlDialect::containsValue(name)}};
}

CustomerQuery::Statement CustomerQuery::search(const QString &areaCode, const QString &code, const QString &name)
{
    return {u"Select fid,fCode,fAreaCode,fName from vCustomer"_s + conditions(),
            {SqlDialect::prefixValue(areaCode), SqlDialect::containsValue(code), SqlDialect::containsValue(name)}};
}

bool CustomerQuery::takeSelection(const ResultSet &result, int row)
{
    // A closed result, or a row outside 0..rowCount-1, leaves the session untouched and answers
    // false.
    if (!result.isActive() || row < 0 || row >= result.rowCount())
        return false;
    Session &s = Session::instance();
    s.selectedId = result.value(row, u"fid"_s).toLongLong();
    // selectedIdText is the decimal text of the same id, e.g. 42 gives "42".
    s.selectedIdText = QString::number(s.selectedId);
    return true;
}

void CustomerQuery::resetSelection()
{
    // Sets the session's selected id back to 0.
    Session::instance().selectedId = 0;
}

} // namespace shd
