/*
 * Keeps the process-wide engine choice and turns it into SQL fragments and catalogue reads.
 * g_engine is a plain global, so setEngine affects every later caller, including tableName and
 * columns, which branch on it rather than on the connection. Fragments are text with %1 filled by
 * the given column expression and ? left to bind.
 */
#include "sqldialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
SqlDialect::Engine g_engine = SqlDialect::SQLite;
}

SqlDialect::Engine SqlDialect::engine() { return g_engine; }
void SqlDialect::setEngine(Engine e) { g_engine = e; }

QString SqlDialect::tableName(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    // Both branches match case-insensitively and return the catalogue's own spelling; the server
    // query keeps to base tables, so a view gives an empty result, as does a failed query.
    if (g_engine == PostgreSQL)
        q.prepare(u"select table_name from information_schema.tables where table_schema=current_schema() "
                  "and table_type='BASE TABLE' and lower(table_name)=lower(?)"_s);
    else
        q.prepare(u"select name from sqlite_master where type='table' and lower(name)=lower(?)"_s);
    q.addBindValue(name);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return {};
}

QList<SqlDialect::Column> SqlDialect::columns(const QSqlDatabase &db, const QString &table)
{
    QList<Column> out;
    QSqlQuery q(db);
    if (g_engine == PostgreSQL) {
        q.prepare(u"select c.column_name, c.data_type, c.character_maximum_length, c.numeric_precision, "
                  "c.numeric_scale, coalesce(c.column_default, ''), c.is_identity, "
                  "exists (select 1 from information_schema.table_constraints t "
                  "join information_schema.key_column_usage k on k.constraint_name=t.constraint_name "
                  "and k.table_schema=t.table_schema and k.table_name=t.table_name "
                  "where t.constraint_type='PRIMARY KEY' and t.table_schema=c.table_schema "
                  "and t.table_name=c.table_name and k.column_name=c.column_name) "
                  "from information_schema.columns c where c.table_schema=current_schema() and c.table_name=? "
                  "order by c.ordinal_position"_s);
        q.addBindValue(table);
        if (!q.exec())
            return out;
        while (q.next()) {
            Column c;
            c.name = q.value(0).toString();
            const QString type = q.value(1).toString().toLower();
            // Server types are put back in the embedded spelling: character varying of length 50
            // becomes VARCHAR(50), numeric with precision 10 and scale 2 becomes DECIMAL(10,2),
            // and any other type is its name upper-cased.
            if (type == u"character varying"_s || type == u"character"_s)
                c.declaredType = u"VARCHAR(%1)"_s.arg(q.value(2).toInt());
            else if (type == u"numeric"_s)
                c.declaredType = u"DECIMAL(%1,%2)"_s.arg(q.value(3).toInt()).arg(q.value(4).toInt());
            else if (type == u"integer"_s || type == u"bigint"_s || type == u"smallint"_s)
                c.declaredType = u"INTEGER"_s;
            else if (type.startsWith(u"timestamp"_s) || type == u"date"_s)
                c.declaredType = u"DATETIME"_s;
            else if (type == u"bytea"_s)
                c.declaredType = u"BLOB"_s;
            else if (type == u"double precision"_s || type == u"real"_s)
                c.declaredType = u"DOUBLE"_s;
            else
                c.declaredType = type.toUpper();
            // Value 7 is the exists subquery, true when the column is in the primary key; a key
            // counts as auto-numbered when its default calls nextval or it is an identity column.
            c.isKey = q.value(7).toBool();
            c.isAutoIncrement = c.isKey
                                && (q.value(5).toString().startsWith(u"nextval("_s) || q.value(6).toString() == u"YES"_s);
            out.append(c);
        }
        return out;
    }
    QString quoted = table;
    quoted.replace(u'"', u"\"\""_s);
    if (!q.exec(u"pragma table_info(\"%1\")"_s.arg(quoted)))
        return out;
    // table_info's sixth field is the column's place in the primary key, 0 when outside it; with a
    // key of two INTEGER columns keyColumns ends at 2, so neither is auto-numbered.
    int keyColumns = 0;
    while (q.next()) {
        Column c;
        c.name = q.value(1).toString();
        c.declaredType = q.value(2).toString().toUpper();
        c.isKey = q.value(5).toInt() > 0;
        keyColumns += c.isKey ? 1 : 0;
        out.append(c);
    }
    // A single INTEGER PRIMARY KEY is the row id: the engine numbers new rows.
    for (Column &c : out)
        c.isAutoIncrement = c.isKey && keyColumns == 1 && c.declaredType == u"INTEGER"_s;
    return out;
}

bool SqlDialect::hasReturning(const QSqlDatabase &db)
{
    if (g_engine == PostgreSQL)
        return true;
    // One SQLite library serves the process: ask it once (RETURNING came with 3.35).
    static const bool has = [&db] {
        QSqlQuery q(db);
        if (!q.exec(u"select sqlite_version()"_s) || !q.next())
            return false;
        const QStringList parts = q.value(0).toString().split(u'.');
        // Major 3 with minor 34 yields false; major 3 with minor 35 or more, or any major above 3,
        // yields true.
        return parts.value(0).toInt() > 3 || (parts.value(0).toInt() == 3 && parts.value(1).toInt() >= 35);
    }();
    return has;
}

QStringList SqlDialect::parameterNames(const QString &sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes everything is skipped until the same quote character comes back.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u':')
            continue;
        if (i + 1 < sql.size() && sql.at(i + 1) == u':') {
            ++i; // a cast: "::type"
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
            ++end;
        // A run starting with a digit is no name: for "a::int, :id, ':x', :id, :1" the result is
        // just id, as the cast, quoted text, repeat and :1 are passed over.
        if (end > i + 1 && !sql.at(i + 1).isDigit()) {
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name))
                names.append(name);
        }
        i = end - 1;
    }
    return names;
}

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
    // Takes the first ten characters of the stored ISO text; year and month below read characters
    // 1–4 and 6–7 the same way.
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

QString SqlDialect::sameAs(const QString &column)
{
    if (g_engine == PostgreSQL)
        return u"%1 is not distinct from ?"_s.arg(column);
    // SQLite's is operator treats two nulls as equal, as is not distinct from does on the server.
    return u"%1 is ?"_s.arg(column);
}

QString SqlDialect::sumUnits(const QString &column, int scale)
{
    // Scale 2 gives the factor 100, and any scale of 0 or below gives 1.
    const QString factor = u"1"_s + QString(qMax(scale, 0), u'0');
    if (g_engine == PostgreSQL)
        return u"sum(round(%1*%2))::bigint"_s.arg(column, factor);
    // Every amount is stored rounded to its places, so x*100 is within a hair of a whole
    // number of cents; rounded and added as integers the total is exact however many rows.
    return u"sum(cast(round(%1*%2) as integer))"_s.arg(column, factor);
}

QString SqlDialect::prefixLike(const QString &column)
{
    return u"%1 like ?"_s.arg(trimmed(column));
}

QString SqlDialect::prefixValue(const QString &input)
{
    // Input "  ab " binds as "ab%"; containsValue would bind "%ab%".
    return input.trimmed() + u'%';
}

QString SqlDialect::containsValue(const QString &input)
{
    return u'%' + input.trimmed() + u'%';
}

} // namespace shd
