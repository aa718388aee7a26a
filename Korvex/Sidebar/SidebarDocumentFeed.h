#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class EditorViewController;
class SidebarViewController;

// Feeds the sidebar's outline and diagnostics modes: the outline the editor's
// language feature computes (server symbols, Markdown headings, else tree-sitter,
// off the interface thread) and the application-wide diagnostics list (the shown
// Markdown document's lint when no shell keeps one). Both are refreshed when a
// document is shown, saved or read again and when the sidebar is shown; the
// diagnostics when they change and 0.4 s after typing stops (the language
// feature brings the outline after typing by itself: asking here too would
// make the server list the symbols again for every diagnostics it publishes).
class SidebarDocumentFeed : public QObject {
    Q_OBJECT
public:
    SidebarDocumentFeed(EditorViewController& editor, SidebarViewController& sidebar);

    // Computes both lists for the shown document now.
    void refresh();
    // Computes the diagnostics list now.
    void refreshDiagnostics();

private:
    QPointer<EditorViewController> m_editor;
    QPointer<SidebarViewController> m_sidebar;
    QTimer m_debounce;
    QTimer m_diagnosticsDebounce;
};
