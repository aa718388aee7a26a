#pragma once

#include <Korvex/Editor/Language/LanguageDecorations.h>

#include <QString>
#include <QUrl>

#include <functional>

class EditorViewController;
class QMenu;
class QWidget;

// What the editor asks of the application shell, which installs these when it
// starts. The editor library cannot see the shell; a hook that is not installed
// does nothing. Main thread only.
struct EditorShell {
    // The application's single open path, once per URL, in order.
    static inline std::function<void(const QUrl& url)> openDocument;
    // Opens a file at a 1-based line (editor links).
    static inline std::function<void(const QString& path, int line)> openFile;
    // The alert for a file that is not text.
    static inline std::function<void(const QUrl& url)> showUnsupportedFileAlert;
    // Refills the recent-documents menu and the dock menu after a save.
    static inline std::function<void()> refreshRecentMenus;
    // Stores a file's diagnostics (with their lines and columns) in the
    // application-wide list; an empty list removes the file from it.
    static inline std::function<void(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics)>
        updateWorkspaceDiagnostics;
    // Every reported file's diagnostics, by path, then line.
    static inline std::function<QList<WorkspaceDiagnostic>()> workspaceDiagnostics;
    // Drops the shell's stored diagnostics of a file.
    static inline std::function<void(const QUrl& url)> forgetDiagnostics;
    // A new document window (a new tab without a tab strip).
    static inline std::function<void()> newDocumentWindow;
    // Opens a file in a new document window (a window without a tab strip never
    // reads a file over its modified document).
    static inline std::function<void(const QUrl& url)> openInNewWindow;
    // An autosave pass wrote its files and recovery copies; the shell keeps the
    // saved session as current, so an abrupt end loses no window.
    static inline std::function<void()> autosaveDidRun;
    // The editors of the application's document windows, in window order (edits
    // for open files reach their documents through them).
    static inline std::function<QList<EditorViewController*>()> openEditors;
    // A new right-click menu for the text view that has the focus (its parent),
    // owned by the caller.
    static inline std::function<QMenu*(QWidget* textView)> textContextMenu;
};
