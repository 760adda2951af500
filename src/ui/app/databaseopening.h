#pragma once

#include <QString>

namespace shd {

class Database;

/// Opens the program's database; a server that asks for a password gets one from the user
/// (ServerPasswordDialog), kept for the session and written to ~/.pgpass only when "记住" is
/// ticked and the password worked. False with *error, or with an empty *error when the user
/// cancelled.
bool openProgramDatabase(Database &db, const QString &target, QString *error);

} // namespace shd
