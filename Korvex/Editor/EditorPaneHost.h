#pragma once

#include "PaneHeaderView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Document;
class EditorViewController;

// A pane's view in the window: the pane's editor below its header. It runs
// `onLayout` after each resize.
class EditorPaneContainerView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void()> onLayout;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// An extra pane of a two- or four-pane window: a child editor in pane mode that
// shows one of the window's documents (or none), its header and its container.
// Owned by the window's controller; the child editor goes with the host.
class EditorPaneHost : public std::enable_shared_from_this<EditorPaneHost> {
public:
    // `editor` becomes the pane's editor, put in pane mode.
    static std::shared_ptr<EditorPaneHost> make(EditorViewController* owner, std::unique_ptr<EditorViewController> editor);
    ~EditorPaneHost();
    EditorPaneHost(const EditorPaneHost&) = delete;
    EditorPaneHost& operator=(const EditorPaneHost&) = delete;

    QPointer<EditorViewController> owner;
    EditorViewController* editor() const { return m_editor.get(); }
    PaneHeaderView* header() const { return m_header; }
    EditorPaneContainerView* container() const { return m_container; }
    const std::shared_ptr<Document>& document() const { return m_document; }

    // Shows `document` (or nothing) in the pane with its stored caret and scroll
    // position; the same document only refreshes the header.
    void setDocument(std::shared_ptr<Document> document);
    // Header at the top, the editor below it.
    void layoutContent();

private:
    EditorPaneHost(EditorViewController* owner, std::unique_ptr<EditorViewController> editor);
    void connectCallbacks();

    std::unique_ptr<EditorViewController> m_editor;
    QPointer<EditorPaneContainerView> m_container;
    QPointer<QWidget> m_clipView;
    QPointer<PaneHeaderView> m_header;
    std::shared_ptr<Document> m_document;
};
