#pragma once

#include "data/home.h"
#include "data/session.h"
#include "testdatabase.h"

namespace shd {

/// The delivered home files (report/, web/) in the test database's folder, under home/, made
/// the program's folder, as the report windows find their templates.
inline bool installTestHome(TestDatabase &db, QString *error)
{
    const QString home = db.filePath(QStringLiteral("home"));
    if (!Home::installDeliveredFiles(home, error))
        return false;
    Session::instance().programFolder = home + QLatin1Char('/');
    return true;
}

} // namespace shd
