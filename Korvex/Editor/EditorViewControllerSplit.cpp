// The split editor: the editor area in two columns. A Markdown document shows
// its preview on the right; any other document shows a second text view on the
// same storage, which the window's own commands replace by the two-pane layout.
#include "EditorViewController.h"

#include "EditorLanguageFeature.h"
#include "EditorLayoutMetrics.h"
#include "EditorMarkdownMode.h"
#include "EditorMinimapFeature.h"
#include "EditorRootView.h"
#include "EditorSettings.h"
#include "EditorTextView.h"
#include "SplitDividerView.h"
#include "SplitGeometry.h"

#include <Korvex/Documents/Document.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>

#include <algorithm>

void EditorViewController::menuToggleSplitEditor()
{
    if (isPaneMode)
        return;
    if (!isMarkdownDocument()) {
        setPaneLayout(paneLayout == EditorPaneLayout::single ? EditorPaneLayout::two : EditorPaneLayout::single);
        return;
    }
    if (isSplitVisible) {
        removeSplitEditor();
        Platform::UserDefaults::standard().set(QStringLiteral("MarkdownPreviewAutoOpen"), false);
        return;
    }
    createSplitEditor();
}

void EditorViewController::createSplitEditor()
{
    // A Markdown document shows its preview in the slot instead.
    if (isMarkdownDocument() && !m_markdown->previewView() && m_markdown->createMarkdownPreview())
        return;
    if (splitTextView || !m_textView || !m_view)
        return;
    auto* view = new EditorTextView(m_view);
    view->setObjectName(QStringLiteral("SplitTextView"));
    view->setTextStorage(m_foldedStorage ? m_foldedStorage : m_textView->textStorage());
    view->setFont(m_textView->font());
    view->setLineHeightMultiple(m_textView->layoutManager().lineHeightMultiple());
    view->wordWrapEnabled = isWordWrapEnabled;
    view->setWordWrap(isWordWrapEnabled);
    view->autoIndentEnabled = EditorSettings::storedBool(QStringLiteral("AutoIndent"), true);
    const qint64 tabWidth = EditorSettings::integer(QStringLiteral("EditorTabWidth"));
    view->setTabWidth(tabWidth < 2 ? 1 : int(std::min<qint64>(tabWidth, 16)));
    view->useSoftTabs = EditorSettings::storedBool(QStringLiteral("SoftTabs"), true);
    view->showsLineNumbers = m_textView->showsLineNumbers;
    view->setTextContainerInset(QSizeF(view->showsLineNumbers ? 50 : 5, 4));
    view->bracketColor = m_textView->bracketColor;
    view->isFoldedDisplay = foldsActive;
    view->setFileLineNumbers(m_textView->fileLineNumbers());
    view->setEditable(true);
    // One history per document, whichever view edits it.
    view->setDocumentUndoManager([weak = std::weak_ptr<Document>(m_document)]() -> Platform::UndoManager* {
        const std::shared_ptr<Document> document = weak.lock();
        return document ? &document->undoManager() : nullptr;
    });
    QPointer<EditorViewController> self(this);
    view->onExtraCursorsChanged = [self] {
        if (self)
            self->updateStatusBar();
    };
    view->onUnfoldRequest = [self] {
        if (self)
            self->unfoldAllFolds();
    };
    // Its edits are the document's: announced once, as the window's view's are.
    m_language->attachGestures(*view);
    view->rebuildLineStarts();
    view->updateLineNumberLabels();
    view->show();
    ensureSplitDivider();
    splitTextView = view;
    isSplitVisible = true;
    layoutBareEditor(false);
    applyTheme(resolvedEditorTheme());
    scheduleSyntaxHighlight();
    updateStatusBar();
    m_textView->update();
    view->update();
}

void EditorViewController::ensureSplitDivider()
{
    if (splitDivider || !m_view)
        return;
    auto* divider = new SplitDividerView(m_view);
    divider->onDrag = [self = QPointer<EditorViewController>(this)](double delta) {
        if (self)
            self->dragSplitDivider(delta);
    };
    splitDivider = divider;
}

void EditorViewController::removeSplitEditor()
{
    if (!isSplitVisible && !splitTextView && !m_markdown->previewView())
        return;
    m_markdown->closePreview();
    if (m_textView) {
        m_textView->show();
        m_textView->setEditable(true);
    }
    if (splitTextView) {
        splitTextView->onUnfoldRequest = {};
        splitTextView->onExtraCursorsChanged = {};
        // A fresh storage first, so that the shared one loses this view's caches.
        splitTextView->setTextStorage(std::make_shared<Platform::TextStorage>());
        delete splitTextView.data();
    }
    if (splitDivider)
        splitDivider->hide();
    isSplitVisible = false;
    layoutBareEditor(false);
    updateStatusBar();
}

void EditorViewController::menuWidenSplit()
{
    if (!isSplitVisible)
        return;
    splitRatio = SplitGeometry::clampedRatio(splitRatio + SplitGeometry::ratioStep);
    layoutBareEditor(false);
}

void EditorViewController::menuNarrowSplit()
{
    if (!isSplitVisible)
        return;
    splitRatio = SplitGeometry::clampedRatio(splitRatio - SplitGeometry::ratioStep);
    layoutBareEditor(false);
}

double EditorViewController::editorAreaWidth() const
{
    if (!m_view)
        return 0;
    const bool minimapShown = isMinimapVisible && m_minimap->canDisplay() && !paneGridFrames();
    return m_view->width() - EditorLayoutMetrics::scrollerWidth - (sidebarIsVisible ? sidebarPreferredWidth : 0)
        - (minimapShown ? EditorMinimapFeature::width : 0);
}

void EditorViewController::dragSplitDivider(double delta)
{
    splitRatio = SplitGeometry::draggedRatio(splitRatio, delta, editorAreaWidth());
    layoutBareEditor(false);
}
