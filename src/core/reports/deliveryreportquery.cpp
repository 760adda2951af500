/*
 * Builds the bound SQL for the delivery detail, customer statement and monthly statement from the
 * panel's filters, along with each report's grid columns, footers, captions and print data.
 * build() refuses a statement that has no customer. Otherwise it takes the select list and footers
 * from columns() and adds one condition per filter, pushing each value in the same order as its
 * '?' so that params line up with the text. A static table indexed by the Report value supplies
 * titles, templates, command names and messages. monthlyPrintRows packs the monthly statement's
 * notes four to a row.
 */
#include "deliveryreportquery.h"

#include "admin/systemparameters.h"
#include "data/decimal.h"
#include "data/displayformat.h"
#include "data/sqldialect.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// A bound day; a missing one leaves that side of the range open.
QString reportFromDay(const QDate &d)
{
    return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString(u""_s);
}

QString reportToDay(const QDate &d)
{
    // An invalid end becomes the latest day that a yyyy-MM-dd text can hold, so the between test
    // in build() has no upper limit.
    return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : u"9999-12-31"_s;
}

// A prefix match on the trimmed column, where a column that is empty in the database reads "0".
QString reportZeroWhenEmpty(const QString &column)
{
    // Every use in build() is followed by exactly one pushed value, keeping the placeholders and
    // params in step.
    return SqlDialect::like(SqlDialect::trimmed(u"coalesce(%1,'0')"_s.arg(column)));
}

using Col = DeliveryReportQuery::Column;

// visible and band keep their defaults (shown, one-line title), and scale only matters when footer
// is Sum.
Col reportColumn(const QString &field, const QString &caption, int width, const QString &format = {},
                 Col::Footer footer = Col::NoFooter, int scale = 2)
{
    Col c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.format = format;
    c.footer = footer;
    c.scale = scale;
    return c;
}

// A hidden column is still selected by selectList() and still gets a footer from aggregates().
Col hiddenColumn(Col c)
{
    c.visible = false;
    return c;
}

QString selectList(DeliveryReportQuery::Report report)
{
    QStringList fields;
    // The line's key first, then the note's (a double-click opens the note).
    fields << (report == DeliveryReportQuery::MonthlyStatement ? u"id"_s : u"sub_id"_s) << u"fID"_s;
    // Text as it reads, without trailing blanks: a name stored with them groups, sorts and
    // prints as the same name.
    for (const Col &c : DeliveryReportQuery::columns(report)) {
        // A column with no format, other than fpostingdate, is treated as text: fNO becomes
        // "trimmed fNO as fNO", keeping its name for the grid, while fqty is selected as stored.
        const bool text = c.format.isEmpty() && c.field != u"fpostingdate"_s;
        fields << (text ? SqlDialect::trimmed(c.field) + u" as "_s + c.field : c.field);
    }
    return fields.join(u", "_s);
}

} // namespace

void DeliveryReportQuery::Query::applyTo(ResultSet &rs) const
{
    // Only sets the statement, key and footers; the result stays closed until the caller opens it.
    rs.setSql(sql, params);
    rs.setKeyField(keyField);
    rs.setAggregates(aggregates);
}

QString DeliveryReportQuery::Column::text(const QVariant &value) const
{
    return DisplayFormat::format(value, format);
}

QStringList DeliveryReportQuery::stateChoices()
{
    // stateCondition() compares against these exact texts, so a change here must be made there
    // too.
    return {u"所有"_s, u"未打印"_s, u"已打印"_s, u"待签回"_s, u"已签回"_s, u"已过帐"_s, u"已作废"_s};
}

ResultSet::Condition DeliveryReportQuery::stateCondition(const QString &state)
{
    // Trimmed first, so a choice with surrounding blanks still matches.
    const QString s = state.trimmed();
    if (s == u"已过帐"_s)
        return {u"fSubmitFlag<>0 and fCancelFlag=0"_s, {}};
    // A printed note waits for its signed receipt: 待签回 lists the printed notes.
    if (s == u"待签回"_s)
        return {u"rtrim(Fstate)=?"_s, {u"已打印"_s}};
    // These four states match the right-trimmed Fstate column against the choice itself.
    if (s == u"未打印"_s || s == u"已打印"_s || s == u"已签回"_s || s == u"已作废"_s)
        return {u"rtrim(Fstate)=?"_s, {s}};
    // Empty sql tells build() to add no state condition and no value.
    return {};
}

ResultSet::Condition DeliveryReportQuery::notVoided()
{
    // Has no values, so build() appends only its sql.
    return {u"fCancelFlag=0"_s, {}};
}

QList<DeliveryReportQuery::Column> DeliveryReportQuery::columns(Report report)
{
    // The shared columns are built once and reused by the Detail and Statement lists, so they keep
    // the same width and format in both.
    const Col no = reportColumn(u"fNO"_s, u"送货单号"_s, 16);
    const Col orderNo = reportColumn(u"fddh"_s, u"订单号"_s, 12);
    const Col date = reportColumn(u"fDate"_s, u"日期"_s, 11, u"yyyy-MM-dd"_s);
    const Col name = reportColumn(u"FNAME"_s, u"名称"_s, 18);
    const Col spec = reportColumn(u"fspec"_s, u"规格"_s, 12);
    const Col colour = hiddenColumn(reportColumn(u"fcolor"_s, u"颜色"_s, 8));
    const Col units = reportColumn(u"FUNITS"_s, u"单位"_s, 6);
    // Quantities keep four places: their sum is exact to them, and shown as the column shows it.
    const Col qty = reportColumn(u"fqty"_s, u"数量"_s, 10, u"0.00"_s, Col::Sum, 4);
    const Col price = reportColumn(u"funitprice"_s, u"单价"_s, 10, u"0.0000"_s);
    const Col money = reportColumn(u"fMoney"_s, u"金额"_s, 12, u"0.00"_s, Col::Sum, 2);
    const Col remarks = reportColumn(u"fRemarks"_s, u"备注"_s, 16);
    switch (report) {
    case Detail:
        return {no,
                reportColumn(u"fkhmc"_s, u"客户"_s, 18),
                orderNo,
                date,
                reportColumn(u"fseller"_s, u"业务员"_s, 8),
                reportColumn(u"fShch"_s, u"送货车号"_s, 10),
                name,
                spec,
                colour,
                units,
                qty,
                price,
                money,
                remarks,
                reportColumn(u"fnotes"_s, u"备注2"_s, 12),
                reportColumn(u"fMaker"_s, u"制单人"_s, 8),
                reportColumn(u"Fsendtype"_s, u"配送方式"_s, 8),
                reportColumn(u"Fstate"_s, u"状态"_s, 7),
                reportColumn(u"fpostingdate"_s, u"签回日期"_s, 11),
                reportColumn(u"fpostinguser"_s, u"签回人"_s, 8)};
    case Statement:
        // Statement omits the customer column and the other people and state columns, since it
        // covers exactly one customer.
        return {no, orderNo, date, name, spec, colour, units, qty, price, money, remarks};
    case MonthlyStatement:
        // One row per note: the fNO footer counts notes and the amount footer sums to 2 places.
        return {reportColumn(u"fNO"_s, u"送货单号"_s, 18, {}, Col::Count),
                reportColumn(u"famountmoney"_s, u"金额"_s, 14, u"0.00"_s, Col::Sum, 2)};
    }
    return {};
}

QList<ResultSet::Aggregate> DeliveryReportQuery::aggregates(Report report)
{
    return aggregates(columns(report));
}

QList<ResultSet::Aggregate> DeliveryReportQuery::aggregates(const QList<Column> &columns)
{
    QList<ResultSet::Aggregate> list;
    // Footers follow column order. For Statement this gives a Sum of fqty to 4 places, then a Sum
    // of fMoney to 2.
    for (const Column &c : columns) {
        if (c.footer == Column::Sum)
            list.append({ResultSet::Aggregate::Sum, c.field, c.scale});
        else if (c.footer == Column::Count)
            list.append({ResultSet::Aggregate::Count, c.field, 0});
    }
    return list;
}

DeliveryReportQuery::Query DeliveryReportQuery::build(Report report, const Filters &f)
{
    Query q;
    const QString customer = f.customer.trimmed();
    // Only Detail may run with no customer; the statements return at once with their message and
    // an empty sql.
    if (report != Detail && customer.isEmpty()) {
        q.refusal = missingCustomerMessage(report);
        return q;
    }
    q.aggregates = aggregates(report);
    // Detail and Statement read lines from the view keyed by sub_id; MonthlyStatement reads whole
    // notes from tsellout keyed by id.
    const bool lines = report != MonthlyStatement;
    q.keyField = lines ? u"sub_id"_s : u"id"_s;
    QString &sql = q.sql;
    QVariantList &v = q.params;
    sql = u"select "_s + selectList(report) + (lines ? u" from view_cpfh_mx where "_s : u" from tsellout where "_s);
    // The detail takes the customer as a prefix (a note without a customer is never listed);
    // a statement is for exactly one customer, however the name is stored.
    if (report == Detail) {
        sql += SqlDialect::prefixLike(u"fkhmc"_s);
        v << SqlDialect::prefixValue(customer);
    } else {
        sql += SqlDialect::trimmed(u"fkhmc"_s) + u" = ?"_s;
        v << customer;
    }
    // Each condition pushes its value immediately, so the order of these pairs fixes the order of
    // params.
    sql += u" and "_s + reportZeroWhenEmpty(u"fShch"_s);
    v << SqlDialect::prefixValue(f.vehicle);
    sql += u" and "_s + reportZeroWhenEmpty(u"fddh"_s);
    v << SqlDialect::prefixValue(f.orderNo);
    // Product name and spec only exist on lines, so the monthly statement skips both conditions
    // and their values.
    if (lines) {
        sql += u" and "_s + reportZeroWhenEmpty(u"FNAME"_s);
        v << SqlDialect::prefixValue(f.product);
        sql += u" and "_s + reportZeroWhenEmpty(u"FSPEC"_s);
        v << SqlDialect::prefixValue(f.spec);
    }
    sql += u" and "_s + reportZeroWhenEmpty(u"fseller"_s);
    v << SqlDialect::prefixValue(f.salesman);
    // The note's day between both days, on the date index.
    sql += u" and "_s + SqlDialect::dateText(u"fDate"_s) + u" between ? and ?"_s;
    // Both ends are always pushed, even when a date is invalid, because the between text always
    // has two placeholders.
    v << reportFromDay(f.from) << reportToDay(f.to);
    if (report == Detail) {
        // The product type is matched through tproduct by trimmed name, so a line whose name has
        // no product there is dropped.
        sql += u" and rtrim(FNAME) in (select rtrim(fName) from tproduct where "_s
               + SqlDialect::prefixLike(u"fTypeCode"_s) + u')';
        v << SqlDialect::prefixValue(f.typeCode);
    }
    // A line without a product name is never listed.
    if (lines)
        sql += u" and rtrim(FNAME) <> ''"_s;
    const ResultSet::Condition state = stateCondition(f.state);
    if (!state.sql.isEmpty()) {
        sql += u" and "_s + state.sql;
        v += state.values;
    }
    if (f.hideVoided)
        sql += u" and "_s + notVoided().sql;
    // Ordering by the key keeps rows in insertion order of lines or notes.
    sql += lines ? u" order by sub_id"_s : u" order by fID"_s;
    return q;
}

namespace {

struct DeliveryReportInfo
{
    QString title;
    QString templateFile;
    QString command;
    QString missingCustomer;
};

const DeliveryReportInfo &deliveryReportInfo(DeliveryReportQuery::Report report)
{
    // Indexed by the Report value, so entries must stay in the enum's order: Detail, Statement,
    // MonthlyStatement.
    static const DeliveryReportInfo infos[] = {
        {u"送货明细"_s, {}, u"detail"_s, {}},
        {u"对帐单"_s, u"dzd.rmf"_s, u"statement"_s, u"对帐单客户不能为空"_s},
        {u"客户对帐单二"_s, u"yjd.rmf"_s, u"monthly-statement"_s, u"月结单客户不能为空"_s},
    };
    return infos[int(report)];
}

} // namespace

QString DeliveryReportQuery::missingCustomerMessage(Report report)
{
    return deliveryReportInfo(report).missingCustomer;
}

QString DeliveryReportQuery::noRowsMessage()
{
    return u"对不起,无相应数据!"_s;
}

QString DeliveryReportQuery::title(Report report)
{
    return deliveryReportInfo(report).title;
}

QString DeliveryReportQuery::templateFile(Report report)
{
    return deliveryReportInfo(report).templateFile;
}

QString DeliveryReportQuery::commandName(Report report)
{
    return deliveryReportInfo(report).command;
}

QHash<QString, QVariant> DeliveryReportQuery::printVariables(const Filters &filters, Database &db)
{
    SystemParameters::Values values;
    DbError error;
    QString remark;
    // A failed load is not reported; Remark simply stays empty.
    if (SystemParameters(db).load(&values, &error))
        remark = values.remarks.value(SystemParameters::RemarkStatement).trimmed();
    return {{u"Customer"_s, filters.customer.trimmed()},
            {u"DateFrom"_s, reportFromDay(filters.from)},
            {u"DateTo"_s, filters.to.isValid() ? reportToDay(filters.to) : QString()},
            {u"Remark"_s, remark}};
}

QString DeliveryReportQuery::products()
{
    return u"select fCode, fName, fSpec from view_cpinfo order by fName"_s;
}

QString DeliveryReportQuery::productById()
{
    return u"select fCode, fName, fSpec from tproduct where fID=?"_s;
}

QStringList DeliveryReportQuery::monthlyPrintFields()
{
    QStringList fields;
    // Yields fdh1, fje1 through fdh4, fje4: eight names, matching the eight values per row in
    // monthlyPrintRows().
    for (int i = 1; i <= 4; ++i)
        fields << u"fdh%1"_s.arg(i) << u"fje%1"_s.arg(i);
    return fields;
}

bool DeliveryReportQuery::monthlyPrintRows(const ResultSet &notes, QVector<QVariantList> *rows)
{
    rows->clear();
    // A closed result counts as success with no rows.
    if (!notes.isActive())
        return true;
    const int noField = notes.fieldIndex(u"fNO"_s);
    const int amountField = notes.fieldIndex(u"famountmoney"_s);
    QVariantList row;
    const bool read = notes.forEachRow([&](const QVector<QVariant> &note) {
        // Each note adds its number and its amount rounded to 2 places, so one row is full after
        // four notes.
        row << note.value(noField) << QVariant(dec::round(note.value(amountField).toDouble(), 2));
        if (row.size() == 8) {
            rows->append(row);
            row.clear();
        }
        return true;
    });
    // With 5 notes, the first row holds 8 values and the second holds 2, padded with 6 nulls to 8.
    if (!row.isEmpty()) {
        while (row.size() < 8)
            row << QVariant();
        rows->append(row);
    }
    // Rows already collected stay in rows even when reading fails.
    return read;
}

} // namespace shd
