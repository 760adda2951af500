#pragma once

namespace shd {

/// What the desktop program sets up before its first window: its names (where its files live),
/// its title for message boxes, the font, and Qt's own Chinese texts. The application display
/// name stays unset: Qt would append it to every window title.
void setUpApplication();

/// Loads Qt's own Chinese translations (file dialogs, standard buttons) from Qt's translations
/// folder; false when they are not installed.
bool installQtTranslations();

} // namespace shd
