#pragma once

#include <QByteArray>
#include <QStringList>

namespace shd {

/// Takes passwords out of the process's own command line: `ps` and /proc/<pid>/cmdline show it
/// to every user of the machine for as long as the program runs. The password of a server URL
/// (scheme://user:password@host…) is cut out of the argument memory itself, before Qt copies
/// the arguments; the program goes on with the arguments as they were given.
class ArgumentScrub
{
public:
    /// Overwrites in place every argument of argv (from argv[1]) that carries a URL password,
    /// and answers the arguments as given, argv[0] included. *found tells whether one did.
    static QStringList run(int argc, char **argv, bool *found = nullptr);
    /// The argument without the password of a URL in it; unchanged when it holds none.
    static QByteArray withoutPassword(const QByteArray &arg);
    /// The warning the programs print once when they took a password out.
    static QString warning();
};

} // namespace shd
