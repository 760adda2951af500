#pragma once

#include "data/progress.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace shd {

/// Moves a home's database between its embedded file and a database server: every table of
/// ours, row for row with its keys, into a target that holds none of them yet, in one
/// transaction on the target. Before that transaction is committed the row count of every table
/// and a sum of every column (exact for amounts) must agree on both sides. The source is only
/// read.
class DatabaseMigration
{
public:
    struct TableCount
    {
        QString table;
        qint64 rows = 0;
    };
    struct Result
    {
        bool ok = false;
        bool refused = false; ///< the request itself was refused (bad URL, target not empty,
                              ///< source of another schema version): nothing was written
        QString error;        ///< why it failed, in plain words
        QList<TableCount> tables;
        QStringList skipped; ///< tables of the source that are no part of the program's database
        qint64 rows = 0;
    };

    /// Copies the embedded database at filePath into the server database url, which must hold
    /// none of our tables; the tables are made there in the same transaction.
    /// `progress` is told the rows moved; stopped by it, nothing is kept on the target.
    static Result toServer(const QString &filePath, const QString &url, const Progress &progress = {});
    /// Copies the server database url into a new embedded file at filePath, which must not
    /// exist yet; the file is built beside it and put in place only when verified.
    static Result fromServer(const QString &url, const QString &filePath, const Progress &progress = {});
};

} // namespace shd
