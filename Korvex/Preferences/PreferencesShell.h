#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// What the preferences and theme windows ask of the application shell, which
// installs these when it becomes the application's delegate. This library cannot
// see the shell; a hook that is not installed does nothing, so the windows still
// store every setting but tell nobody. Main thread only.
struct PreferencesShell {
    // Owns the windows made on first use (they go with it); none: they live on.
    static inline QPointer<QObject> owner;
    // New main menu, translated toolbars, window titles and window contents.
    static inline std::function<void()> languageDidChange;
    // Applies an undo limit (0: unlimited) to every open document.
    static inline std::function<void(int limit)> applyUndoLimitToOpenDocuments;
    // Exports the editor theme in force through the shell's export command.
    static inline std::function<void()> exportEditorTheme;
    // Refills the shell's editor-theme menu, when it has one.
    static inline std::function<void()> refillEditorThemeMenu;
};
