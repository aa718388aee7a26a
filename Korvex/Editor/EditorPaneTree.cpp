// One, two or four editors in a window: the layouts, the grid and the focus
// moving from pane to pane.
#include "EditorPaneTree.h"

#include "EditorViewController.h"

#include "EditorChrome.h"
#include "EditorLayoutMetrics.h"
#include "EditorPaneHost.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "PaneHeaderView.h"

#include <Korvex/Documents/Document.h>

#include <QApplication>

#include <algorithm>

EditorPaneTree::EditorPaneTree(EditorViewController& owner)
    : m_owner(owner)
{
}

EditorPaneTree::~EditorPaneTree()
{
    // The hosts read their documents from the model: they go first.
    m_hosts.clear();
}

PaneHeaderView* EditorPaneTree::primaryHeader() const
{
    return m_primaryHeader;
}

QWidget* EditorPaneTree::window() const
{
    return m_owner.isViewLoaded() ? m_owner.view()->window() : nullptr;
}

void EditorPaneTree::showSinglePane()
{
    // Setting the single layout again would still reset the panes' chrome.
    if (!isSinglePane())
        setLayout(EditorPaneLayout::single);
}

void EditorPaneTree::setLayout(EditorPaneLayout layout)
{
    QWidget* top = window();
    // Held weakly: the focused view may be a pane's, which the change deletes.
    const QPointer<QWidget> previous = top ? top->focusWidget() : nullptr;
    const bool hadFocus = previous != nullptr;
    const auto refocus = [this, &previous, hadFocus] {
        if (hadFocus && !previous && m_owner.editorTextView() && window())
            m_owner.editorTextView()->setFocus(Qt::OtherFocusReason);  // the focused pane is gone
        else
            restoreFocusAfterPaneRemoval(previous);
    };
    if (layout == EditorPaneLayout::single) {
        discardPaneEditors();
        Q_EMIT m_owner.chrome().paneLayoutReset();
        m_owner.relayout();
        m_owner.bringChromeToFront();
        m_owner.updateWindowTitle();
        m_owner.updateStatusBar();
        refocus();
        return;
    }
    if (m_splitVisible)
        removeSplitEditor();
    syncHosts(m_model.setLayout(layout));
    for (const std::shared_ptr<EditorPaneHost>& host : m_hosts)
        host->container()->show();
    for (const auto& [pane, document] :
         m_model.choicesForEmptyPanes(m_owner.windowDocuments(), m_owner.document().get()))
        m_hosts[m_model.indexOf(pane)]->setDocument(document);
    m_owner.relayout();
    m_owner.bringChromeToFront();
    if (m_primaryHeader)
        m_primaryHeader->setDocument(m_owner.document());
    m_owner.updateWindowTitle();
    m_owner.updateStatusBar();
    refocus();
}

void EditorPaneTree::syncHosts(const PaneTree::LayoutChange& change)
{
    for (const PaneTree::PaneId gone : change.removed) {
        for (qsizetype i = m_hosts.size() - 1; i >= 0; --i) {
            if (m_hosts[i]->id() != gone)
                continue;
            const std::shared_ptr<EditorPaneHost> host = m_hosts.takeAt(i);
            host->editor()->releasePaneEditorResources();
        }
    }
    for (const PaneTree::PaneId pane : change.added) {
        std::shared_ptr<EditorPaneHost> host = EditorPaneHost::make(&m_owner, pane, m_editorFactory());
        host->container()->hide();
        m_hosts.append(std::move(host));
    }
}

std::optional<PaneLayouts::GridFrames> EditorPaneTree::gridFrames() const
{
    if (m_splitVisible || m_owner.chrome().splitColumnFillsArea() || !m_owner.isViewLoaded())
        return std::nullopt;
    const QWidget& root = *m_owner.view();
    return m_model.frames({.sidebarWidth = m_owner.sidebarIsVisible() ? m_owner.sidebarPreferredWidth() : 0,
                           .topInset = m_owner.chromeTopInset(),
                           .bottomInset = m_owner.chrome().bottomBarHeight(),
                           .width = double(root.width()),
                           .height = double(root.height())});
}

void EditorPaneTree::layoutHosts(const QList<QRectF>& frames, std::optional<QRectF> primaryFrame)
{
    const qsizetype shown = m_model.extraPaneCount();
    for (qsizetype i = 0; i < m_hosts.size(); ++i) {
        EditorPaneHost& host = *m_hosts[i];
        if (i < shown && i < frames.size()) {
            host.container()->show();
            host.container()->setGeometry(frames[i].toRect());
            host.layoutContent();
        } else {
            host.container()->hide();
        }
    }
    if (primaryFrame && m_model.layout() != EditorPaneLayout::single && !m_splitVisible) {
        PaneHeaderView* header = ensurePrimaryHeader();
        header->show();
        header->setGeometry(PaneTree::headerFrame(*primaryFrame).toRect());
        header->setDocument(m_owner.document());
        header->raise();
    } else if (m_primaryHeader) {
        m_primaryHeader->hide();
    }
}

QList<std::shared_ptr<Document>> EditorPaneTree::availableDocuments(const EditorPaneHost* host) const
{
    return m_model.availableDocuments(host ? host->id() : PaneTree::primary, m_owner.windowDocuments(),
                                      m_owner.document().get());
}

void EditorPaneTree::refreshHeaders(const Document& document)
{
    if (m_primaryHeader && m_primaryHeader->document().get() == &document)
        m_primaryHeader->setDocument(m_primaryHeader->document());
    for (const std::shared_ptr<EditorPaneHost>& host : std::as_const(m_hosts)) {
        if (host->header()->document().get() == &document)
            host->header()->setDocument(host->header()->document());
    }
}

void EditorPaneTree::discardPaneEditors()
{
    syncHosts(m_model.setLayout(EditorPaneLayout::single));
    if (m_primaryHeader)
        delete m_primaryHeader.data();
    m_owner.relayout();
}

void EditorPaneTree::showFocusedPaneDocumentInWindow()
{
    EditorViewController* focused = focusedEditor();
    if (focused == &m_owner)
        return;
    for (const std::shared_ptr<EditorPaneHost>& host : std::as_const(m_hosts)) {
        const std::shared_ptr<Document> document = host->document();
        if (host->editor() != focused || !document)
            continue;
        // The pane's place in the document, in the full text's terms.
        focused->unfoldAllFolds();
        if (EditorTextView* view = focused->editorTextView()) {
            document->selectedRange = view->selectedRange();
            document->cursorPosition = document->selectedRange.location;
        }
        document->scrollPosition = QPointF(0, focused->textScrollOffset());
        m_owner.selectDocumentTab(document);
        return;
    }
}

void EditorPaneTree::restoreFocusAfterPaneRemoval(QWidget* previous)
{
    QWidget* top = window();
    if (!top || top == m_owner.view() || !m_owner.editorTextView() || !previous || previous == m_owner.editorTextView())
        return;
    if (previous->window() != top || !previous->isVisible())
        m_owner.editorTextView()->setFocus(Qt::OtherFocusReason);
}

QList<EditorViewController*> EditorPaneTree::shownPaneEditors() const
{
    QList<EditorViewController*> editors;
    for (const std::shared_ptr<EditorPaneHost>& host : m_hosts)
        editors.append(host->editor());
    return editors;
}

EditorViewController* EditorPaneTree::focusedEditor() const
{
    QWidget* top = window();
    QWidget* focused = top ? top->focusWidget() : QApplication::focusWidget();
    if (!focused)
        return &m_owner;
    // Anything inside a pane's view (its text, its find bar) counts as that pane.
    for (EditorViewController* pane : shownPaneEditors())
        if (pane->isViewLoaded() && (pane->view() == focused || pane->view()->isAncestorOf(focused)))
            return pane;
    return &m_owner;
}

void EditorPaneTree::focusNextPane()
{
    QList<EditorViewController*> editors{&m_owner};
    editors += shownPaneEditors();
    QWidget* top = window();
    QWidget* focused = top ? top->focusWidget() : QApplication::focusWidget();
    qsizetype current = 0;
    for (qsizetype i = 0; i < editors.size(); ++i) {
        EditorTextView* view = editors[i]->editorTextView();
        if (!view || view == focused) {
            current = i;
            break;
        }
    }
    const std::optional<qsizetype> next = m_model.nextInFocusOrder(current);
    if (!next)
        return;
    if (EditorTextView* view = editors[*next]->editorTextView())
        view->setFocus(Qt::OtherFocusReason);
    if (*next > 0)
        m_hosts[*next - 1]->setDocument(m_hosts[*next - 1]->document());
}
