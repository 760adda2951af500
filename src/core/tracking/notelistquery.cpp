/*
 * Builds the SQL text and bound values for the delivery-note list. list and waitingByAge share
 * noteListDaysSince, so both count the same days for the same note and day. category turns a tree
 * node into a condition, which applyCategory sets or removes as a named filter on a ResultSet;
 * Statement::applyTo loads a statement into one. The remaining functions return fixed statements.
 */
#include "notelistquery.h"

#include "data/sqldialect.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Whole days from the note's date to a bound day (the '?'); null for a date that is no date.
QString noteListDaysSince(const QString &dateColumn)
{
    const QString day = SqlDialect::dateText(dateColumn);
    // PostgreSQL subtracts two dates to get whole days, but only for text shaped like yyyy-mm-dd,
    // so a malformed date gives null instead of a cast error. The other form uses julianday, which
    // yields null for text it cannot read. Each form holds exactly one '?', so the callers' value
    // order does not depend on the engine. Example: a note dated nine days before the bound day
    // gives 9.
    if (SqlDialect::engine() == SqlDialect::PostgreSQL)
        return u"(case when %1 like '____-__-__' then cast(? as date) - cast(%1 as date) end)"_s.arg(day);
    return u"cast(julianday(?) - julianday(%1) as integer)"_s.arg(day);
}

// The trimmed column reads "0" when the database holds none: a filter of "0" lists those notes.
QString noteListZeroWhenEmpty(const QString &column)
{
    // coalesce replaces only a null column. The result is trimmed and then prefix-matched, so a
    // filter of "0" lists the notes that have no value there.
    return SqlDialect::like(SqlDialect::trimmed(u"coalesce(%1,'0')"_s.arg(column)));
}

QString noteListIsoDay(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

void NoteListQuery::Statement::applyTo(ResultSet &rs) const
{
    rs.setSql(sql, params);
    // fID is the key by which the result set identifies its rows.
    rs.setKeyField(u"fID"_s);
}

NoteListQuery::Statement NoteListQuery::list(const Filters &f, const QDate &today)
{
    Statement s;
    // The first two values belong to the case: the state compared with 已打印, then today for the day
    // count. Only waiting notes get a number in fWaitDays.
    s.sql = u"select t.*, case when rtrim(t.Fstate)=? then "_s + noteListDaysSince(u"t.fDate"_s) + u" end as "_s
            + waitDaysField() + u" from tsellout t where "_s + SqlDialect::prefixLike(u"t.fkhmc"_s);
    s.params << waitingState() << noteListIsoDay(today) << SqlDialect::prefixValue(f.customer);
    const QList<QPair<QString, QString>> zeroWhenEmpty = {
        {u"t.fddh"_s, f.orderNo},  {u"t.fseller"_s, f.salesman}, {u"t.fShch"_s, f.vehicle},
        {u"t.fwlgs"_s, f.logistics}, {u"t.fpaymode"_s, f.payMode},
    };
    // Each column adds one condition and one value in turn, which keeps the values aligned with
    // the placeholders.
    for (const auto &[column, text] : zeroWhenEmpty) {
        s.sql += u" and "_s + noteListZeroWhenEmpty(column);
        s.params << SqlDialect::prefixValue(text);
    }
    // Dates are ISO text: the day's text between the two days includes both.
    s.sql += u" and "_s + SqlDialect::dateText(u"t.fDate"_s) + u" between ? and ?"_s;
    s.params << noteListIsoDay(f.from) << noteListIsoDay(f.to);
    s.sql += u" order by fID"_s;
    return s;
}

ResultSet::Condition NoteListQuery::category(const QString &nodeText)
{
    const QString node = nodeText.trimmed();
    // The 待签回 node and the 已打印 node differ. The first is exactly state 已打印; the second is every
    // state but 未打印, so signed-back and voided notes also appear under 已打印.
    if (node == u"待签回"_s)
        return {u"rtrim(Fstate) = ?"_s, {waitingState()}};
    if (node == u"已签回"_s || node == u"已作废"_s || node == unprintedState())
        return {u"rtrim(Fstate) = ?"_s, {node}};
    // A note whose Fstate is null fails `<>` in SQL, so it is not listed under this node.
    if (node == waitingState())
        return {u"rtrim(Fstate) <> ?"_s, {unprintedState()}};
    if (node == u"公司配送"_s || node == u"第三方物流配送"_s || node == u"客户自提"_s)
        return {u"rtrim(Fsendtype) = ?"_s, {node}};
    // An empty condition makes applyCategory remove the filter.
    return {};
}

void NoteListQuery::applyCategory(ResultSet &rs, const QString &nodeText)
{
    const ResultSet::Condition c = category(nodeText);
    if (c.sql.isEmpty())
        rs.removeFilter(categoryFilterName());
    else
        rs.setFilter(categoryFilterName(), c.sql, c.values);
}

NoteListQuery::Statement NoteListQuery::lines(const QVariant &noteId)
{
    return {u"select * from tselloutsub where fid=? order by id"_s, {noteId}};
}

QString NoteListQuery::customers()
{
    return u"select fID, fcode, fname from tcustomer order by fname"_s;
}

QString NoteListQuery::salesmen()
{
    return u"select fcode, fname from tseller order by fcode"_s;
}

QString NoteListQuery::referenceList()
{
    return u"select * from trefcode where rtrim(domain_no)=? order by tag"_s;
}

QString NoteListQuery::customerById()
{
    return u"select fcode, fname from tcustomer where fID=?"_s;
}

QList<NoteListQuery::ExportColumn> NoteListQuery::exportColumns()
{
    // 签回人, 签回日期 and 签回 carry the sign-back that 回单扫描 records; the older sign-off
    // columns (fSubmit…) are written by nothing.
    return {
        {u"fNO"_s, u"送货单号"_s},        {u"fkhmc"_s, u"客户"_s},
        {u"fddh"_s, u"订单号"_s},         {u"fDate"_s, u"日期"_s},
        {u"fseller"_s, u"业务员"_s},      {u"fShch"_s, u"送货车号"_s},
        {u"fRemarks"_s, u"备注"_s},       {u"fMaker"_s, u"制单人"_s},
        {u"fCancelFlag"_s, u"作废"_s, true}, {u"fpostinguser"_s, u"签回人"_s},
        {u"fpostingdate"_s, u"签回日期"_s}, {u"fpostingflag"_s, u"签回"_s, true},
    };
}

NoteListQuery::Statement NoteListQuery::waitingByAge(AgeGrouping grouping, const QDate &today)
{
    // Any grouping other than the two named ones groups by customer name.
    const QString column = grouping == BySalesman ? u"fseller"_s : grouping == ByVehicle ? u"fShch"_s : u"fkhmc"_s;
    // Null names and blank-padded names fall into the same group; a note without a name goes under
    // "".
    const QString group = u"coalesce(rtrim(%1),'')"_s.arg(column);
    // Inner: each waiting note with its days; outer: the sums per group, added in cents so
    // they are exact whatever the number of notes.
    auto money = [](const QString &expr) { return u"("_s + SqlDialect::sumUnits(u"("_s + expr + u")"_s, 2) + u") / 100.0"_s; };
    QString sql = u"select fGroup, count(*) as fCount, "_s + money(u"famountmoney"_s) + u" as fAmount"_s;
    for (int days : {7, 30, 90}) {
        // The comparison is strictly greater, so a note waiting exactly 7 days counts in no band.
        // A note whose date cannot be read has a null fDays and counts only in fCount and fAmount.
        const QString over = u"fDays > %1"_s.arg(days);
        sql += u", sum(case when %1 then 1 else 0 end) as fCount%2"_s.arg(over).arg(days);
        sql += u", "_s + money(u"case when %1 then famountmoney else 0 end"_s.arg(over)) + u" as fAmount%1"_s.arg(days);
    }
    // The amount becomes 0 in the inner select, so a note without an amount still counts but adds
    // nothing.
    sql += u" from (select "_s + group + u" as fGroup, coalesce(famountmoney,0) as famountmoney, "_s
           + noteListDaysSince(u"fDate"_s) + u" as fDays from tsellout where rtrim(Fstate) = ?) w"_s
           + u" group by fGroup order by fGroup"_s;
    // The days placeholder sits in the inner select before the state's placeholder, so today comes
    // first.
    return {sql, {noteListIsoDay(today), waitingState()}};
}

} // namespace shd
