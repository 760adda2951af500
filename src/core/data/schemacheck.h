#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace shd {

/// Compares a database with the schema this program expects: every table with each of its
/// columns, every view and every index of the newest version, as a delivered database of this
/// program holds them (SchemaScripts::createEmpty). Names compare regardless of letter case;
/// what a database holds beyond them (another program's table) is not this check's business.
class SchemaCheck
{
public:
    /// What db lacks, one line each ("缺少表 tselloutsub", "表 tsellout 缺少列 fNO", "缺少视图 …",
    /// "缺少索引 …"); empty when it holds the whole schema. On a server, the connection's
    /// schema is compared. A catalogue that cannot be read is reported as a line too.
    static QStringList missing(const QSqlDatabase &db);
    /// The names (lower case) of the newest schema's tables, views and indexes.
    static QStringList expectedTables();
    static QStringList expectedViews();
    static QStringList expectedIndexes();
};

} // namespace shd
