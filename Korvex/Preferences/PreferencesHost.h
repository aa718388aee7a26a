#pragma once

class QObject;

// What the preferences and theme windows ask of the application that shows them.
// A window gets one at construction and keeps it for its life, so the host
// outlives it (it does when it owns the window). Whatever the host does, the
// windows store every setting themselves. Main thread only.
class PreferencesHost {
public:
    virtual ~PreferencesHost() = default;

    // Owns the windows made on first use (they go with it); none: they live on.
    virtual QObject* windowOwner() = 0;
    // New main menu, translated toolbars, window titles and window contents.
    virtual void languageDidChange() = 0;
    // Applies an undo limit (0: unlimited) to every open document.
    virtual void applyUndoLimitToOpenDocuments(int limit) = 0;
    // Exports the editor theme in force through the host's export command.
    virtual void exportEditorTheme() = 0;
    // Refills the host's editor-theme menu, when it has one.
    virtual void refillEditorThemeMenu() = 0;
};
