#include "productquery.h"

#include "data/session.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Stored text of an optional column, null read as empty text.
QString emptyWhenNull(const QString &column)
{
    return SqlDialect::trimmed(u"coalesce(%1,'')"_s.arg(column));
}

/// The products under a type: the trimmed type code begins with the node's code. On the
/// embedded engine the stored code is matched untrimmed as well: whatever the trimmed code
/// matches, the code with its trailing blanks matches too, and that form is what an index on the
/// code (without regard to case, as like compares) serves, so the list and its count seek
/// instead of reading every product.
QString typePrefixCondition(QVariantList *params, const QString &typeCode)
{
    const QString value = SqlDialect::prefixValue(typeCode);
    params->append(value);
    if (SqlDialect::engine() != SqlDialect::SQLite)
        return SqlDialect::prefixLike(u"fTypeCode"_s);
    params->append(value);
    return SqlDialect::prefixLike(u"fTypeCode"_s) + u" and fTypeCode like ?"_s;
}

} // namespace

void ProductQuery::Statement::applyTo(Dataset &ds) const
{
    ds.setSql(sql);
    ds.setParams(params);
}

void ProductQuery::Statement::applyTo(ResultSet &rs) const
{
    rs.setSql(sql, params);
}

QString ProductQuery::baseSql()
{
    return u"Select * from tProduct"_s;
}

QString ProductQuery::recordSql()
{
    return baseSql() + u" where fID = ?"_s;
}

ProductQuery::Statement ProductQuery::productList(const QString &typeCode)
{
    QVariantList params;
    const QString condition = typePrefixCondition(&params, typeCode);
    return {baseSql() + u" Where "_s + condition, params};
}

ProductQuery::Statement ProductQuery::lookupFilter(const QString &typeCode, const QString &code, const QString &name)
{
    QStringList conditions;
    QVariantList params;
    if (!typeCode.trimmed().isEmpty()) {
        conditions.append(typePrefixCondition(&params, typeCode));
    }
    // A box holding "%" is a pattern; otherwise the value must match exactly (like the
    // pattern, without regard to case).
    const auto matchBox = [&](const QString &column, const QString &box) {
        const QString v = box.trimmed();
        if (v.isEmpty())
            return;
        if (v.contains(u'%')) {
            conditions.append(SqlDialect::like(SqlDialect::trimmed(column)));
            params.append(v);
        } else if (column == u"fCode"_s) {
            conditions.append(SqlDialect::codeEquals(column)); // as codes compare everywhere
            params.append(TextRules::codeKey(v));
        } else {
            conditions.append(u"upper(%1) = upper(?)"_s.arg(SqlDialect::trimmed(column)));
            params.append(v);
        }
    };
    matchBox(u"fCode"_s, code);
    matchBox(u"fName"_s, name);

    QString sql = u"select * from tproduct"_s;
    if (!conditions.isEmpty())
        sql += u" Where "_s + conditions.join(u" and "_s);
    return {sql, params};
}

ProductQuery::Statement ProductQuery::search(const SearchCriteria &c)
{
    // fName and fTypeCode are matched as stored, so a null in either never matches; the
    // optional columns count null as empty text and so match an empty box.
    QVariantList params;
    const QString sql = u"Select fid,fCode,fTypeCode,fName,fSpec,fColor,fUnitsName,fretailprice,fbarcode from vProduct"
                        " Where "_s
                        + typePrefixCondition(&params, c.typeCode)
                        + u" and "_s + SqlDialect::like(u"fName"_s)
                        + u" and "_s + SqlDialect::like(emptyWhenNull(u"fspec"_s))
                        + u" and "_s + SqlDialect::like(emptyWhenNull(u"fcolor"_s))
                        + u" and "_s + SqlDialect::like(emptyWhenNull(u"fbarcode"_s))
                        + u" order by fcode,fname"_s;
    params << SqlDialect::containsValue(c.name) << SqlDialect::containsValue(c.spec) << SqlDialect::containsValue(c.color)
           << SqlDialect::containsValue(c.barcode);
    return {sql, params};
}

QString ProductQuery::typeTreeSql()
{
    return u"Select fID,fParentID,fCode,fName from tProductType Order by fCode"_s;
}

QString ProductQuery::typePickerSql()
{
    return u"select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType Order by fCode"_s;
}

QString ProductQuery::unitsSql()
{
    return u"select * from tUnits"_s;
}

QString ProductQuery::partsSql()
{
    return u"Select fID,fCode,fName,fColor,fSpec,fUnitsName from vProduct"_s;
}

QString ProductQuery::partPickerSql()
{
    return partsSql() + u" order by fCode"_s;
}

ProductQuery::Statement ProductQuery::partsById(const QList<qint64> &ids)
{
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks.append(u"?"_s);
        values.append(id);
    }
    if (marks.isEmpty())
        marks.append(u"null"_s);
    return {partsSql() + u" where fID in ("_s + marks.join(u',') + u')', values};
}

QString ProductQuery::bomLinesSql()
{
    return u"select * from tBOM where fParentID = :fID"_s;
}

bool ProductQuery::takeSelection(const Dataset &result)
{
    if (!result.isActive() || result.currentRow() < 0)
        return false;
    Session &s = Session::instance();
    s.selectedId = result.value(u"fid"_s).toLongLong();
    s.selectedIdText = QString::number(s.selectedId);
    s.selectedProductName = result.text(u"fname"_s) + u' ' + result.text(u"fspec"_s);
    return true;
}

bool ProductQuery::takeSelection(const ResultSet &result, int row)
{
    if (!result.isActive() || row < 0 || row >= result.rowCount())
        return false;
    Session &s = Session::instance();
    s.selectedId = result.value(row, u"fid"_s).toLongLong();
    s.selectedIdText = QString::number(s.selectedId);
    s.selectedProductName = result.value(row, u"fname"_s).toString() + u' ' + result.value(row, u"fspec"_s).toString();
    return true;
}

void ProductQuery::resetSelection()
{
    Session::instance().selectedId = 0;
}

} // namespace shd
