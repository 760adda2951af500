#include "sqldialect.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {
SqlDialect::Engine g_engine = SqlDialect::SQLite;
}

SqlDialect::Engine SqlDialect::engine() { return g_engine; }
void SqlDialect::setEngine(Engine e) { g_engine = e; }

QString SqlDialect::trimmed(const QString &column)
{
    return u"rtrim(%1)"_s.arg(column);
}

QString SqlDialect::nullAsZero(const QString &column)
{
    if (g_engine == PostgreSQL)
        return u"coalesce(%1,0)"_s.arg(column);
    return u"iif(%1 is null,0,%1)"_s.arg(column);
}

QString SqlDialect::dateText(const QString &column)
{
    if (g_engine == PostgreSQL)
        return u"to_char(%1,'YYYY-MM-DD')"_s.arg(column);
    return u"substr(%1,1,10)"_s.arg(column);
}

QString SqlDialect::year(const QString &column)
{
    if (g_engine == PostgreSQL)
        return u"extract(year from %1)::int"_s.arg(column);
    return u"cast(substr(%1,1,4) as integer)"_s.arg(column);
}

QString SqlDialect::month(const QString &column)
{
    if (g_engine == PostgreSQL)
        return u"extract(month from %1)::int"_s.arg(column);
    return u"cast(substr(%1,6,2) as integer)"_s.arg(column);
}

QString SqlDialect::sumMoney(const QString &column, int scale)
{
    return u"round(sum(%1),%2)"_s.arg(column).arg(scale);
}

QString SqlDialect::sumUnits(const QString &column, int scale)
{
    const QString factor = u"1"_s + QString(qMax(scale, 0), u'0');
    if (g_engine == PostgreSQL)
        return u"sum(round(%1*%2))::bigint"_s.arg(column, factor);
    // round(x, scale) first: the engine rounds on the decimal form (2.675 is 2.68), as the
    // program's own rounding does.
    return u"sum(cast(round(round(%1,%2)*%3) as integer))"_s.arg(column).arg(scale).arg(factor);
}

QString SqlDialect::prefixLike(const QString &column)
{
    return u"%1 like ?"_s.arg(trimmed(column));
}

QString SqlDialect::prefixValue(const QString &input)
{
    return input.trimmed() + u'%';
}

} // namespace shd
