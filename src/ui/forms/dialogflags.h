#pragma once

#include <Qt>

namespace shd {

/// The border of the fixed-size dialogs (filters, pickers, edit dialogs): a caption with a
/// close button.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

/// A caption with the close button and nothing else (sign-in, password change).
inline constexpr Qt::WindowFlags kCloseOnlyDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace shd
