#pragma once

#include "EditorTheme.h"
#include "ThemeMode.h"

#include <optional>

class ThemeManager;

// The theme a user had chosen, taken before trying others on (the theme
// editor's preview) and put back when the trial is dropped: a chosen editor
// theme, or following the system with the mode in force. Main thread only.
struct ThemeChoice {
    std::optional<EditorTheme> chosenTheme;  // none: the default pair of the mode
    ThemeMode mode = ThemeMode::system;

    static ThemeChoice current(const ThemeManager& themes);
    // Makes `themes` hold this choice again, stored and announced like any choice.
    void restore(ThemeManager& themes) const;
};
