#pragma once

#include "data/dataset.h"
#include "data/resultset.h"

#include <QString>
#include <QVariantList>

namespace shd {

/// The statements of the customer and region windows and of the two customer search windows.
/// Every typed value is bound: a quote is part of the value; a "%" keeps its meaning as a
/// wildcard where the statement matches with like.
class CustomerQuery
{
public:
    struct Statement
    {
        QString sql;
        QVariantList params;
        void applyTo(Dataset &ds) const;
        void applyTo(ResultSet &rs) const;
    };

    static QString baseSql();        ///< the customer window's unfiltered list
    static QString recordSql();      ///< one customer by its fID (one '?'): the record edited
    static QString areaTreeSql();    ///< the region tree on the left, by code
    static QString areaPickerSql();  ///< the region picker: fName shown as code + "_" + name

    /// The customers of a region and of every region whose code begins with its code.
    static Statement customerList(const QString &areaCode);
    /// "检索" of the customer window: region code as a prefix, code and name "contained in";
    /// every condition is present, so a customer with a null region code, code or name is not
    /// listed.
    static Statement lookupFilter(const QString &areaCode, const QString &code, const QString &name);
    /// "客户检索": the same three conditions over vCustomer (fid, fCode, fAreaCode, fName),
    /// no ordering. All boxes blank lists every customer whose region code, code and name are
    /// all filled in.
    static Statement search(const QString &areaCode, const QString &code, const QString &name);

    /// "确定" of the customer search: with an open result holding a row, its fid goes into the
    /// session's selected id; answers whether it did.
    static bool takeSelection(const ResultSet &result, int row);
    static void resetSelection();
};

} // namespace shd
