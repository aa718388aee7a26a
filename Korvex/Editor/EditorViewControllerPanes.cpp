// One, two or four editors in a window: the layouts, the grid and the focus
// moving from pane to pane.
#include "EditorViewController.h"

#include "EditorLayoutMetrics.h"
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include "EditorPaneHost.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "PaneHeaderView.h"

#include <Korvex/Documents/Document.h>

#include <QApplication>

#include <algorithm>

void EditorViewController::setPaneLayout(EditorPaneLayout layout)
{
    if (isPaneMode)
        return;
    QWidget* top = window();
    // Held weakly: the focused view may be a pane's, which the change deletes.
    const QPointer<QWidget> previous = top ? top->focusWidget() : nullptr;
    const bool hadFocus = previous != nullptr;
    const auto refocus = [this, &previous, hadFocus] {
        if (hadFocus && !previous && m_textView && window())
            m_textView->setFocus(Qt::OtherFocusReason);  // the focused pane is gone
        else
            restoreEditorFocusAfterPaneRemoval(previous);
    };
    if (layout == EditorPaneLayout::single) {
        paneLayout = EditorPaneLayout::single;
        discardPaneEditors();
        m_markdown->updateMarkdownUI();
        layoutBareEditor(false);
        bringChromeToFront();
        updateWindowTitle();
        updateStatusBar();
        refocus();
        return;
    }
    if (isSplitVisible)
        removeSplitEditor();
    paneLayout = layout;
    const int wanted = PaneLayouts::extraPaneCount(layout);
    while (paneHosts.size() > wanted) {
        const std::shared_ptr<EditorPaneHost> host = paneHosts.takeLast();
        host->editor()->releasePaneEditorResources();
    }
    while (paneHosts.size() < wanted) {
        std::shared_ptr<EditorPaneHost> host = EditorPaneHost::make(this);
        host->container()->hide();
        paneHosts.append(std::move(host));
    }
    for (qsizetype i = 0; i < paneHosts.size(); ++i)
        paneHosts[i]->container()->setVisible(i < wanted);
    for (qsizetype i = 0; i < wanted; ++i) {
        const std::shared_ptr<EditorPaneHost>& host = paneHosts[i];
        if (host->document())
            continue;
        const QList<std::shared_ptr<Document>> available = availableDocuments(host.get());
        host->setDocument(available.isEmpty() ? nullptr : available.first());
    }
    layoutBareEditor(false);
    bringChromeToFront();
    if (primaryPaneHeader)
        primaryPaneHeader->setDocument(m_document);
    updateWindowTitle();
    updateStatusBar();
    refocus();
}

std::optional<PaneLayouts::GridFrames> EditorViewController::paneGridFrames() const
{
    if (paneLayout == EditorPaneLayout::single || isSplitVisible || m_markdown->hidesText() || !m_view)
        return std::nullopt;
    return PaneLayouts::gridFrames(paneLayout, sidebarIsVisible ? sidebarPreferredWidth : 0, chromeTopInset(),
                                   isStatusBarVisible ? EditorLayoutMetrics::statusBarHeight : 0, m_view->width(),
                                   m_view->height());
}

void EditorViewController::layoutPaneHosts(const QList<QRectF>& frames, std::optional<QRectF> primaryFrame)
{
    const int shown = PaneLayouts::extraPaneCount(paneLayout);
    for (qsizetype i = 0; i < paneHosts.size(); ++i) {
        EditorPaneHost& host = *paneHosts[i];
        if (i < shown && i < frames.size()) {
            host.container()->show();
            host.container()->setGeometry(m_view->frameFromBottomLeft(frames[i]));
            host.layoutContent();
        } else {
            host.container()->hide();
        }
    }
    if (primaryFrame && paneLayout != EditorPaneLayout::single && !isSplitVisible) {
        PaneHeaderView* header = ensurePrimaryPaneHeader();
        header->show();
        header->setGeometry(m_view->frameFromBottomLeft(QRectF(primaryFrame->left(),
                                                               primaryFrame->top() + primaryFrame->height()
                                                                   - PaneLayouts::headerHeight,
                                                               primaryFrame->width(), PaneLayouts::headerHeight)));
        header->setDocument(m_document);
        header->raise();
    } else if (primaryPaneHeader) {
        primaryPaneHeader->hide();
    }
}

QList<std::shared_ptr<Document>> EditorViewController::availableDocuments(const EditorPaneHost* host) const
{
    QSet<QUuid> excluded;
    for (const std::shared_ptr<EditorPaneHost>& other : paneHosts)
        if (other.get() != host && other->document())
            excluded.insert(other->document()->tabID);
    if (host && m_document)
        excluded.insert(m_document->tabID);
    QList<std::shared_ptr<Document>> result;
    for (const std::shared_ptr<Document>& document : windowDocuments())
        if (!excluded.contains(document->tabID))
            result.append(document);
    return result;
}

void EditorViewController::discardPaneEditors()
{
    const QList<std::shared_ptr<EditorPaneHost>> hosts = std::exchange(paneHosts, {});
    for (const std::shared_ptr<EditorPaneHost>& host : hosts)
        host->editor()->releasePaneEditorResources();
    paneLayout = EditorPaneLayout::single;
    if (primaryPaneHeader)
        delete primaryPaneHeader.data();
    layoutBareEditor(false);
}

void EditorViewController::releasePaneEditorResources()
{
    stopEditorWork();
    // The document keeps its text and history; the view lets go of both.
    if (m_textView)
        m_textView->setDocumentUndoManager({});
    setDocument(nullptr);
}

void EditorViewController::restoreEditorFocusAfterPaneRemoval(QWidget* previous)
{
    QWidget* top = window();
    if (!top || top == m_view || !m_textView || !previous || previous == m_textView)
        return;
    if (previous->window() != top || !previous->isVisible())
        m_textView->setFocus(Qt::OtherFocusReason);
}

QList<EditorViewController*> EditorViewController::shownPaneEditors() const
{
    QList<EditorViewController*> editors;
    const qsizetype shown = std::min<qsizetype>(paneHosts.size(), PaneLayouts::extraPaneCount(paneLayout));
    for (qsizetype i = 0; i < shown; ++i)
        editors.append(paneHosts[i]->editor());
    return editors;
}

EditorViewController* EditorViewController::focusedPaneEditor()
{
    QWidget* top = window();
    QWidget* focused = top ? top->focusWidget() : QApplication::focusWidget();
    for (EditorViewController* pane : shownPaneEditors())
        if (focused && pane->editorTextView() == focused)
            return pane;
    return this;
}

void EditorViewController::menuFocusNextPane()
{
    if (paneLayout == EditorPaneLayout::single || isPaneMode)
        return;
    QList<EditorViewController*> editors{this};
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
        paneHosts[next - 1]->setDocument(paneHosts[next - 1]->document());
}
