#pragma once

#include <QString>

// Notification names of the appearance subsystem, posted to the default
// notification centre without sender or user information.
namespace AppearanceNotifications {

// After every change of the theme state (ThemeManager).
inline const QString themeDidChange = QStringLiteral("ThemeDidChange");
// When an editor setting of the preferences window changes.
inline const QString editorPreferencesDidChange = QStringLiteral("EditorPreferencesDidChange");

} // namespace AppearanceNotifications
