#include "summaryreportquery.h"

#include "data/sqldialect.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

using SQ = SummaryReportQuery;
using SummaryColumn = SQ::Column;

struct SummaryInfo
{
    SQ::Report report;
    QString title;
    QString templateFile;
    QString command;
};

const QList<SummaryInfo> &summaryInfos()
{
    static const QList<SummaryInfo> list = {
        {SQ::Goods, u"送货汇总(按货品)"_s, u"hzbb_cp.rmf"_s, u"goods"_s},
        {SQ::Customers, u"送货汇总(按客户)"_s, u"hzbb_kh.rmf"_s, u"customers"_s},
        {SQ::Salesmen, u"送货汇总(按业务员)"_s, u"hzbb_ywy.rmf"_s, u"salesmen"_s},
        {SQ::Vehicles, u"送货汇总(按车号)"_s, u"hzbb_shch.rmf"_s, u"vehicles"_s},
        {SQ::AnnualGoods, u"送货年度统计(货品)"_s, u"hzbbnd_cp.rmf"_s, u"annual-goods"_s},
        {SQ::AnnualCustomers, u"送货年度统计(客户名称)"_s, u"hzbbnd_kh.rmf"_s, u"annual-customers"_s},
        {SQ::AnnualSalesmen, u"送货年度统计(业务员名称)"_s, u"hzbbnd_ywy.rmf"_s, u"annual-salesmen"_s},
    };
    return list;
}

const SummaryInfo &summaryInfo(SQ::Report report)
{
    return summaryInfos().at(int(report));
}

// A group key: the stored text without trailing blanks, a null read as empty text.
QString groupKey(const QString &column)
{
    return u"coalesce(%1,'')"_s.arg(SqlDialect::trimmed(column));
}

// An exact sum in whole units of `scale` places, read back as a number with those places.
QString exactSum(const QString &expression, int scale)
{
    return u"%1/%2"_s.arg(SqlDialect::sumUnits(u"(%1)"_s.arg(expression), scale), scale == 4 ? u"10000.0"_s : u"100.0"_s);
}

// The customer filter: the stored name trimmed begins with the input. An empty input matches
// every name but leaves out the notes without one, as the match does.
QString customerCondition(const QString &input, QVariantList *v)
{
    if (input.trimmed().isEmpty())
        return u"fkhmc is not null"_s;
    *v << SqlDialect::prefixValue(input);
    return SqlDialect::prefixLike(u"fkhmc"_s);
}

// The salesman filter: a note without a salesman reads "0". An empty input matches every note.
QString salesmanCondition(const QString &input, QVariantList *v)
{
    if (input.trimmed().isEmpty())
        return {};
    *v << SqlDialect::prefixValue(input);
    return u" and "_s + SqlDialect::like(SqlDialect::trimmed(u"coalesce(fseller,'0')"_s));
}

// The days of a summary, on the date index.
QString daysCondition(const QString &from, const QString &to, QVariantList *v)
{
    *v << from << to;
    return SqlDialect::dateText(u"fDate"_s) + u" between ? and ?"_s;
}

SummaryColumn summaryColumn(const QString &field, const QString &caption, int width, const QString &format = {},
                            SummaryColumn::Footer footer = SummaryColumn::NoFooter, int scale = 2)
{
    SummaryColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.format = format;
    c.footer = footer;
    c.scale = scale;
    return c;
}

// The note-based summaries: one group column, the notes' total amount and their number.
QString noteSummarySql(const QStringList &keys, const QStringList &names, const SQ::Filters &f, QVariantList *v)
{
    QStringList select, group;
    for (int i = 0; i < keys.size(); ++i) {
        select << groupKey(keys.at(i)) + u" as "_s + names.at(i);
        group << groupKey(keys.at(i));
    }
    // The values are bound in the order of their conditions, one statement each.
    QString sql = u"select "_s + select.join(u", "_s) + u", "_s + exactSum(u"famountmoney"_s, 2)
                  + u" as famountmoney, count(*) as sl from tsellout where "_s;
    sql += daysCondition(f.from.toString(u"yyyy-MM-dd"_s), f.to.toString(u"yyyy-MM-dd"_s), v);
    sql += u" and "_s + customerCondition(f.customer, v);
    sql += salesmanCondition(f.salesman, v);
    if (f.hideVoided)
        sql += u" and fCancelFlag=0"_s;
    return sql + u" group by "_s + group.join(u", "_s) + u" order by "_s + names.join(u", "_s);
}

// The goods summary. The lines are grouped by their keys as stored, and those groups once more
// by the keys trimmed: far fewer trims than one a line, and keys that differ only by trailing
// blanks or by null and empty still end in one row. The product filter is a test of the key,
// so it is made on the first groups.
QString goodsSummarySql(const SQ::Filters &f, QVariantList *v)
{
    const QString stored = u"fcode, FNAME, FSPEC, FCOLOR, FUNITS"_s;
    QString lines = u"select "_s + stored + u", "_s + SqlDialect::sumUnits(u"fQty"_s, 4) + u" as fqtyunits, "_s
                    + SqlDialect::sumUnits(u"fMoney"_s, 2) + u" as fmoneyunits from view_cpfh_mx where "_s;
    lines += daysCondition(f.from.toString(u"yyyy-MM-dd"_s), f.to.toString(u"yyyy-MM-dd"_s), v);
    lines += salesmanCondition(f.salesman, v);
    if (f.hideVoided)
        lines += u" and fCancelFlag=0"_s;
    lines += u" group by "_s + stored;
    QString named = SqlDialect::trimmed(u"FNAME"_s) + u" <> ''"_s;
    if (!f.product.trimmed().isEmpty()) {
        named += u" and "_s + SqlDialect::prefixLike(u"FNAME"_s);
        *v << SqlDialect::prefixValue(f.product);
    }
    const QString keys = groupKey(u"fcode"_s) + u", "_s + groupKey(u"FNAME"_s) + u", "_s + groupKey(u"FSPEC"_s)
                         + u", "_s + groupKey(u"FCOLOR"_s) + u", "_s + groupKey(u"FUNITS"_s);
    const QString grouped = u"select "_s + groupKey(u"fcode"_s) + u" as fcode, "_s + groupKey(u"FNAME"_s)
                            + u" as fname, "_s + groupKey(u"FSPEC"_s) + u" as fspec, "_s + groupKey(u"FCOLOR"_s)
                            + u" as fcolor, "_s + groupKey(u"FUNITS"_s)
                            + u" as funits, sum(fqtyunits)/10000.0 as fqty, sum(fmoneyunits)/100.0 as fmoney from ("_s
                            + lines + u") l where "_s + named + u" group by "_s + keys;
    // The average price of the row; none when the quantities sum to 0.
    return u"select fcode, fname, fspec, fcolor, funits, fqty, "
           "case when fqty <> 0 then round(fmoney / fqty, 4) end as funitprice, fmoney from ("_s
           + grouped + u") b"_s + (f.hideZero ? u" where fqty <> 0"_s : QString())
           + u" order by fname, fspec, fcolor, funits, fcode"_s;
}

// One pass over the year's lines: every key of the year is a row (voided lines and the filters
// do not narrow the keys), and each month sums only the lines that pass the filters, so a key
// whose lines all fail them keeps empty months (null, not 0).
//
// The lines first give their month, or none when the filters leave them out (computed once a
// line); they are summed month by month per key as stored, and those sums added once more per
// key trimmed, which merges keys that differ only by trailing blanks or by null and empty.
QString annualSql(SQ::Report report, const SQ::Filters &f, int year, QVariantList *v)
{
    QStringList stored; // the key columns as stored, in the order Fcode, Fname, fspec, fcolor, funits
    switch (report) {
    case SQ::AnnualGoods:
        stored = {u"fcode"_s, u"FNAME"_s, u"FSPEC"_s, u"FCOLOR"_s, u"FUNITS"_s};
        break;
    case SQ::AnnualCustomers:
        stored = {u"fkhbh"_s, u"fkhmc"_s};
        break;
    default:
        stored = {u"fseller"_s};
        break;
    }
    const bool quantities = report == SQ::AnnualGoods; // the others show the amounts alone
    QVariantList filterValues;
    QString counted = customerCondition(f.customer, &filterValues);
    counted += salesmanCondition(f.salesman, &filterValues);
    if (f.hideVoided)
        counted += u" and fCancelFlag=0"_s;
    const QString storedList = stored.join(u", "_s);
    QString lines = u"select "_s + storedList + u", case when "_s + counted + u" then "_s
                    + SqlDialect::month(u"fDate"_s) + u" end as fmonth, fMoney"_s + (quantities ? u", fQty"_s : QString())
                    + u" from view_cpfh_mx where "_s;
    *v << filterValues;
    lines += daysCondition(u"%1-01-01"_s.arg(year, 4, 10, QChar(u'0')), u"%1-12-31"_s.arg(year, 4, 10, QChar(u'0')), v)
             + SqlDialect::computedOnce();
    QStringList perMonth, months;
    for (int m = 1; m <= 12; ++m) {
        const QString inMonth = u"fmonth = %1"_s.arg(m);
        if (quantities) {
            perMonth << SqlDialect::sumUnits(u"fQty"_s, 4, inMonth) + u" as n%1"_s.arg(m);
            months << u"sum(n%1)/10000.0 as n%1"_s.arg(m);
        }
        perMonth << SqlDialect::sumUnits(u"fMoney"_s, 2, inMonth) + u" as m%1"_s.arg(m);
        months << u"sum(m%1)/100.0 as m%1"_s.arg(m);
    }
    const QString sums = u"select "_s + storedList + u", "_s + perMonth.join(u", "_s) + u" from ("_s + lines
                         + u") l group by "_s + storedList;
    const QStringList names = {u"Fcode"_s, u"Fname"_s, u"fspec"_s, u"fcolor"_s, u"funits"_s};
    QStringList keys, keyColumns;
    switch (report) {
    case SQ::AnnualGoods:
        for (const QString &c : stored)
            keys << groupKey(c);
        break;
    case SQ::AnnualCustomers:
        keys = {groupKey(u"fkhbh"_s), groupKey(u"fkhmc"_s), u"''"_s, u"''"_s, u"''"_s};
        break;
    default:
        keys = {u"''"_s, groupKey(u"fseller"_s), u"''"_s, u"''"_s, u"''"_s};
        break;
    }
    QStringList grouped;
    for (int i = 0; i < names.size(); ++i) {
        keyColumns << keys.at(i) + u" as "_s + names.at(i);
        if (keys.at(i) != u"''"_s)
            grouped << keys.at(i);
    }
    const QString order = report == SQ::AnnualSalesmen ? u"Fname"_s : names.join(u", "_s);
    return u"select "_s + keyColumns.join(u", "_s) + u", "_s + months.join(u", "_s) + u" from ("_s + sums
           + u") s group by "_s + grouped.join(u", "_s) + u" order by "_s + order;
}

} // namespace

QList<SummaryReportQuery::Report> SummaryReportQuery::all()
{
    QList<Report> list;
    for (const SummaryInfo &i : summaryInfos())
        list << i.report;
    return list;
}

bool SummaryReportQuery::validYear(const QString &text, int *year)
{
    static const QRegularExpression fourDigits(u"^[0-9]{4}$"_s);
    const QString t = text.trimmed();
    if (!fourDigits.match(t).hasMatch())
        return false;
    if (year)
        *year = t.toInt();
    return true;
}

QString SummaryReportQuery::yearMessage()
{
    return u"请输入正确的年份!"_s;
}

SummaryReportQuery::Query SummaryReportQuery::build(Report report, const Filters &f)
{
    Query q;
    QString &sql = q.sql;
    QVariantList &v = q.params;
    if (isAnnual(report)) {
        int year = 0;
        if (!validYear(f.year, &year)) {
            q.refusal = yearMessage();
            return q;
        }
        sql = annualSql(report, f, year, &v);
    } else {
        switch (report) {
        case Goods:
            sql = goodsSummarySql(f, &v);
            break;
        case Customers:
            sql = noteSummarySql({u"fkhbh"_s, u"fkhmc"_s}, {u"fkhbh"_s, u"fkhmc"_s}, f, &v);
            break;
        case Salesmen:
            sql = noteSummarySql({u"fseller"_s}, {u"fseller"_s}, f, &v);
            break;
        default:
            sql = noteSummarySql({u"fShch"_s}, {u"fshch"_s}, f, &v);
            break;
        }
    }
    q.aggregates = DeliveryReportQuery::aggregates(columns(report));
    return q;
}

QList<SummaryReportQuery::Column> SummaryReportQuery::columns(Report report)
{
    const Column money = summaryColumn(u"famountmoney"_s, u"金额"_s, 14, u"0.00"_s, Column::Sum, 2);
    const Column notes = summaryColumn(u"sl"_s, u"送货单笔数"_s, 10, u"0"_s, Column::Sum, 0);
    QList<Column> list;
    switch (report) {
    case Goods: {
        Column colour = summaryColumn(u"fcolor"_s, u"颜色"_s, 8);
        colour.visible = false;
        return {summaryColumn(u"fcode"_s, u"编码"_s, 12),
                summaryColumn(u"fname"_s, u"名称"_s, 20),
                summaryColumn(u"fspec"_s, u"规格"_s, 12),
                colour,
                summaryColumn(u"funits"_s, u"单位"_s, 6),
                summaryColumn(u"fqty"_s, u"数量"_s, 12, u"0.00"_s, Column::Sum, 4),
                summaryColumn(u"funitprice"_s, u"单价"_s, 10, u"0.0000"_s),
                summaryColumn(u"fmoney"_s, u"金额"_s, 14, u"0.00"_s, Column::Sum, 2)};
    }
    case Customers:
        return {summaryColumn(u"fkhbh"_s, u"客户编号"_s, 12), summaryColumn(u"fkhmc"_s, u"客户名称"_s, 24), money, notes};
    case Salesmen:
        return {summaryColumn(u"fseller"_s, u"业务员"_s, 14), money, notes};
    case Vehicles:
        return {summaryColumn(u"fshch"_s, u"送号车号"_s, 14), money, notes};
    case AnnualGoods:
        list = {summaryColumn(u"Fcode"_s, u"货品编号"_s, 12, {}, Column::Count),
                summaryColumn(u"Fname"_s, u"货品名称"_s, 18),
                summaryColumn(u"fspec"_s, u"规格"_s, 10),
                summaryColumn(u"fcolor"_s, u"颜色"_s, 6),
                summaryColumn(u"funits"_s, u"单位"_s, 5)};
        for (int m = 1; m <= 12; ++m) {
            for (const auto &[kind, caption, scale] : {std::tuple{u'n', u"数量"_s, 4}, std::tuple{u'm', u"金额"_s, 2}}) {
                Column c = summaryColumn(QString(kind) + QString::number(m), caption, 10, u"0.00"_s, Column::Sum, scale);
                c.band = u"%1月份"_s.arg(m);
                list << c;
            }
        }
        return list;
    case AnnualCustomers:
    case AnnualSalesmen: {
        if (report == AnnualCustomers) {
            list = {summaryColumn(u"Fcode"_s, u"客户编码"_s, 12, {}, Column::Count),
                    summaryColumn(u"Fname"_s, u"客户名称"_s, 22)};
        } else {
            Column code = summaryColumn(u"Fcode"_s, u"编码"_s, 8);
            code.visible = false;
            list = {code, summaryColumn(u"Fname"_s, u"业务员"_s, 14)};
        }
        for (int m = 1; m <= 12; ++m)
            list << summaryColumn(u"m%1"_s.arg(m), u"%1月份"_s.arg(m), 11, u"0.00"_s, Column::Sum, 2);
        return list;
    }
    }
    return list;
}

QString SummaryReportQuery::title(Report report)
{
    return summaryInfo(report).title;
}

QString SummaryReportQuery::templateFile(Report report)
{
    return summaryInfo(report).templateFile;
}

QString SummaryReportQuery::commandName(Report report)
{
    return summaryInfo(report).command;
}

QString SummaryReportQuery::amountField(Report report)
{
    switch (report) {
    case Goods:
        return u"fmoney"_s;
    case Customers:
    case Salesmen:
    case Vehicles:
        return u"famountmoney"_s;
    default:
        return {};
    }
}

QStringList SummaryReportQuery::labelFields(Report report)
{
    switch (report) {
    case Goods:
        return {u"fname"_s, u"fspec"_s};
    case Customers:
        return {u"fkhmc"_s};
    case Salesmen:
        return {u"fseller"_s};
    case Vehicles:
        return {u"fshch"_s};
    case AnnualGoods:
        return {u"Fname"_s, u"fspec"_s};
    default:
        return {u"Fname"_s};
    }
}

QString SummaryReportQuery::chartLabel(const QStringList &texts)
{
    QStringList parts;
    for (const QString &t : texts) {
        if (!t.trimmed().isEmpty())
            parts << t.trimmed();
    }
    return parts.join(u' ');
}

QHash<QString, QVariant> SummaryReportQuery::printVariables(Report report, const Filters &filters)
{
    if (isAnnual(report))
        return {{u"Year"_s, filters.year.trimmed()}};
    return {{u"DateFrom"_s, filters.from.toString(u"yyyy-MM-dd"_s)}, {u"DateTo"_s, filters.to.toString(u"yyyy-MM-dd"_s)}};
}

QStringList SummaryReportQuery::monthFields(QChar kind)
{
    QStringList list;
    for (int m = 1; m <= 12; ++m)
        list << QString(kind) + QString::number(m);
    return list;
}

} // namespace shd
