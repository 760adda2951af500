/*
 * Reads and writes each customer's product prices in tproduct_customprice through statements the
 * connection keeps. lookup and store share the product condition kMatchItem, and bindPriceItem
 * binds its four values in the same order as its placeholders. store looks for a row by customer
 * name, product code and item, then changes its price through setPrice or inserts a new row. Every
 * failure goes through priceBookFailed, which copies the query's error into *error when one is
 * given. The quote window's statements are returned as text, with their values handed back
 * separately.
 */
#include "customerpricebook.h"

#include "data/decimal.h"
#include "data/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// The product columns as the statements compare them: right-trimmed, null read as "0".
const QString kMatchItem = u" and rtrim(coalesce(fname,'0'))=? and rtrim(coalesce(fspec,'0'))=? "
                           "and rtrim(coalesce(fcolor,'0'))=? and rtrim(coalesce(funits,'0'))=?"_s;

// The order must match kMatchItem's placeholders: name, spec, colour, unit. Each value is trimmed
// to compare with the right-trimmed columns.
void bindPriceItem(QSqlQuery &q, const CustomerPriceBook::Item &item)
{
    q.addBindValue(item.name.trimmed());
    q.addBindValue(item.spec.trimmed());
    q.addBindValue(item.colour.trimmed());
    q.addBindValue(item.unit.trimmed());
}

// Always answers false, so a bool method can end with `return priceBookFailed(...)`.
bool priceBookFailed(const QSqlQuery &q, DbError *error)
{
    if (error)
        *error = DbError::fromSql(q.lastError());
    return false;
}
} // namespace

CustomerPriceBook::CustomerPriceBook(Database &db)
    : m_db(db)
{
}

CachedStatement CustomerPriceBook::statement(const QString &sql, DbError *error) const
{
    CachedStatement st = m_db.statement(sql);
    if (!st)
        priceBookFailed(*st, error);
    return st;
}

QVariant CustomerPriceBook::lookup(const QString &customerName, const Item &item, DbError *error) const
{
    CachedStatement q = statement(u"select funitprice from tproduct_customprice where rtrim(fkhname)=?"_s + kMatchItem
                                 + u" order by id limit 1"_s,
                             error);
    if (!q)
        return {};
    // The customer name fills rtrim(fkhname)=?, and the four item values follow it; the product
    // code is never bound here.
    q->addBindValue(customerName.trimmed());
    bindPriceItem(*q, item);
    if (!q->exec()) {
        priceBookFailed(*q, error);
        return {};
    }
    // No matching row gives a null value, just as a failure does, so only *error tells them apart.
    // finish() frees the result so the kept statement can run again.
    const QVariant price = q->next() ? q->value(0) : QVariant();
    q->finish();
    return price;
}

bool CustomerPriceBook::store(const QString &customerName, const QString &customerCode, const Item &item,
                              double price, DbError *error)
{
    // For example, 12.345678 is stored as 12.3457.
    const double rounded = dec::round(price, 4); // prices keep four places
    CachedStatement find = statement(u"select id from tproduct_customprice where rtrim(fkhname)=? and rtrim(coalesce(fcode,'0'))=?"_s
                                    + kMatchItem + u" order by id limit 1"_s,
                                error);
    if (!find)
        return false;
    find->addBindValue(customerName.trimmed());
    find->addBindValue(item.code.trimmed());
    bindPriceItem(*find, item);
    if (!find->exec())
        return priceBookFailed(*find, error);
    // A matching row keeps its id and only its price changes; the insert below runs only when no
    // row matched.
    if (find->next()) {
        const qint64 id = find->value(0).toLongLong();
        find->finish();
        return setPrice(id, rounded, error);
    }
    find->finish();
    // The new row also stores the customer code, which the search above did not compare.
    CachedStatement add = statement(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, "
                               "funitprice) values (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                               error);
    if (!add)
        return false;
    add->addBindValue(customerName.trimmed());
    add->addBindValue(customerCode.trimmed());
    add->addBindValue(item.code.trimmed());
    bindPriceItem(*add, item);
    add->addBindValue(rounded);
    if (!add->exec())
        return priceBookFailed(*add, error);
    return true;
}

bool CustomerPriceBook::setPrice(qint64 id, const QVariant &price, DbError *error)
{
    CachedStatement q = statement(u"update tproduct_customprice set funitprice=? where id=?"_s, error);
    if (!q)
        return false;
    // A null price stays null; any other price is rounded to four places, as store does.
    q->addBindValue(price.isNull() ? QVariant() : QVariant(dec::round(price.toDouble(), 4)));
    q->addBindValue(id);
    if (!q->exec())
        return priceBookFailed(*q, error);
    // No affected row means the quote was deleted elsewhere; the error then carries no native
    // code.
    if (q->numRowsAffected() != 1) {
        if (error)
            *error = DbError{u"报价已不存在(id %1)"_s.arg(id), QString()};
        return false;
    }
    return true;
}

QString CustomerPriceBook::quotes()
{
    return u"select id, fkhname, fkhcode, fcode, fname, fspec, fcolor, funits, funitprice "
           "from tproduct_customprice order by fkhname"_s;
}

QString CustomerPriceBook::search(const Search &s, QVariantList *values)
{
    // An empty box becomes "%%", which matches any non-null value. The values follow the column
    // order of the loop below.
    const auto wrapped = [](const QString &text) { return u"%"_s + text.trimmed() + u"%"_s; };
    *values = {wrapped(s.name), wrapped(s.spec), wrapped(s.colour), wrapped(s.customerName), wrapped(s.code)};
    QStringList matches;
    for (const QString &c : {u"fname"_s, u"fspec"_s, u"fcolor"_s, u"fkhname"_s, u"fcode"_s})
        matches << SqlDialect::like(SqlDialect::trimmed(c));
    return u"select id, fkhname, fkhcode, fcode, fname, fspec, fcolor, funits, funitprice "
           "from tproduct_customprice where "_s
           + matches.join(u" and "_s) + u" order by fkhname, fname, fspec, fcolor"_s;
}

QString CustomerPriceBook::customers()
{
    return u"select fcode, fname from tcustomer order by fname"_s;
}

} // namespace shd
