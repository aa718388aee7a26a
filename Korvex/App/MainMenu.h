#pragma once

#include <QMenuBar>

#include <memory>

class AppDelegate;
class QMainWindow;

// The application's main menu. This desktop has no global menu bar: the menus of
// the installed main menu are shown by the menu bar of every window attached
// here, so each command and key equivalent exists once, whichever window shows it.
//
// Items carry their command for the CommandRouter (CommandRouter::setCommand),
// and as properties "keyEquivalent" (the table's key as a QKeySequence, also on
// an item whose key another item owns) and "symbolName"; list items hold their
// represented object as the action's data. A key sequence that two items carry is bound by the first
// in menu order (Qt fires neither of two equal shortcuts); the other shows it.
class MainMenu {
public:
    // Builds the whole menu with source titles (translated as they are created);
    // items aimed at the application go to `delegate`. Stores the recent-documents,
    // saved-macros and theme submenus in the delegate.
    static std::unique_ptr<QMenuBar> make(AppDelegate* delegate);

    // Translates the menu tree into the interface language.
    static void localize(QMenuBar* menu);

    // Makes `menu` the application's main menu (none: no main menu); the previous
    // one goes away and every attached window shows the new one.
    static void install(std::unique_ptr<QMenuBar> menu);
    static QMenuBar* installed();
    // Builds, installs and translates a new main menu (a change of interface language).
    static void rebuild(AppDelegate* delegate);

    // Gives a window a menu bar that shows the installed main menu, now and after
    // every later install.
    static void attach(QMainWindow* window);
};

inline std::unique_ptr<QMenuBar> makeMainMenu(AppDelegate* delegate)
{
    return MainMenu::make(delegate);
}
