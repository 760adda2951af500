#pragma once

#include "data/dataset.h"

#include <QString>

namespace shd {

/// The statements of the salesman windows (tseller: code, name, notes; codes are not unique).
class SellerQuery
{
public:
    /// Qdepartment's own statement: every salesman, by name.
    static QString listSql();
    /// "查询": code and name each "contained in" (trimmed box between "%"), by code. A salesman
    /// with a null code or name is never found; a quote is plain text, a "%" a wildcard.
    static void applySearch(Dataset &ds, const QString &code, const QString &name);
    /// Whether a salesman has this name (the trimmed name against the right-trimmed stored one).
    /// False with *error set when the database cannot tell.
    static bool hasName(Database &db, const QString &name, DbError *error = nullptr);
    /// "您确认要删除[ " + name + " ]区域信息吗？"
    static QString deleteQuestion(const QString &name);
    /// Add mode of "业务员设置": appends a row with the trimmed values and posts it. False when
    /// the post failed or was refused (the row is then cancelled, the boxes keep their text).
    static bool addSeller(Dataset &ds, const QString &code, const QString &name, const QString &notes,
                          DbError *error = nullptr);
};

} // namespace shd
