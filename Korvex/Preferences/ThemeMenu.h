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

// Makes `item` send the command `id` (DelegateCommandIds::selectEditorTheme and
// the theme editor and file commands), the way every menu item sends its command.
using CommandBinder = std::function<void(QAction* item, const char* id)>;

// Empties `menu` and fills it, each item bound to its command by `bind`; the three
// commands' titles are their descriptions' (CommandRegistry). The follow-system
// item is checked while no theme is stored; a theme item while one is stored whose
// name and darkness equal the item theme's (colours are not compared).
void populate(QMenu* menu, const CommandBinder& bind);

// The theme an item stands for; none for the follow-system item and items of
// other menus.
std::optional<EditorTheme> themeOf(const QAction* item);

} // namespace ThemeMenu
