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

EditorPaneTree::~EditorPaneTree() = default;

PaneHeaderView* EditorPaneTree::primaryHeader() const
{
    return m_primaryHeader;
}

QWidget* EditorPaneTree::window() const
{
    return m_owner.isViewLoaded() ? m_owner.view()->window() : nullptr;
}

void EditorPaneTree::setLayout(EditorPaneLayout layout)
{
    if (m_owner.isPaneMode())
        return;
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
        m_layout = EditorPaneLayout::single;
        discardPaneEditors();
        Q_EMIT m_owner.chrome().paneLayoutReset();
        m_owner.layoutBareEditor(false);
        m_owner.bringChromeToFront();
        m_owner.updateWindowTitle();
        m_owner.updateStatusBar();
        refocus();
        return;
    }
    if (m_splitVisible)
        removeSplitEditor();
    m_layout = layout;
    const int wanted = PaneLayouts::extraPaneCount(layout);
    while (m_hosts.size() > wanted) {
        const std::shared_ptr<EditorPaneHost> host = m_hosts.takeLast();
        host->editor()->releasePaneEditorResources();
    }
    while (m_hosts.size() < wanted) {
        std::shared_ptr<EditorPaneHost> host = EditorPaneHost::make(&m_owner, m_editorFactory());
        host->container()->hide();
        m_hosts.append(std::move(host));
    }
    for (qsizetype i = 0; i < m_hosts.size(); ++i)
        m_hosts[i]->container()->setVisible(i < wanted);
    for (qsizetype i = 0; i < wanted; ++i) {
        const std::shared_ptr<EditorPaneHost>& host = m_hosts[i];
        if (host->document())
            continue;
        const QList<std::shared_ptr<Document>> available = availableDocuments(host.get());
        host->setDocument(available.isEmpty() ? nullptr : available.first());
    }
    m_owner.layoutBareEditor(false);
    m_owner.bringChromeToFront();
    if (m_primaryHeader)
        m_primaryHeader->setDocument(m_owner.document());
    m_owner.updateWindowTitle();
    m_owner.updateStatusBar();
    refocus();
}

std::optional<PaneLayouts::GridFrames> EditorPaneTree::gridFrames() const
{
    if (m_layout == EditorPaneLayout::single || m_splitVisible || m_owner.chrome().splitColumnFillsArea()
        || !m_owner.isViewLoaded())
        return std::nullopt;
    const QWidget& root = *m_owner.view();
    return PaneLayouts::gridFrames(m_layout, m_owner.sidebarIsVisible() ? m_owner.sidebarPreferredWidth() : 0,
                                   m_owner.chromeTopInset(),
                                   m_owner.isStatusBarVisible() ? EditorLayoutMetrics::statusBarHeight : 0, root.width(),
                                   root.height());
}

void EditorPaneTree::layoutHosts(const QList<QRectF>& frames, std::optional<QRectF> primaryFrame)
{
    const int shown = PaneLayouts::extraPaneCount(m_layout);
    for (qsizetype i = 0; i < m_hosts.size(); ++i) {
        EditorPaneHost& host = *m_hosts[i];
        if (i < shown && i < frames.size()) {
            host.container()->show();
            host.container()->setGeometry(m_owner.view()->frameFromBottomLeft(frames[i]));
            host.layoutContent();
        } else {
            host.container()->hide();
        }
    }
    if (primaryFrame && m_layout != EditorPaneLayout::single && !m_splitVisible) {
        PaneHeaderView* header = ensurePrimaryHeader();
        header->show();
        header->setGeometry(m_owner.view()->frameFromBottomLeft(QRectF(primaryFrame->left(),
                                                               primaryFrame->top() + primaryFrame->height()
                                                                   - PaneLayouts::headerHeight,
                                                               primaryFrame->width(), PaneLayouts::headerHeight)));
        header->setDocument(m_owner.document());
        header->raise();
    } else if (m_primaryHeader) {
        m_primaryHeader->hide();
    }
}

QList<std::shared_ptr<Document>> EditorPaneTree::availableDocuments(const EditorPaneHost* host) const
{
    QSet<QUuid> excluded;
    for (const std::shared_ptr<EditorPaneHost>& other : m_hosts)
        if (other.get() != host && other->document())
            excluded.insert(other->document()->tabID);
    if (host && m_owner.document())
        excluded.insert(m_owner.document()->tabID);
    QList<std::shared_ptr<Document>> result;
    for (const std::shared_ptr<Document>& document : m_owner.windowDocuments())
        if (!excluded.contains(document->tabID))
            result.append(document);
    return result;
}

void EditorPaneTree::discardPaneEditors()
{
    const QList<std::shared_ptr<EditorPaneHost>> hosts = std::exchange(m_hosts, {});
    for (const std::shared_ptr<EditorPaneHost>& host : hosts)
        host->editor()->releasePaneEditorResources();
    m_layout = EditorPaneLayout::single;
    if (m_primaryHeader)
        delete m_primaryHeader.data();
    m_owner.layoutBareEditor(false);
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
    const qsizetype shown = std::min<qsizetype>(m_hosts.size(), PaneLayouts::extraPaneCount(m_layout));
    for (qsizetype i = 0; i < shown; ++i)
        editors.append(m_hosts[i]->editor());
    return editors;
}

EditorViewController* EditorPaneTree::focusedEditor() const
{
    QWidget* top = window();
    QWidget* focused = top ? top->focusWidget() : QApplication::focusWidget();
    for (EditorViewController* pane : shownPaneEditors())
        if (focused && pane->editorTextView() == focused)
            return pane;
    return &m_owner;
}

void EditorPaneTree::focusNextPane()
{
    if (m_layout == EditorPaneLayout::single || m_owner.isPaneMode())
        return;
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
    const qsizetype next = (current + 1) % editors.size();
    if (EditorTextView* view = editors[next]->editorTextView())
        view->setFocus(Qt::OtherFocusReason);
    if (next > 0)
        m_hosts[next - 1]->setDocument(m_hosts[next - 1]->document());
}
