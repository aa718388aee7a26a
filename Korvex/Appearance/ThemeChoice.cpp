/*
 * Takes a snapshot of the manager's theme choice and puts it back through the manager's own
 * setters.
 */
#include "ThemeChoice.h"

#include "ThemeManager.h"

ThemeChoice ThemeChoice::current(const ThemeManager& themes)
{
    ThemeChoice choice;
    if (themes.hasChosenEditorTheme())
        choice.chosenTheme = themes.editorTheme();
    choice.mode = themes.appMode();
    return choice;
}

void ThemeChoice::restore(ThemeManager& themes) const
{
    if (chosenTheme) {
        themes.setEditorTheme(*chosenTheme);
        return;
    }
    themes.useSystemEditorTheme();
    // The call above has already set the system mode, so only another mode needs this step.
    if (mode != ThemeMode::system)
        themes.setAppMode(mode);
}
