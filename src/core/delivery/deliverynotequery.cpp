#include "deliverynotequery.h"

#include "data/sqldialect.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shd {

QString DeliveryNoteQuery::recentNotes()
{
    return u"select * from tsellout where "_s + SqlDialect::dateText(u"fDate"_s) + u">=? order by fDate, fID"_s;
}

DeliveryNoteQuery::Statement DeliveryNoteQuery::editorList(const NoteOptions &o, const QDate &today, const QDate &from)
{
    // The recent days the options name, reaching back to `from` when a note dated earlier must be
    // in the list; the states and months the options leave out.
    QDate start = today.addDays(-std::max(o.recentDays, 0));
    if (o.currentMonthOnly)
        start = QDate(today.year(), today.month(), 1);
    if (from.isValid() && from < start)
        start = from;
    Statement st;
    st.sql = u"select * from tsellout where "_s + SqlDialect::dateText(u"fDate"_s) + u">=?"_s;
    st.params << start.toString(u"yyyy-MM-dd"_s);
    if (o.currentMonthOnly && !(from.isValid() && from < QDate(today.year(), today.month(), 1))) {
        st.sql += u" and "_s + SqlDialect::dateText(u"fDate"_s) + u"<=?"_s;
        st.params << QDate(today.year(), today.month(), today.daysInMonth()).toString(u"yyyy-MM-dd"_s);
    }
    if (o.hidePosted)
        st.sql += u" and coalesce(fSubmitFlag,0)=0"_s;
    if (o.hideSigned)
        st.sql += u" and coalesce(rtrim(Fstate),'')<>'已签回'"_s;
    if (o.hidePrinted)
        st.sql += u" and coalesce(rtrim(Fstate),'')<>'已打印'"_s;
    st.sql += u" order by fDate, fID"_s;
    return st;
}

QString DeliveryNoteQuery::noteById()
{
    return u"select * from tsellout where fID=?"_s;
}

QString DeliveryNoteQuery::noteByNumber()
{
    return u"select * from tsellout where rtrim(fNO)=?"_s;
}

QString DeliveryNoteQuery::lines()
{
    return u"select * from tselloutsub where fID=:fID order by id"_s;
}

QString DeliveryNoteQuery::customers()
{
    return u"select fID,fCode,fName,faddress,ftel,fRelation,ffullname from tCustomer\norder by fname"_s;
}

QString DeliveryNoteQuery::salesmen()
{
    return u"select fcode,fname from tseller order by fcode"_s;
}

QString DeliveryNoteQuery::referenceList()
{
    return u"select * from trefcode where domain_no=? order by tag"_s;
}

QString DeliveryNoteQuery::colours()
{
    return u"select * from trefcode where domain_no='颜色' order by low_value"_s;
}

QString DeliveryNoteQuery::products()
{
    // By name, and a number that ends a name in its natural place (配件2 before 配件11): the name
    // without its trailing digits, then its length, then the name.
    return u"select fID,fCode,fName,fSpec,fcolor,fUnitsName,fpreprice,"
           "rtrim(fName,'0123456789') as shd_namestem,length(fName) as shd_namelength "
           "from tproduct where fstatus<>0 order by shd_namestem,shd_namelength,fName"_s;
}

QString DeliveryNoteQuery::specs()
{
    return u"select * from view_cpgg where fspec is not null and fspec<>'' order by fspec"_s;
}

QString DeliveryNoteQuery::units()
{
    return u"select * from view_units where funits is not null and funits<>'' order by funits"_s;
}

QString DeliveryNoteQuery::depots()
{
    return u"select fId,fCode,fName from tStorage order by fCode"_s;
}

QString DeliveryNoteQuery::printOptions()
{
    return u"select fsjxs from tCompanyInfo order by id limit 1"_s;
}

QString DeliveryNoteQuery::search(const Search &s, QVariantList *values)
{
    QString sql = u"select * from tsellout where "_s + SqlDialect::prefixLike(u"fNO"_s);
    values->append(SqlDialect::prefixValue(s.number));
    // A note without a hand-written number reads as empty text, so only an empty box lists it.
    sql += u" and "_s + SqlDialect::like(u"coalesce(rtrim(fHandWorkNO),'')"_s);
    values->append(SqlDialect::prefixValue(s.handNumber));
    if (!s.customerCode.trimmed().isEmpty()) {
        // The customer code each note stores, trimmed and regardless of ASCII letter case
        // (fCustomerID is written only by an order import, so it cannot find notes).
        sql += u" and upper(trim(fkhbh))=?"_s;
        QString code = s.customerCode.trimmed();
        for (QChar &c : code) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        }
        values->append(code);
    }
    if (!s.depotId.isNull()) {
        sql += u" and fOutDepot=?"_s;
        values->append(s.depotId);
    }
    if (s.dateFrom.isValid()) {
        sql += u" and "_s + SqlDialect::dateText(u"fDate"_s) + u" between ? and ?"_s;
        values->append(s.dateFrom.toString(u"yyyy-MM-dd"_s));
        values->append((s.dateTo.isValid() ? s.dateTo : s.dateFrom).toString(u"yyyy-MM-dd"_s));
    }
    if (s.submitFrom.isValid()) {
        sql += u" and "_s + SqlDialect::dateText(u"fSubmitDate"_s) + u" between ? and ?"_s;
        values->append(s.submitFrom.toString(u"yyyy-MM-dd"_s));
        values->append((s.submitTo.isValid() ? s.submitTo : s.submitFrom).toString(u"yyyy-MM-dd"_s));
    }
    if (!s.maker.trimmed().isEmpty()) {
        sql += u" and rtrim(fMaker)=?"_s;
        values->append(s.maker.trimmed());
    }
    if (!s.submitUser.trimmed().isEmpty()) {
        sql += u" and rtrim(fSubmitUser)=?"_s;
        values->append(s.submitUser.trimmed());
    }
    return sql + u" order by fDate, fID"_s;
}

} // namespace shd
