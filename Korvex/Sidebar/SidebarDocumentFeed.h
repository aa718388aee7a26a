#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class EditorViewController;
class SidebarViewController;

// Feeds the sidebar's outline and diagnostics modes from the editor's shown
// document: Markdown headings, else the tree-sitter symbols of its language;
// Markdown lint for Markdown documents. Refreshed when a document is shown or
// saved and 0.4 s after typing stops.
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
