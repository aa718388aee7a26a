// Self-test of the unified themes: choosing a dark or light editor theme sets
// the appearance mode, the chrome theme and the application's palette with it,
// following the system clears the choice, and the user's choice comes back.
#include "MemoryAuditRunner.h"
#include "SavedDefaults.h"
#include "SelfTestRunner.h"

#include <Korvex/Appearance/AppearancePalette.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QGuiApplication>

namespace {

const QString editorThemeKey = QStringLiteral("EditorTheme");

// The appearance pinned on the application, as the failure detail names it.
QString appearanceName(const std::optional<ThemeMode>& pinned)
{
    if (!pinned)
        return QStringLiteral("no appearance of its own");
    const QString palette = paletteIsDark(QGuiApplication::palette()) ? QStringLiteral("dark") : QStringLiteral("light");
    return QStringLiteral("appearance=%1 palette=%2").arg(ThemeModes::rawValue(*pinned), palette);
}

// The application carries the pinned appearance and its palette reads so.
bool applies(const ThemeManager& themes, ThemeMode mode)
{
    return themes.applicationAppearance() == mode
        && paletteIsDark(QGuiApplication::palette()) == (mode == ThemeMode::dark);
}

} // namespace

void SelfTestRunner::testUnifiedThemes()
{
    const SavedDefaults saved({editorThemeKey, QStringLiteral("ThemeMode")});
    ThemeManager& themes = ThemeManager::shared();
    const ThemeMode mode = themes.appMode();
    const EditorTheme chosen = themes.editorTheme();
    const bool hadChoice = Platform::UserDefaults::standard().data(editorThemeKey).has_value();
    const auto detail = [&themes] { return appearanceName(themes.applicationAppearance()); };

    themes.setEditorTheme(EditorTheme::githubDark());
    check(themes.appMode() == ThemeMode::dark, QStringLiteral("A dark editor theme switches the app to dark appearance"));
    check(themes.resolvedUITheme().isDark, QStringLiteral("A dark editor theme switches the chrome to dark"));
    check(applies(themes, ThemeMode::dark), QStringLiteral("A dark editor theme applies the dark app appearance"), detail);

    themes.setEditorTheme(EditorTheme::githubLight());
    check(themes.appMode() == ThemeMode::light, QStringLiteral("A light editor theme switches the app to light appearance"));
    check(!themes.resolvedUITheme().isDark, QStringLiteral("A light editor theme switches the chrome to light"));
    check(applies(themes, ThemeMode::light), QStringLiteral("A light editor theme applies the light app appearance"), detail);

    themes.useSystemEditorTheme();
    check(themes.appMode() == ThemeMode::system, QStringLiteral("Follow system restores the system appearance"));
    check(!themes.applicationAppearance(), QStringLiteral("Follow system leaves AppKit appearance unset"));
    check(!Platform::UserDefaults::standard().data(editorThemeKey), QStringLiteral("Follow system clears the explicit editor theme"));

    if (hadChoice)
        themes.setEditorTheme(chosen);
    else
        themes.useSystemEditorTheme();
    themes.setAppMode(mode);
    MemoryAuditRunner::pumpUntil([&] { return themes.appMode() == mode; });
    check(themes.appMode() == mode, QStringLiteral("Unified theme test restores the original mode"));
}
