#pragma once

class QMenu;
class QWidget;

// The right-click menu of the editor's text, as the platform's standard text
// view offers it: Undo, Redo, Cut, Copy, Paste, Delete and Select All. Each
// item sends its command through the command router, like its main-menu item,
// to the widget with the focus, and is enabled as that item would be.
namespace TextContextMenu {

// A new menu, owned by the caller, for the text view that has the focus.
QMenu* make(QWidget* parent);

} // namespace TextContextMenu
