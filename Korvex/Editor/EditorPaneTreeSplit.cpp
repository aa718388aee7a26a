// The split editor: the editor area in two columns. A Markdown document shows
// its preview on the right; any other document shows a second text view on the
// same storage, which the window's own commands replace by the two-pane layout.
#include "EditorPaneTree.h"

#include "EditorViewController.h"

#include "EditorChrome.h"
#include "EditorLayoutMetrics.h"
#include "EditorRootView.h"
#include "EditorSettings.h"
#include "EditorTextView.h"
#include "SplitDividerView.h"
#include "SplitGeometry.h"

#include <Korvex/Documents/Document.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>

#include <algorithm>

EditorTextView* EditorPaneTree::splitTextView() const
{
    return m_splitTextView;
}

SplitDividerView* EditorPaneTree::splitDivider() const
{
    return m_splitDivider;
}

void EditorPaneTree::toggleSplitEditor()
{
    // Leaving the grid from a pane: that pane's document is the one toggled.
    if (layout() != EditorPaneLayout::single && !m_splitVisible)
        showFocusedPaneDocumentInWindow();
    if (!m_owner.isMarkdownDocument()) {
        setLayout(layout() == EditorPaneLayout::single ? EditorPaneLayout::two : EditorPaneLayout::single);
        return;
    }
    if (m_splitVisible) {
        removeSplitEditor();
        Platform::UserDefaults::standard().set(QStringLiteral("MarkdownPreviewAutoOpen"), false);
        return;
    }
    createSplitEditor();
}

void EditorPaneTree::createSplitEditor()
{
    // A Markdown document shows its preview in the slot instead.
    if (m_owner.isMarkdownDocument() && !m_owner.chrome().splitColumnWidget() && m_owner.chrome().openSplitColumn())
        return;
    if (m_splitTextView || !m_owner.editorTextView() || !m_owner.isViewLoaded())
        return;
    auto* view = new EditorTextView(m_owner.view());
    view->setObjectName(QStringLiteral("SplitTextView"));
    view->setTextStorage(m_owner.editorTextView()->textStorage());
    view->setFont(m_owner.editorTextView()->font());
    view->setLineHeightMultiple(m_owner.editorTextView()->layoutManager().lineHeightMultiple());
    view->wordWrapEnabled = m_owner.isWordWrapEnabled();
    view->setWordWrap(m_owner.isWordWrapEnabled());
    view->autoIndentEnabled = EditorSettings::storedBool(QStringLiteral("AutoIndent"), true);
    const qint64 tabWidth = EditorSettings::integer(QStringLiteral("EditorTabWidth"));
    view->setTabWidth(tabWidth < 2 ? 1 : int(std::min<qint64>(tabWidth, 16)));
    view->useSoftTabs = EditorSettings::storedBool(QStringLiteral("SoftTabs"), true);
    view->showsLineNumbers = m_owner.editorTextView()->showsLineNumbers;
    view->setTextContainerInset(QSizeF(view->showsLineNumbers ? 50 : 5, 4));
    view->bracketColor = m_owner.editorTextView()->bracketColor;
    view->isFoldedDisplay = m_owner.foldsActive();
    view->setFileLineNumbers(m_owner.editorTextView()->fileLineNumbers());
    view->setEditable(true);
    // One history per document, whichever view edits it.
    view->setDocumentUndoManager([weak = std::weak_ptr<Document>(m_owner.document())]() -> Platform::UndoManager* {
        const std::shared_ptr<Document> document = weak.lock();
        return document ? &document->undoManager() : nullptr;
    });
    QPointer<EditorViewController> self(&m_owner);
    view->onExtraCursorsChanged = [self] {
        if (self)
            self->updateStatusBar();
    };
    view->onUnfoldRequest = [self] {
        if (self)
            self->unfoldAllFolds();
    };
    // Its edits are the document's: announced once, as the window's view's are.
    Q_EMIT m_owner.chrome().textViewAdded(view);
    view->rebuildLineStarts();
    view->updateLineNumberLabels();
    view->show();
    ensureSplitDivider();
    m_splitTextView = view;
    m_splitVisible = true;
    m_owner.relayout();
    m_owner.applyTheme(EditorViewController::resolvedEditorTheme());
    m_owner.scheduleSyntaxHighlight();
    m_owner.updateStatusBar();
    m_owner.editorTextView()->update();
    view->update();
}

void EditorPaneTree::ensureSplitDivider()
{
    if (m_splitDivider || !m_owner.isViewLoaded())
        return;
    auto* divider = new SplitDividerView(m_owner.view());
    divider->onDrag = [this, self = QPointer<EditorViewController>(&m_owner)](double delta) {
        if (self)
            dragSplitDivider(delta);
    };
    m_splitDivider = divider;
}

void EditorPaneTree::removeSplitEditor()
{
    if (!m_splitVisible && !m_splitTextView && !m_owner.chrome().splitColumnWidget())
        return;
    m_owner.chrome().closeSplitColumn();
    if (m_owner.editorTextView()) {
        m_owner.editorTextView()->show();
        m_owner.editorTextView()->setEditable(true);
    }
    if (m_splitTextView) {
        m_splitTextView->onUnfoldRequest = {};
        m_splitTextView->onExtraCursorsChanged = {};
        // A fresh storage first, so that the shared one loses this view's caches.
        m_splitTextView->setTextStorage(std::make_shared<Platform::TextStorage>());
        delete m_splitTextView.data();
    }
    if (m_splitDivider)
        m_splitDivider->hide();
    m_splitVisible = false;
    m_owner.relayout();
    m_owner.updateStatusBar();
}

void EditorPaneTree::widenSplit()
{
    if (!m_splitVisible)
        return;
    m_splitRatio = SplitGeometry::clampedRatio(m_splitRatio + SplitGeometry::ratioStep);
    m_owner.relayout();
}

void EditorPaneTree::narrowSplit()
{
    if (!m_splitVisible)
        return;
    m_splitRatio = SplitGeometry::clampedRatio(m_splitRatio - SplitGeometry::ratioStep);
    m_owner.relayout();
}

double EditorPaneTree::editorAreaWidth() const
{
    if (!m_owner.isViewLoaded())
        return 0;
    const double sideColumn = gridFrames() ? 0 : m_owner.chrome().sideColumnWidth();
    const double sidebar = m_owner.sidebarIsVisible() ? m_owner.sidebarPreferredWidth() : 0;
    return m_owner.view()->width() - EditorLayoutMetrics::scrollerWidth - sidebar - sideColumn;
}

void EditorPaneTree::dragSplitDivider(double delta)
{
    m_splitRatio = SplitGeometry::draggedRatio(m_splitRatio, delta, editorAreaWidth());
    m_owner.relayout();
}

void EditorPaneTree::layoutSplit(const QRectF& area, bool grid)
{
    const double top = area.y();
    const double height = area.height();
    const SplitGeometry::Columns columns = SplitGeometry::columns(area.width(), m_splitRatio);
    const QRect divider = QRectF(area.x() + columns.dividerX, top, SplitGeometry::dividerWidth, height).toRect();
    const QRect rightColumn = QRectF(area.x() + columns.rightX, top, columns.rightWidth, height).toRect();
    if (m_splitTextView) {
        m_splitTextView->setGeometry(rightColumn);
        m_splitTextView->setVisible(!grid);
        m_splitTextView->setWordWrap(m_owner.isWordWrapEnabled());
        m_splitTextView->setContentOffset(m_owner.textScrollOffset());
        m_splitTextView->updateLineNumberLabels();
        m_splitTextView->updateHintLabels();
        m_splitTextView->update();
        if (m_splitDivider) {
            m_splitDivider->setGeometry(divider);
            m_splitDivider->setVisible(m_splitVisible && !grid && m_owner.editorTextView()->isVisible());
            m_splitDivider->raise();
        }
    } else if (QWidget* preview = m_owner.chrome().splitColumnWidget()) {
        const bool alone = m_owner.chrome().splitColumnFillsArea();
        preview->setGeometry(alone ? area.toRect() : rightColumn);
        preview->setVisible(!grid);
        ensureSplitDivider();
        m_splitDivider->setGeometry(divider);
        m_splitDivider->setVisible(!grid && !alone);
        m_splitDivider->raise();
    } else if (m_splitDivider) {
        m_splitDivider->hide();
    }
}
