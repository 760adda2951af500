/*
 * Reads the numbered schema scripts from the program's resources, picks or builds each one's
 * server form, and runs all of them in turn to make an empty newest schema.
 */
#include "schemascripts.h"

#include "database.h"
#include "sqldialect.h"
#include "uniquenotekeys.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
QString schemaResourceText(const QString &path)
{
    QFile f(path);
    // An unreadable or absent resource yields empty text, which script() takes as no such version.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

QString SchemaScripts::seed()
{
    return schemaResourceText(u":/schema/seed.sql"_s);
}

QString SchemaScripts::script(int version, bool server)
{
    const QString own = schemaResourceText(u":/schema/schema-%1.sql"_s.arg(version));
    if (own.isEmpty() || !server)
        return own;
    // A server runs a version's own file where the SQL differs, else the embedded script translated.
    const QString serverOwn = schemaResourceText(u":/schema/schema-%1.pg.sql"_s.arg(version));
    if (!serverOwn.isEmpty())
        return serverOwn;
    // Only the server baseline gets the domains, ahead of the translated statements that use them.
    if (version == 1)
        return u"CREATE DOMAIN shd_yesno AS SMALLINT;\nCREATE DOMAIN shd_datetime AS TEXT COLLATE \"C\";\n"_s
               + SqlDialect::serverScript(own);
    return SqlDialect::serverScript(own);
}

int SchemaScripts::latestVersion()
{
    int v = 1;
    // Counting stops at the first gap: with scripts 1, 2, 3 and 5 present, the result is 3.
    while (QFile::exists(u":/schema/schema-%1.sql"_s.arg(v + 1)))
        ++v;
    return v;
}

bool SchemaScripts::createEmpty(const QSqlDatabase &db, QString *error)
{
    const bool server = SqlDialect::engineOf(db) == SqlDialect::PostgreSQL;
    const int latest = latestVersion();
    // Versions run from 1 upward, so each migration finds the one before it applied; the first
    // failure stops here with its message in error.
    for (int v = 1; v <= latest; ++v) {
        if (!runSqlScript(db, script(v, server), error))
            return false;
    }
    QStringList duplicates; // none in an empty schema
    if (!UniqueNoteKeys::ensure(db, &duplicates, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(u"create table schema_version (version INTEGER NOT NULL)"_s)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace shd
