#pragma once

#include <QSqlDatabase>
#include <QString>

namespace shd {

/// The numbered schema scripts as each engine runs them: the baseline (1) and the migrations
/// above it, from the program's resources.
class SchemaScripts
{
public:
    /// The statements that make schema version `version` (1: the baseline, with the server's
    /// own domains first; above: that migration), as the embedded engine or a server runs them.
    /// Empty when the program has no such version.
    static QString script(int version, bool server);
    /// The delivered content of a new database (both engines run it as it stands).
    static QString seed();
    /// The newest version this program knows (its highest migration).
    static int latestVersion();
    /// Every table, view and index of the newest schema, with an empty schema_version table and
    /// no content, made on db inside the caller's transaction: what a delivered database of this
    /// program holds once its rows are taken away.
    static bool createEmpty(const QSqlDatabase &db, QString *error);
};

} // namespace shd
