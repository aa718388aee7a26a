#include "EditorCompareThemeProvider.h"

#include <Korvex/Appearance/AppearanceNotifications.h>
#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Appearance/ThemeManager.h>

#include <QFontDatabase>

CompareTheme EditorCompareThemeProvider::compareTheme() const
{
    const ThemeManager& themes = ThemeManager::shared();
    const EditorTheme& editor = themes.resolvedEditorTheme();
    CompareTheme theme = editor.isDark ? CompareTheme::dark() : CompareTheme::light();
    theme.isDark = editor.isDark;
    theme.windowBackground = themes.uiColor(QStringLiteral("windowBackground"));
    theme.chromeBackground = themes.uiColor(QStringLiteral("toolbarBackground"));
    theme.toolbarBackground = themes.uiColor(QStringLiteral("toolbarBackground"));
    theme.headerBackground = themes.uiColor(QStringLiteral("sidebarItemHover"));
    theme.statusBackground = themes.uiColor(QStringLiteral("statusBarBackground"));
    theme.separator = themes.uiColor(QStringLiteral("separator"));
    theme.textPrimary = themes.uiColor(QStringLiteral("textPrimary"));
    theme.textSecondary = themes.uiColor(QStringLiteral("textSecondary"));
    theme.accent = themes.uiColor(QStringLiteral("accent"));
    theme.editorBackground = themes.editorColor(QStringLiteral("background"));
    theme.editorText = themes.editorColor(QStringLiteral("foreground"));
    theme.lineNumberText = themes.editorColor(QStringLiteral("lineNumber"));
    theme.lineNumberBackground = themes.editorColor(QStringLiteral("lineNumberBackground"));
    theme.selectionBackground = themes.editorColor(QStringLiteral("selection"));
    theme.gutterBackground = themes.editorColor(QStringLiteral("lineNumberBackground"));
    theme.fillerBackground = themes.editorColor(QStringLiteral("lineNumberBackground"));
    theme.syntax.clear();
    for (auto it = editor.colors.cbegin(); it != editor.colors.cend(); ++it) {
        if (const std::optional<QColor> color = colorFromHex(it.value()))
            theme.syntax.insert(it.key(), *color);
    }
    QFont editorFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editorFont.setPixelSize(12);
    theme.editorFont = editorFont;
    QFont numbers = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    numbers.setPixelSize(10);
    theme.lineNumberFont = numbers;
    QFont interface = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    interface.setPixelSize(11);
    theme.interfaceFont = interface;
    return theme;
}

QString EditorCompareThemeProvider::compareThemeChangeNotification() const
{
    return AppearanceNotifications::themeDidChange;
}
