#pragma once

#include <functional>

namespace shd {

/// The one way the program ends on its own (sign-in cancelled, upgrade, confirmed exit), so that
/// tests can replace it instead of leaving the test process.
class ProgramEnd
{
public:
    /// Ends the program: by default leaves every running event loop with exit code 0.
    static void request();
    /// Whether request() ran since the last reset().
    static bool requested();
    /// Replaces what request() does (tests); an empty function restores the default.
    static void setHandler(std::function<void()> handler);
    static void reset();
};

} // namespace shd
