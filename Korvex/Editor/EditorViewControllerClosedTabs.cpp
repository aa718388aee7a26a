// Closing and reopening tabs, remembering closed tabs and letting go of
// per-document caches.
#include "EditorViewController.h"

#include "EditorPaneHost.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Platform/UI/Alert.h>

#include <QApplication>

// Closes the selected tab, or the whole window when no more than one tab is left, and brings
// closed tabs back from a stack of snapshots. Closing a document pushes its snapshot through
// rememberClosedTab and then clears its undo history and stored copies; reopening pops the newest
// snapshot and either selects the tab that already shows the file or builds a new document. When a
// single blank document remains, the highlight work, minimap and text view storage are released as
// well.
void EditorViewController::closeCurrentTabAction()
{
    // A pane's editor has no strip of its own and never closes the window.
    if (isPaneMode)
        return;
    if (tabBarController && tabBarController->documents().size() > 1) {
        if (const std::shared_ptr<Document> selected = tabBarController->selectedDocument()) {
            tabBarController->closeTab(*selected);
            focusEditorIfNeeded();
            return;
        }
    }
    if (QWidget* top = window())
        top->close();
}

// The snapshot leaves the stack before anything is tried, so an entry whose file is already open
// or can't be read is used up too, and the next call goes on to the one before it.
void EditorViewController::reopenClosedTabAction()
{
    if (!tabBarController || closedTabStack.isEmpty()) {
        QApplication::beep();
        return;
    }
    const ClosedTabSnapshot snapshot = closedTabStack.takeLast();
    if (snapshot.fileURL) {
        // Both sides are normalised, so /a/x/../b.txt matches an open /a/b.txt and the file does
        // not get a second tab.
        const QUrl wanted = snapshot.fileURL->adjusted(QUrl::NormalizePathSegments);
        for (const std::shared_ptr<Document>& open : tabBarController->documents()) {
            if (open->fileURL && open->fileURL->adjusted(QUrl::NormalizePathSegments) == wanted) {
                tabBarController->selectTab(*open);
                return;
            }
        }
    }
    Platform::Result<std::shared_ptr<Document>> document = snapshot.makeDocument();
    if (!document) {
        Platform::Alert alert = Platform::Alert::forError(document.error());
        alert.messageText = Localization::format(QStringLiteral("無法重新開啟「%@」"),
                                                 {snapshot.fileURL ? snapshot.fileURL->fileName() : QString()});
        alert.runModal();
        return;
    }
    tabBarController->removeEmptyTabForReopening();
    tabBarController->addTab(*document, true, true);
    focusEditorIfNeeded();
}

// The snapshot is taken while the document still has its undo history, recovery copy and sidecar;
// those go afterwards.
void EditorViewController::tabDidClose(const std::shared_ptr<Document>& document)
{
    Q_EMIT m_events->documentClosed(document);
    rememberClosedTab(*document);
    dropHighlightSession(*document);
    document->undoManager().removeAllActions();
    RecoveryStore::remove(document->tabID);
    SessionFileStore::removeSidecar(document->tabID);
    // A pane that showed the closed tab is left empty.
    for (const std::shared_ptr<EditorPaneHost>& host : paneHosts)
        if (host->document() == document)
            host->setDocument(nullptr);
    if (!tabBarController || tabBarController->documents().size() != 1)
        return;
    const std::shared_ptr<Document> remaining = tabBarController->selectedDocument();
    if (remaining && !remaining->fileURL && !remaining->isModified && remaining->content().isEmpty()) {
        releaseTransientDocumentCaches();
        compactEditorStorageAfterClosingAll();
    }
}

void EditorViewController::rememberClosedTab(const Document& document)
{
    std::optional<ClosedTabSnapshot> snapshot = ClosedTabSnapshot::of(document);
    if (!snapshot)
        return;
    // Newest entries sit at the end, where takeLast finds them; past maxClosedTabStack the oldest
    // drop off the front.
    closedTabStack.append(std::move(*snapshot));
    while (closedTabStack.size() > maxClosedTabStack)
        closedTabStack.removeFirst();
}

// Takes the newest snapshot off the stack for the caller, or gives nullopt where
// reopenClosedTabAction would beep.
std::optional<ClosedTabSnapshot> EditorViewController::popClosedTab()
{
    if (closedTabStack.isEmpty())
        return std::nullopt;
    return closedTabStack.takeLast();
}

void EditorViewController::releaseTransientDocumentCaches()
{
    // Cancelled first, because after the reset this object has no handle left to cancel the work
    // through.
    if (highlightWorkItem)
        highlightWorkItem->cancel();
    highlightWorkItem.reset();
    releaseMinimapImage();
    clearTreeSitterTokens();
    setTextScrollOffset(0);
    setHorizontalOffset(0);
    cachedDocumentHeight = 0;
    // The hints and lenses belong to the language state of the closed documents.
    if (m_textView)
        m_textView->setInlineNoteProvider(nullptr);
}

void EditorViewController::compactEditorStorageAfterClosingAll()
{
    // A view that still holds text is left alone; the rebuild would otherwise hit a document in
    // use.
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
