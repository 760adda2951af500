#pragma once

#include "data/dataset.h"
#include "data/resultset.h"

#include <QString>
#include <QVariantList>

namespace shd {

/// The statements of the product window and of the two product search windows. Every value
/// typed by the user is bound, never put into the text: a quote is part of the value, a "%"
/// keeps its meaning as a wildcard where the statement matches with like.
class ProductQuery
{
public:
    /// A statement and its bound values, ready for a Dataset.
    struct Statement
    {
        QString sql;
        QVariantList params;
        /// Dataset::setSql + setParams; the caller opens or re-runs it.
        void applyTo(Dataset &ds) const;
        /// ResultSet::setSql with the values; the caller opens it.
        void applyTo(ResultSet &rs) const;
    };

    /// The product window's list: the products of the type and of every type whose code
    /// begins with its code (an empty code lists every product that has a type code).
    static Statement productList(const QString &typeCode);

    /// "检索" (the product window's filter): type code prefix, code and name, each only when
    /// its box is not blank after trimming; a code or name with "%" is matched with like,
    /// otherwise exactly. All boxes blank: every product.
    static Statement lookupFilter(const QString &typeCode, const QString &code, const QString &name);

    /// The boxes of "产品检索". The product code box takes no part in the search.
    struct SearchCriteria
    {
        QString typeCode;   ///< the chosen type's code, empty when the type box is blank
        QString name;
        QString spec;
        QString color;
        QString barcode;
    };
    /// "产品检索" (the product search window): every condition is always present; the type
    /// code is a prefix, the other boxes are "contained in". Empty boxes match every value, but
    /// a product without a name or without a type code is never found. Ordered by code, name.
    static Statement search(const SearchCriteria &c);

    /// Fixed statements of the product window's lists.
    static QString baseSql();           ///< the product window's unfiltered list
    static QString recordSql();         ///< one product by its fID (one '?'): the record edited
    static QString typeTreeSql();       ///< QTypeTree: fID, fParentID, fCode, fName by code
    static QString typePickerSql();     ///< QProductType: fName shown as code + "_" + name
    static QString unitsSql();          ///< adoqUnits
    static QString partsSql();          ///< the BOM part list's columns, every product
    /// QProducts: the BOM part picker, every product by code (read page by page).
    static QString partPickerSql();
    /// The part-list columns of just these products (the parts a bill of materials shows).
    static Statement partsById(const QList<qint64> &ids);
    static QString bomLinesSql();       ///< QBOM: one named parameter, :fID (the product's fID)

    /// "确定" of the product search window: with an open result holding at least one row, puts
    /// the current row into the session (selected id, its text, name + " " + spec) and answers
    /// true; otherwise changes nothing and answers false.
    static bool takeSelection(const Dataset &result);
    /// The same for a row of a result list (-1: none chosen).
    static bool takeSelection(const ResultSet &result, int row);
    /// On showing the search window: no product chosen yet.
    static void resetSelection();
};

} // namespace shd
