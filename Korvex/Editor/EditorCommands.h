#pragma once

#include <QString>

class EditorViewController;
class QAction;

// The editor's side of command routing: which action selectors an editor
// controller answers and what each one runs. Menu items and toolbar buttons of
// editing commands name their command by selector and have no fixed target; the
// application's command router finds the focused editor and hands the selector
// here. A selector whose feature is not part of the editor yet is still answered
// (its item stays enabled) and does nothing.
namespace EditorCommands {

// The property of a menu item or button that holds the selector it sends.
inline constexpr char selectorProperty[] = "selector";

// Whether an editor controller answers `selector`.
bool answers(const QString& selector);
// Whether `selector` acts on the window's top-level editor even when it arrives
// at the editor of an extra pane (the tab strip, the sidebar and the window pin
// belong to the window).
bool actsOnWindow(const QString& selector);
// Runs the command; false (and nothing happens) when the editor does not answer it.
bool perform(EditorViewController& editor, const QString& selector, QAction* sender);

} // namespace EditorCommands
