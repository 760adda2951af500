/*
 * Reads the company's decimal places for quantities, prices and amounts from the first
 * tCompanyInfo row, and builds Qt number format strings from a shown count and a column scale.
 */
#include "noteplaces.h"

#include "data/database.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

NotePlaces NotePlaces::read(Database &db)
{
    NotePlaces p;
    QSqlQuery q(db.connection());
    if (!q.exec(u"select fsldot, fdjdot, fjedot from tCompanyInfo order by id limit 1"_s) || !q.next())
        return p;
    const auto place = [&q](int column, int fallback) {
        bool ok = false;
        const int v = q.value(column).toString().trimmed().toInt(&ok);
        return ok ? qBound(0, v, 6) : fallback;
    };
    p.qty = place(0, p.qty);
    p.price = place(1, p.price);
    p.amount = place(2, p.amount);
    return p;
}

QString NotePlaces::format(int shown, int scale)
{
    shown = qMax(0, shown);
    const int most = qMax(shown, scale);
    if (most == 0)
        return u"0"_s;
    // For example, shown 2 and scale 4 give "0.00##"; shown 5 and scale 4 give "0.00000".
    return u"0."_s + QString(shown, u'0') + QString(most - shown, u'#');
}

} // namespace shd
