#pragma once

#include "data/database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <memory>

namespace shd {

/// The price each customer last paid for each product (table tproduct_customprice): the
/// delivery-note editor reads it when a quantity is entered and writes it after every save;
/// the quote window lists and corrects it.
///
/// A product is told apart by its name, spec, colour and unit (and, when storing, its code),
/// all compared right-trimmed. A null in the table reads as the text "0", so a row with a null
/// spec is not found for a line with an empty spec.
class CustomerPriceBook
{
public:
    struct Item
    {
        QString code, name, spec, colour, unit;
    };

    explicit CustomerPriceBook(Database &db);

    /// The price of the first matching row in id order, or null when none matches (or the read
    /// failed: *error then says why). The product code plays no part.
    QVariant lookup(const QString &customerName, const Item &item, DbError *error = nullptr) const;

    /// Sets the price of the first row matching customer name and item (code included), or adds
    /// a row when none does. Call it inside the caller's write transaction, so that reading and
    /// writing are one step that no other workstation can come between.
    bool store(const QString &customerName, const QString &customerCode, const Item &item, double price,
               DbError *error);

    /// Writes a corrected price to the quote with this id; a quote that is no longer there fails.
    bool setPrice(qint64 id, const QVariant &price, DbError *error);

    // --- the quote window's statements ---------------------------------------------------------
    /// Every quote, ordered by customer name.
    static QString quotes();
    /// The conditions of a search: every box takes part as "%text%" (so a quote with a null in one
    /// of the five columns is not found); values in *values.
    struct Search
    {
        QString customerName, code, name, spec, colour;
    };
    static QString search(const Search &s, QVariantList *values);
    /// The customer list of the quote window's customer box.
    static QString customers();

private:
    /// The statement `sql` from the connection's kept statements (a save stores the price of
    /// every line, an import of every note); not prepared (and *error set) when it cannot be.
    CachedStatement statement(const QString &sql, DbError *error) const;

    Database &m_db;
};

} // namespace shd
