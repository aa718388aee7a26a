#pragma once

#include <Korvex/Commands/CommandRegistry.h>

#include <QString>

#include <functional>

class EditorViewController;
class QObject;

// How the toolbar's buttons and menus reach the application's command router,
// which the application shell installs at start-up (the toolbar cannot see the
// shell). A command is sent for the window of `editor`: it acts there even when
// the button belongs to a window that is not the key window. Without the hooks a
// button does nothing and shows disabled. Main thread only.
struct ToolbarCommandPath {
    static inline std::function<bool(const QString& selector, QObject* sender, EditorViewController& editor)> send;
    static inline std::function<CommandState(const QString& selector, EditorViewController& editor)> state;
    // The number of steps of the recorded macro; none installed reads 0.
    static inline std::function<int()> recordedMacroSteps;
};
