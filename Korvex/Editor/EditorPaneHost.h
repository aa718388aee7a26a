#pragma once

#include "PaneHeaderView.h"
#include "PaneTree.h"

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

// The views of an extra pane of a two- or four-pane window: a pane editor
// (EditorFeatureTable::makePaneEditor) that shows the pane's document (or none),
// its header and its container. Which document that is, the window's pane tree keeps; the host
// reads it from there. Owned by that tree; the child editor goes with the host.
class EditorPaneHost : public std::enable_shared_from_this<EditorPaneHost> {
public:
    // `editor`, made as a pane editor, becomes the editor of the owner's extra pane `id`.
    static std::shared_ptr<EditorPaneHost> make(EditorViewController* owner, PaneTree::PaneId id,
                                                std::unique_ptr<EditorViewController> editor);
    ~EditorPaneHost();
    EditorPaneHost(const EditorPaneHost&) = delete;
    EditorPaneHost& operator=(const EditorPaneHost&) = delete;

    QPointer<EditorViewController> owner;
    EditorViewController* editor() const { return m_editor.get(); }
    PaneHeaderView* header() const { return m_header; }
    EditorPaneContainerView* container() const { return m_container; }
    PaneTree::PaneId id() const { return m_id; }
    // None once the pane has left the owner's tree.
    std::shared_ptr<Document> document() const;

    // Shows `document` (or nothing) in the pane with its stored caret and scroll
    // position; the same document only refreshes the header.
    void setDocument(std::shared_ptr<Document> document);
    // Header at the top, the editor below it.
    void layoutContent();

private:
    EditorPaneHost(EditorViewController* owner, PaneTree::PaneId id, std::unique_ptr<EditorViewController> editor);
    void connectCallbacks();

    PaneTree::PaneId m_id;
    std::unique_ptr<EditorViewController> m_editor;
    QPointer<EditorPaneContainerView> m_container;
    QPointer<QWidget> m_clipView;
    QPointer<PaneHeaderView> m_header;
};
