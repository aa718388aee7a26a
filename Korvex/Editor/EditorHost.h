#pragma once

#include "WorkspaceDiagnostic.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class EditorViewController;
class QMenu;
class QWidget;

// What an editor asks of the application that shows it. Every editor gets one
// at construction and keeps it for its life, so the host outlives the editors
// made with it; the editor's features reach it through the editor's host().
// Main thread only.
class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The application's single open path, once per URL, in order.
    virtual void openDocument(const QUrl& url) = 0;
    // Opens a file at a 1-based line (editor links).
    virtual void openFile(const QString& path, int line) = 0;
    // The alert for a file that is not text.
    virtual void showUnsupportedFileAlert(const QUrl& url) = 0;
    // Refills the recent-documents menu and the dock menu after a save.
    virtual void refreshRecentMenus() = 0;
    // Stores a file's diagnostics (with their lines and columns) in the
    // application-wide list; an empty list removes the file from it.
    virtual void updateWorkspaceDiagnostics(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics) = 0;
    // Every reported file's diagnostics, by path, then line; none when the host
    // keeps no application-wide list (the editor then lists its own file's).
    virtual std::optional<QList<WorkspaceDiagnostic>> workspaceDiagnostics() = 0;
    // Drops the host's stored diagnostics of a file.
    virtual void forgetDiagnostics(const QUrl& url) = 0;
    // A new document window (a new tab without a tab strip).
    virtual void newDocumentWindow() = 0;
    // Opens a file in a new document window (a window without a tab strip never
    // reads a file over its modified document).
    virtual void openInNewWindow(const QUrl& url) = 0;
    // An autosave pass wrote its files and recovery copies; the host keeps the
    // saved session as current, so an abrupt end loses no window.
    virtual void autosaveDidRun() = 0;
    // The editors of the application's document windows, in window order (edits
    // for open files reach their documents through them).
    virtual QList<EditorViewController*> openEditors() = 0;
    // A new right-click menu for the text view that has the focus (its parent),
    // owned by the caller; none: the view shows no menu.
    virtual QMenu* textContextMenu(QWidget* textView) = 0;
};
