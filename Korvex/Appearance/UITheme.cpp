/*
 * Builds the two chrome colour themes from one table whose rows give each key its light and its
 * dark value. light() and dark() each build their theme on the first call and hand out the same
 * object afterwards, so the references stay valid until the program exits.
 */
#include "UITheme.h"

namespace {

struct ChromeRow {
    const char* key;
    const char* light;
    const char* dark;
};

// Both colours sit in one row, which gives the two themes the same set of keys. Keys must be
// unique, because a later insert into the map replaces the earlier value.
constexpr ChromeRow kChromeRows[] = {
    {"windowBackground", "#f2f3f5", "#1e1e1e"},
    {"sidebarBackground", "#ffffff", "#252526"},
    {"toolbarBackground", "#e9eaee", "#2d2d2d"},
    {"statusBarBackground", "#e9eaee", "#007acc"},
    {"separator", "#b8bdc6", "#3c3c3c"},
    {"textPrimary", "#111214", "#cccccc"},
    {"textSecondary", "#555a63", "#969696"},
    {"accent", "#0066cc", "#007acc"},
    {"accentHover", "#005bb8", "#0090f1"},
    {"buttonBackground", "#ffffff", "#3c3c3c"},
    {"buttonBorder", "#b8bdc6", "#3c3c3c"},
    {"tabBackground", "#e9eaee", "#2d2d2d"},
    {"tabActiveBackground", "#ffffff", "#1e1e1e"},
    {"tabBorder", "#b8bdc6", "#3c3c3c"},
    {"tabActiveBorder", "#0066cc", "#007acc"},
    {"sidebarItemHover", "#eef0f3", "#2a2d2e"},
    {"sidebarItemSelected", "#dbe7fb", "#094771"},
    {"findBackground", "#fff1a8", "#3a3d00"},
    {"findMatch", "#ffd24d", "#ffff00"},
};

UITheme makeChromeTheme(bool dark)
{
    UITheme theme;
    theme.name = dark ? QStringLiteral("Dark") : QStringLiteral("Light");
    theme.isDark = dark;
    for (const ChromeRow& row : kChromeRows)
        theme.colors.insert(QString::fromLatin1(row.key), QString::fromLatin1(dark ? row.dark : row.light));
    return theme;
}

} // namespace

const UITheme& UITheme::light()
{
    static const UITheme theme = makeChromeTheme(false);
    return theme;
}

const UITheme& UITheme::dark()
{
    static const UITheme theme = makeChromeTheme(true);
    return theme;
}
