#pragma once

#include <QString>

namespace shd {

/// The folder that holds Delivery.pmc, DataBackup/, report/ and web/.
class Home
{
public:
    /// --home DIR, else SHD_HOME, else the program's folder when it holds Delivery.pmc,
    /// else the user's data folder.
    static QString resolve(const QString &commandLineHome);
    static QString databasePath(const QString &home);

    /// Makes sure the home holds a database; a home without one gets the delivered database
    /// and copies of the delivered report/ and web/ files. False and *error when it cannot.
    static bool ensure(const QString &home, QString *error, bool *created = nullptr);

    /// Creates the home's folders and copies the delivered files that are missing; existing
    /// files are kept.
    static bool installDeliveredFiles(const QString &home, QString *error);
};

} // namespace shd
