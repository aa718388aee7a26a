#pragma once

#include <QMenuBar>

#include <memory>

class AppDelegate;

// The application's main menu. Linux has no global menu bar: this is the model
// from which document windows show their menus.
class MainMenu {
public:
    // Builds the whole menu with Traditional Chinese source titles; items aimed at
    // the application go to `delegate`.
    static std::unique_ptr<QMenuBar> make(AppDelegate* delegate);

    // Translates the menu tree into the interface language.
    static void localize(QMenuBar* menu);

    // The application's main menu; the caller keeps it alive (the program entry
    // holds it for the life of the process).
    static void install(QMenuBar* menu);
    static QMenuBar* installed();
};

inline std::unique_ptr<QMenuBar> makeMainMenu(AppDelegate* delegate)
{
    return MainMenu::make(delegate);
}
