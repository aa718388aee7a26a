#pragma once

#include "EditorPaneLayout.h"
#include "EditorSplitColumn.h"
#include "PaneTree.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class Document;
class EditorPaneHost;
class EditorTextView;
class EditorViewController;
class PaneHeaderView;
class QMenu;
class QWidget;
class SplitDividerView;

// The panes and the split editor of one editor window. The window's own editor
// is the primary pane; which document each extra pane shows, and the layout,
// are kept as data in a `PaneTree`, and each of its extra panes has a host with
// a pane editor; a document is shown by at most one pane. The split editor puts the
// editor area in two columns: a Markdown document shows its preview on the
// right, any other a second text view on the same storage. The window's
// controller asks the tree where its text goes; the text views know nothing of
// panes or splits. A feature that fills the split column sees the tree only as
// its EditorSplitColumn. Owned by that controller; main thread only.
class EditorPaneTree final : public EditorSplitColumn {
public:
    explicit EditorPaneTree(EditorViewController& owner);
    ~EditorPaneTree() override;
    EditorPaneTree(const EditorPaneTree&) = delete;
    EditorPaneTree& operator=(const EditorPaneTree&) = delete;

    // How the extra panes' editors are made: pane editors of the window's host.
    using EditorFactory = std::function<std::unique_ptr<EditorViewController>()>;
    void setEditorFactory(EditorFactory factory) { m_editorFactory = std::move(factory); }

    // ---- pane layouts
    EditorPaneLayout layout() const { return m_model.layout(); }
    // The layout and the extra panes' documents.
    const PaneTree& model() const { return m_model; }
    // The views of the model's extra panes, in pane order.
    const QList<std::shared_ptr<EditorPaneHost>>& hosts() const { return m_hosts; }
    // The header above the primary pane while a grid is shown (none before).
    PaneHeaderView* primaryHeader() const;
    void setLayout(EditorPaneLayout layout);
    bool isSinglePane() const override { return layout() == EditorPaneLayout::single; }
    void showSinglePane() override;
    void focusNextPane();
    // The grid cells (origin top left); none in the single layout, with the
    // split shown or in preview-only mode.
    std::optional<PaneLayouts::GridFrames> gridFrames() const;
    void layoutHosts(const QList<QRectF>& frames, std::optional<QRectF> primaryFrame);
    // The window's documents a pane may show (none: the primary pane), in tab order.
    QList<std::shared_ptr<Document>> availableDocuments(const EditorPaneHost* host) const;
    // Back to the single layout, the extra panes' editors released.
    void discardPaneEditors();
    // The window's commands that leave the grid (one editor, the split editor)
    // keep the document the user works in: when an extra pane has the focus, its
    // document moves to the window's editor (the two swap, as a tab choice
    // does), with the pane's caret and scroll position.
    void showFocusedPaneDocumentInWindow();
    // The pane editors shown by the layout, after the window's own.
    QList<EditorViewController*> shownPaneEditors() const;
    // The editor whose view holds the window's keyboard focus (the window's own
    // when no extra pane's does): where every command that is not the window's
    // own goes, and whose state the status line shows.
    EditorViewController* focusedEditor() const;

    // ---- pane headers and document menus
    // The headers showing `document` read its name and marks again, as its tab does.
    void refreshHeaders(const Document& document);
    // The document menu of a pane (none: the primary pane).
    QMenu* makeDocumentMenu(EditorPaneHost* host);
    void popUpDocumentMenu(EditorPaneHost* host);
    // A choice of a pane menu: a document, or none for "開啟檔案…".
    void menuItemSelected(EditorPaneHost* host, const std::shared_ptr<Document>& document);
    void openFileInPane(EditorPaneHost* host);

    // ---- split editor
    bool isSplitVisible() const override { return m_splitVisible; }
    // The Markdown preview took the split slot.
    void setSplitVisible(bool visible) override { m_splitVisible = visible; }
    bool hasSplitTextView() const override { return splitTextView() != nullptr; }
    // The share of the split area given to the left column, 0.2 to 0.8.
    double splitRatio() const { return m_splitRatio; }
    void setSplitRatio(double ratio) { m_splitRatio = ratio; }
    EditorTextView* splitTextView() const;
    SplitDividerView* splitDivider() const;
    // A Markdown document's preview on and off; any other document's two-pane layout.
    void toggleSplitEditor();
    void createSplitEditor();
    void removeSplitEditor() override;
    void widenSplit();
    void narrowSplit();
    void dragSplitDivider(double delta);
    // The editor area's width: the view less scroller, sidebar and minimap.
    double editorAreaWidth() const;
    // Places the split slot's second column (text view or preview) and its
    // divider inside the editor area `area` (root-view coordinates: right of
    // the sidebar, above the status bar).
    void layoutSplit(const QRectF& area, bool grid);

private:
    // Records the document it shows.
    friend class EditorPaneHost;

    QWidget* window() const;
    // Makes and drops hosts until there is one for each extra pane of the model.
    void syncHosts(const PaneTree::LayoutChange& change);
    void restoreFocusAfterPaneRemoval(QWidget* previous);
    PaneHeaderView* ensurePrimaryHeader();
    // The divider between the split slot's two columns, made on first use.
    void ensureSplitDivider();

    EditorViewController& m_owner;
    EditorFactory m_editorFactory;
    PaneTree m_model;
    QList<std::shared_ptr<EditorPaneHost>> m_hosts;
    QPointer<PaneHeaderView> m_primaryHeader;
    bool m_splitVisible = false;
    double m_splitRatio = 0.5;
    QPointer<EditorTextView> m_splitTextView;
    QPointer<SplitDividerView> m_splitDivider;
};
