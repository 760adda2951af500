#pragma once

#include <QString>

namespace shd {

/// Process-wide state every window reads: who is signed in, where the program lives, and the
/// results handed back by the search windows.
struct Session
{
    QString operatorCode;
    QString operatorName;
    QString programFolder;   ///< the home folder, with a trailing separator
    qint64 selectedId = 0;
    QString selectedIdText;
    QString selectedProductName;
    QString callerTag;

    static Session &instance();
};

} // namespace shd
