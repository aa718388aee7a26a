// Save, Save As, the save behind close and quit prompts, the close question,
// closing tabs and the tear-down of a closing window.
#include "EditorViewController.h"

#include "EditorChangeAnnouncer.h"
#include "EditorPaneTree.h"

#include "EditorPaneHost.h"
#include "EditorRootView.h"
#include "EditorHost.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorWindowSession.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/SavePanel.h>

#include <QFileInfo>
#include <QTimer>

namespace {

Platform::SavePanel makeSavePanel(const Document& document)
{
    Platform::SavePanel panel;
    panel.nameFieldStringValue = document.displayName();
    panel.canCreateDirectories = true;
    if (document.fileURL)
        panel.directory = QFileInfo(document.fileURL->toLocalFile()).absolutePath();
    return panel;
}

} // namespace

bool EditorViewController::writeDocument(const std::shared_ptr<Document>& document, const QUrl& url, bool reportError)
{
    const auto written = document->write(url);
    if (!written) {
        if (reportError)
            showError(written.error());
        return false;
    }
    // The file now holds the document's text: it may be written in place again.
    m_session->markLoaded(*document);
    DocumentDefaults::noteRecentDocument(*document);
    return true;
}

void EditorViewController::saveDocument()
{
    Q_EMIT m_events->pendingInputWanted();
    const std::shared_ptr<Document> document = m_document;
    if (!document)
        return;
    // A file that could not be read is never written over: it is saved elsewhere.
    // Nor is a deleted or moved file's name made again unasked: the panel offers
    // it, in its old folder, and the user says where.
    if (!document->fileURL || !document->fileURL->isLocalFile() || m_session->isUnloaded(*document)
        || document->fileWasDeleted) {
        saveAs();
        return;
    }
    if (!writeDocument(document, *document->fileURL, true))
        return;
    document->hasExternalChange = false;
    RecoveryStore::remove(document->tabID);
    updateWindowTitle();
    updateStatusBar();
    m_host.refreshRecentMenus();
    Q_EMIT m_events->documentSaved(document);
}

void EditorViewController::saveDocumentAs()
{
    saveAs();
}

void EditorViewController::saveAs()
{
    Q_EMIT m_events->pendingInputWanted();
    const std::shared_ptr<Document> document = m_document;
    if (!document)
        return;
    Platform::SavePanel panel = makeSavePanel(*document);
    QWidget* top = window();
    panel.beginSheet(top != m_view ? top : nullptr,
                     [self = QPointer<EditorViewController>(this), host = &m_host,
                      document](Platform::ModalResponse response, const QUrl& url) {
                         if (response != Platform::ModalResponse::ok || url.isEmpty())
                             return;
                         const auto written = document->write(url);
                         if (!written) {
                             Platform::Alert::forError(written.error()).runModal();
                             return;
                         }
                         SecurityScopedBookmarks::shared().activate(url);
                         DocumentDefaults::noteRecentDocument(*document);
                         document->hasExternalChange = false;
                         RecoveryStore::remove(document->tabID);
                         host->refreshRecentMenus();
                         if (!self)
                             return;
                         self->updateWindowTitle();
                         self->updateStatusBar();
                         self->scheduleSyntaxHighlight();
                         Q_EMIT self->m_events->documentSaved(document);
                     });
}

bool EditorViewController::persist(const std::shared_ptr<Document>& document)
{
    if (!document)
        return false;
    if (document->fileURL && document->fileURL->isLocalFile() && !m_session->isUnloaded(*document)
        && !document->fileWasDeleted) {
        if (!writeDocument(document, *document->fileURL, true))
            return false;
    } else {
        Platform::SavePanel panel = makeSavePanel(*document);
        if (panel.runModal() != Platform::ModalResponse::ok || panel.url().isEmpty())
            return false;
        if (!writeDocument(document, panel.url(), true))
            return false;
        SecurityScopedBookmarks::shared().activate(panel.url());
        m_host.refreshRecentMenus();
    }
    document->hasExternalChange = false;
    RecoveryStore::remove(document->tabID);
    SessionFileStore::removeSidecar(document->tabID);
    syncTab(*document);
    if (document == m_document)
        updateWindowTitle();
    updateStatusBar();
    Q_EMIT m_events->documentSaved(document);
    return true;
}

bool EditorViewController::confirmClose(const Document& document)
{
    if (m_closeConfirmationHandlerForTesting)
        return m_closeConfirmationHandlerForTesting(document);
    if (!document.isModified)
        return true;
    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("要儲存「%@」的變更嗎？"), {document.displayName()});
    alert.informativeText = Localization::string(QStringLiteral("如果不儲存，你的變更將會遺失。"));
    alert.addButton(Localization::string(QStringLiteral("儲存")));
    alert.addButton(Localization::string(QStringLiteral("不儲存")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    // The modal run returns to an event loop that may have closed other
    // windows; only the documents of this window are asked about here.
    switch (ask(alert)) {
    case Platform::Alert::firstButtonReturn:
        for (const std::shared_ptr<Document>& candidate : windowDocuments()) {
            if (candidate.get() == &document)
                return persist(candidate);
        }
        return false;
    case Platform::Alert::secondButtonReturn:
        return true;
    default:
        return false;
    }
}

void EditorViewController::prepareForWindowClose()
{
    stopEditorWork();
    for (const std::shared_ptr<Document>& document : windowDocuments()) {
        document->undoManager().removeAllActions();
        RecoveryStore::remove(document->tabID);
        SessionFileStore::removeSidecar(document->tabID);
        if (document->fileURL)
            m_host.forgetDiagnostics(document->fileURL->adjusted(QUrl::NormalizePathSegments));
    }
    if (m_tabBarController)
        m_tabBarController->clearTabs();
    if (m_textView)
        m_textView->fallbackUndoManager().removeAllActions();
    m_document.reset();
    m_changes->follow(nullptr);
    isApplyingText = true;
    if (m_textView)
        m_textView->setTextStorage(std::make_shared<Platform::TextStorage>());
    isApplyingText = false;
    documentDidChange();
}

void EditorViewController::stopEditorWork()
{
    Q_EMIT m_events->closing();
}

void EditorViewController::closeCurrentTabAction()
{
    // A pane's editor has no tabs of its own and never closes the window.
    if (!m_panes)
        return;
    // Sent while an extra pane has the focus, the command means that pane's tab;
    // the pane is left empty and the typing goes back to this editor.
    if (EditorViewController* pane = m_panes->focusedEditor(); pane != this) {
        if (const std::shared_ptr<Document> shown = pane->document();
            shown && m_tabBarController && m_tabBarController->closeTab(*shown) && m_textView)
            m_textView->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_tabBarController && m_tabBarController->documents().size() > 1) {
        if (const std::shared_ptr<Document> selected = m_tabBarController->selectedDocument()) {
            m_tabBarController->closeTab(*selected);
            focusEditorIfNeeded();
            return;
        }
    }
    if (QWidget* top = window())
        top->close();
}

void EditorViewController::tabDidClose(const std::shared_ptr<Document>& document)
{
    Q_EMIT m_events->documentClosed(document);
    document->undoManager().removeAllActions();
    RecoveryStore::remove(document->tabID);
    SessionFileStore::removeSidecar(document->tabID);
    // A pane that showed the closed tab is left empty.
    for (const std::shared_ptr<EditorPaneHost>& host : paneHosts())
        if (host->document() == document)
            host->setDocument(nullptr);
    if (!m_tabBarController || m_tabBarController->documents().size() != 1)
        return;
    const std::shared_ptr<Document> remaining = m_tabBarController->selectedDocument();
    if (remaining && !remaining->fileURL && !remaining->isModified && remaining->content().isEmpty()) {
        releaseTransientDocumentCaches();
        if (m_panes)
            m_panes->discardPaneEditors();
        compactEditorStorageAfterClosingAll();
    }
}

void EditorViewController::releaseTransientDocumentCaches()
{
    setTextScrollOffset(0);
    setHorizontalOffset(0);
    cachedDocumentHeight = 0;
    // The hints and lenses belong to the language state of the closed documents.
    if (m_textView)
        m_textView->setInlineNoteProvider(nullptr);
    Q_EMIT m_events->cachesReleased();
}

void EditorViewController::compactEditorStorageAfterClosingAll()
{
    if (!m_textView || m_textView->textStorage()->length() > 0)
        return;
    rebuildTextViewForDisplay();
}
