#pragma once

#include <optional>

namespace shd {

/// The keyboard's Caps Lock and Num Lock lights, read from the X server where there is one.
/// nullopt when the platform does not tell (the caller then follows the key presses).
class LockKeyState
{
public:
    static std::optional<bool> capsLock();
    static std::optional<bool> numLock();
};

} // namespace shd
