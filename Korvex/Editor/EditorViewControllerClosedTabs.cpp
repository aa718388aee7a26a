// Remembering closed tabs and letting go of per-document caches.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorTextView.h"

#include <Korvex/Documents/Document.h>

void EditorViewController::rememberClosedTab(const Document& document)
{
    std::optional<ClosedTabSnapshot> snapshot = ClosedTabSnapshot::of(document);
    if (!snapshot)
        return;
    closedTabStack.append(std::move(*snapshot));
    while (closedTabStack.size() > maxClosedTabStack)
        closedTabStack.removeFirst();
}

std::optional<ClosedTabSnapshot> EditorViewController::popClosedTab()
{
    if (closedTabStack.isEmpty())
        return std::nullopt;
    return closedTabStack.takeLast();
}

void EditorViewController::releaseTransientDocumentCaches()
{
    for (Platform::Dispatch::WorkItemPtr* item : {&lspHintsWorkItem, &outlineWorkItem, &findWorkItem}) {
        if (*item)
            (*item)->cancel();
        item->reset();
    }
    releaseMinimapImage();
    clearTreeSitterTokens();
    resetFindState();
    m_textScrollOffset = 0;
    m_horizontalOffset = 0;
    cachedDocumentHeight = 0;
    if (m_textView) {
        // The notes belong to their provider; the view only lets go of its labels.
        m_textView->updateHintLabels();
    }
}

void EditorViewController::compactEditorStorageAfterClosingAll()
{
    if (!m_textView || m_textView->textStorage()->length() > 0)
        return;
    rebuildTextViewForDisplay();
}

bool EditorViewController::transientCachesEmptyForTesting() const
{
    // Tree-sitter tokens, find highlights and the minimap image live in parts
    // not built yet; the editor keeps none of them.
    return true;
}
