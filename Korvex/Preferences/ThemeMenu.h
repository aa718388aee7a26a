#pragma once

#include <Korvex/Appearance/EditorTheme.h>

#include <QMetaType>

#include <functional>
#include <optional>

class QAction;
class QMenu;

Q_DECLARE_METATYPE(EditorTheme)

// The editor-theme menu: follow the system, every built-in and custom theme, and
// the theme editor and file commands. Rebuilt from scratch on every fill.
namespace ThemeMenu {

struct Handlers {
    // The chosen item: its theme, or none for the follow-system item.
    std::function<void(QAction* item)> selectTheme;
    std::function<void()> openThemeEditor;
    std::function<void()> importTheme;
    std::function<void()> exportTheme;
};

// Empties `menu` and fills it. The follow-system item is checked while no theme is
// stored; a theme item while one is stored whose name and darkness equal the item
// theme's (colours are not compared).
void populate(QMenu* menu, const Handlers& handlers);

// The theme an item stands for; none for the follow-system item and items of
// other menus.
std::optional<EditorTheme> themeOf(const QAction* item);

} // namespace ThemeMenu
