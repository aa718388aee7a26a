#pragma once

#include <Korvex/Commands/CommandRegistry.h>

#include <QString>

#include <functional>

class AppDelegate;
class EditorViewController;
class QAction;
class QObject;
class QWidget;
class ToolbarCommandHost;

// Sends commands to their receiver, in place of a responder chain: gathers the
// context (key window, focused widget, compare window, focused editor, delegate)
// and runs what the command registry routes the selector to. The receivers are
// tried in the registry's order (CommandReceiver): the compare window while it is
// the key window, the application delegate, the widget with the keyboard focus,
// the key window, else the focused editor: the editor whose view holds the focus
// (an extra pane's editor when a pane has it), or the key window's editor. Tab,
// sidebar and pin commands go to the window's top-level editor
// (CommandDescription::actsOnWindow). A selector nobody registered is disabled.
//
// A menu item, key, palette row or macro step of a command whose receiver is
// present is enabled unless its validation says otherwise: a command that cannot
// act now (Save of an unmodified document, Cut without a selection) stays offered
// and does nothing. A toolbar button follows the command's enabling rule
// (CommandDescription::enabling) besides: while the rule does not hold for the editor it
// would reach, the button is disabled and does not run it. The standard editing
// commands follow theirs while that editor's text view has the focus; the
// delegate's and the compare window's commands follow their own validation only.
// Main thread only.
namespace CommandRouter {

// Makes `item` send `selector`, with `delegate` (when given) as the delegate its
// command reaches; items without one reach the application's delegate.
void setCommand(QAction* item, const QString& selector, AppDelegate* delegate);
// The selector carried by a menu item; empty for none.
QString selectorOf(const QAction* item);

// The context a command sent now runs in. `delegate` none: the application's.
CommandContext context(const QString& selector, QObject* sender = nullptr, AppDelegate* delegate = nullptr);

// Sends the item's command; false when nothing answered it (or it is disabled).
bool send(QAction* item);
// Told about every menu item whose command send(item) ran (macro recording); one
// observer at a time, none to stop.
void setSentItemObserver(std::function<void(QAction* item)> observer);
// The same for senders that are no menu item: toolbar, command palette, macro playback.
bool send(const QString& selector, QObject* sender = nullptr);

// The same for a toolbar button or toolbar menu item of `windowEditor`'s window:
// editor commands reach that window (its focused pane for editing commands) even
// when it is not the key window.
bool send(const QString& selector, QObject* sender, EditorViewController& windowEditor);
CommandState state(const QString& selector, EditorViewController& windowEditor);
// The host every toolbar is given: send and state above, and the recorded macro.
ToolbarCommandHost& toolbarHost();

// The editor that receives a `selector` routed to the focused editor now, if any:
// receivingEditor() of the window holding the focus, else of the key window.
EditorViewController* targetEditor(const QString& selector);
// Where `selector` goes in the window of `windowEditor`: that editor for the
// window's own commands (tabs, panes, sidebar, toolbar), else the editor of its
// focused pane, whose view holds the window's focus.
EditorViewController* receivingEditor(const QString& selector, EditorViewController& windowEditor);

// The state of `selector` now (palette rows).
CommandState state(const QString& selector);
// The enabled state (and, for switch items, the check mark) of an item as its menu
// is about to show: registered commands whose receiver is present are enabled
// unless their validation says otherwise; unregistered ones are disabled.
bool validate(QAction* item);

} // namespace CommandRouter
