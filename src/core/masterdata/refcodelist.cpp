/*
 * Names the three trefcode lists and prepares each list's statement, its bound domain and the
 * domain given to new rows. It also keeps a one-time marker in the session that the delivery-note
 * editor sets and a list window consumes.
 */
#include "refcodelist.h"

#include "data/session.h"

using namespace Qt::StringLiterals;

namespace shd {

QString RefCodeList::logistics() { return u"快递物流"_s; }
QString RefCodeList::paymentModes() { return u"付款方式"_s; }
QString RefCodeList::vehicles() { return u"送货车号"_s; }

QString RefCodeList::listSql()
{
    return u"Select * from trefcode where domain_no=? order by tag"_s;
}

void RefCodeList::applyTo(Dataset &ds, const QString &domainNo)
{
    ds.setSql(listSql());
    // The domain is the only parameter, matching the single placeholder in listSql.
    ds.setParams({domainNo});
}

void RefCodeList::setNewRowDomain(Dataset &ds, const QString &domainNo)
{
    ds.setDefaults({{u"domain_no"_s, domainNo}});
}

QString RefCodeList::deleteQuestion(const QString &entry)
{
    return u"您确认要删除[ "_s + entry + u" ]基本信息吗？"_s;
}

QString RefCodeList::callerMarker()
{
    return u"FH"_s;
}

bool RefCodeList::takeCallerMarker()
{
    QString &tag = Session::instance().callerTag;
    // Clearing the marker makes it fire once, so a later window opened some other way does not
    // refresh the editor.
    if (tag != callerMarker())
        return false;
    tag.clear();
    return true;
}

} // namespace shd
