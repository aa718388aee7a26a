#pragma once

#include <QString>

class AppDelegate;
class EditorViewController;
class QAction;
class QWidget;

// Routes menu commands to their receiver, in place of a responder chain. A menu
// item names its command by selector and, when its target is the application
// delegate, carries that delegate (both set with setCommand). While the compare
// window is the key window, the file and find commands it answers go to it
// (CompareCommands). Other items without a target go to, in order:
// the widget with the keyboard focus for the standard editing commands (undo,
// cut, copy, paste, delete, select all); the key window for the standard window
// commands (close, minimise, zoom, bring to front) and quit; else the focused
// editor: the editor whose view holds the focus (an extra pane's editor when a
// pane has it), or the key window's editor. Tab, sidebar and pin commands go to
// the window's top-level editor. Main thread only.
namespace CommandRouter {

// Makes `item` send `selector`: to `delegate` when one is given, else to the
// first responder as described above.
void setCommand(QAction* item, const QString& selector, AppDelegate* delegate);
// The selector carried by a menu item; empty for none.
QString selectorOf(const QAction* item);

// Sends the item's command; false when nothing answered it.
bool send(QAction* item);

// The editor that receives a first-responder `selector` now, if any.
EditorViewController* targetEditor(const QString& selector);

// The enabled state (and, for switch items reaching an editor, the check mark)
// of an item as its menu is about to show: delegate items and items an editor
// answers are enabled; standard commands are enabled when their receiver exists.
bool validate(QAction* item);

} // namespace CommandRouter
