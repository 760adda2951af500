#pragma once

#include <QString>

namespace shd {

/// The password file of PostgreSQL's clients (~/.pgpass, or the file PGPASSFILE names), which
/// the server tools and the program's own connections read: the one place a server password is
/// kept, and only when the user asks for it.
class PgPass
{
public:
    /// The file written: PGPASSFILE when set, else ~/.pgpass.
    static QString path();
    /// Adds (or replaces) the line for this server, port, database and user with the password,
    /// in a file only its owner can read or write (0600). False with *error.
    static bool store(const QString &url, const QString &password, QString *error);
    /// One field of a line, with ':' and '\' escaped as the file wants them.
    static QString escaped(const QString &field);
    /// Whether a connection error means the server wants a password (none given, or a wrong one).
    static bool isPasswordRequest(const QString &error);
};

} // namespace shd
