#pragma once

#include <QString>

class AppDelegate;
class CompareViewController;
class EditorViewController;
class QObject;
class QWidget;

// What a command runs on, gathered by the router when the command is sent or
// validated. Pointers are null when the receiver does not exist at that moment;
// a handler is only called when its own receiver is present (see CommandRegistry).
struct CommandContext {
    QString selector;
    // The menu item, toolbar button or palette row that sent the command; null
    // for macro playback and other senders without an object. A menu item of a
    // list (encodings, line endings) carries its represented object as data.
    QObject* sender = nullptr;
    AppDelegate* delegate = nullptr;
    // The widget with the keyboard focus in the key window.
    QWidget* focusWidget = nullptr;
    QWidget* keyWindow = nullptr;
    // The comparison shown by the key window, when the key window is the compare window.
    CompareViewController* compare = nullptr;
    // The focused editor: the editor whose view holds the focus (an extra pane's
    // editor when a pane has it), or the key window's editor; for window-wide
    // selectors (tabs, sidebar, pin) the window's top-level editor.
    EditorViewController* editor = nullptr;
};
