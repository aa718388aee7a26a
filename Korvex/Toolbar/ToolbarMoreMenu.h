#pragma once

class EditorViewController;
class ToolbarCommandHost;
class QMenu;
class QWidget;

// The More menu of the flat toolbar, built afresh on every use so that it carries
// the current translations and encodings: 29 items (five separators) with the
// sort, case, encoding, line-ending, delimited-text, bookmark and view submenus.
// Every item sends its command for `editor`'s window through `host`;
// each item carries its selector (EditorCommands::selectorProperty), its editor
// ("target") and, in the encoding and line-ending submenus, its represented
// object as data. Items are enabled and checked as the host says when the menu
// (or a submenu) opens.
namespace ToolbarMoreMenu {

inline constexpr char targetProperty[] = "target";

QMenu* make(EditorViewController& editor, ToolbarCommandHost& host, QWidget* parent = nullptr);

} // namespace ToolbarMoreMenu
