#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class EditorViewController;
class SidebarViewController;

// Feeds the sidebar's outline and diagnostics modes: the outline the editor's
// language feature computes (server symbols, Markdown headings, else tree-sitter,
// off the interface thread) and the application-wide diagnostics list (the shown
// Markdown document's lint when no shell keeps one). Refreshed when a document is
// shown or saved, when diagnostics change, and 0.4 s after typing stops.
class SidebarDocumentFeed : public QObject {
    Q_OBJECT
public:
    SidebarDocumentFeed(EditorViewController& editor, SidebarViewController& sidebar);

    // Computes both lists for the shown document now.
    void refresh();

private:
    QPointer<EditorViewController> m_editor;
    QPointer<SidebarViewController> m_sidebar;
    QTimer m_debounce;
};
