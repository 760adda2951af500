#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace shd {

/// The unique indexes that keep a delivery note's number (tsellout.fNO, trailing blanks
/// ignored, empty numbers left out) and its internal id (tsellout.fID) from being stored twice.
/// Numbers are on paper already, so a database that holds duplicates is never renumbered: the
/// index of a key that has duplicates is left out (the database still opens) until they are
/// resolved, and the duplicates are named.
class UniqueNoteKeys
{
public:
    /// Makes each index that is missing and whose key has no duplicates, inside the caller's
    /// transaction. *duplicates gets one line per duplicated number or id (empty when none).
    /// False and *error only when the database could not be read or written.
    static bool ensure(const QSqlDatabase &db, QStringList *duplicates, QString *error);
    /// Whether both indexes are there.
    static bool present(const QSqlDatabase &db);
    /// One line per number or id stored on more than one note ("单号 X 重复 2 次").
    static QStringList duplicates(const QSqlDatabase &db, QString *error = nullptr);
};

} // namespace shd
