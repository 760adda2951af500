#pragma once

#include <QString>

namespace shd {

/// Where a database server is: postgresql://user@host[:port]/dbname[?schema=NAME]. The
/// password comes from ~/.pgpass or PGPASSWORD, or is asked for; one written into the URL is
/// still read, but the programs take it out of their visible command line.
/// A host given as a folder (percent-encoded, or as ?host=/run/postgresql) is the server's
/// Unix socket folder. Without a password the server's own authentication (~/.pgpass, peer,
/// trust) decides.
struct DatabaseUrl
{
    QString user;
    QString password;
    QString host;
    int port = 5432;
    QString databaseName;
    /// The schema our tables live in; empty for the server's default search path.
    QString schema;

    /// Whether a database target names a server rather than a file.
    static bool isServer(const QString &target);
    /// Reads a server URL; false and *error (in plain words) when it is not one.
    static bool parse(const QString &text, DatabaseUrl *url, QString *error);
    /// The database a program works on: --database URL, else SHD_DATABASE, else [Database] Url=
    /// of the home's shd.ini, else the home's embedded file. Answers the URL or the file path.
    static QString resolve(const QString &commandLine, const QString &home);
    /// The URL without its password: what logs, messages and the status bar show.
    QString display() const;
    /// A target as it may be shown: a URL without its password, a file path as it is.
    static QString displayTarget(const QString &target);
    /// The URL with this password (kept in memory for the session, never written anywhere).
    static QString withPassword(const QString &url, const QString &password);
};

} // namespace shd
