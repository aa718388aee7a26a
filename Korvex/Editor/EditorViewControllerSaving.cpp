// Save, Save As, the save behind close and quit prompts, the close question
// and the tear-down of a closing window.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorShell.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "FileSystemWatcher.h"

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
    markLoaded(*document);
    DocumentDefaults::noteRecentDocument(*document);
    return true;
}

void EditorViewController::saveDocument()
{
    const std::shared_ptr<Document> document = m_document;
    if (!document)
        return;
    // A file that could not be read is never written over: it is saved elsewhere.
    if (!document->fileURL || !document->fileURL->isLocalFile() || isUnloaded(*document)) {
        saveAs();
        return;
    }
    if (!writeDocument(document, *document->fileURL, true))
        return;
    suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(2);
    document->hasExternalChange = false;
    RecoveryStore::remove(document->tabID);
    refreshFileWatchers(true);
    updateWindowTitle();
    updateStatusBar();
    if (EditorShell::refreshRecentMenus)
        EditorShell::refreshRecentMenus();
    Q_EMIT m_events->documentSaved(document);
}

void EditorViewController::saveDocumentAs()
{
    saveAs();
}

void EditorViewController::saveAs()
{
    const std::shared_ptr<Document> document = m_document;
    if (!document)
        return;
    Platform::SavePanel panel = makeSavePanel(*document);
    QWidget* top = window();
    panel.beginSheet(top != m_view ? top : nullptr,
                     [self = QPointer<EditorViewController>(this), document](Platform::ModalResponse response,
                                                                              const QUrl& url) {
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
                         if (EditorShell::refreshRecentMenus)
                             EditorShell::refreshRecentMenus();
                         if (!self)
                             return;
                         self->suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(2);
                         self->refreshFileWatchers(true);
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
    if (document->fileURL && document->fileURL->isLocalFile() && !isUnloaded(*document)) {
        if (!writeDocument(document, *document->fileURL, true))
            return false;
        suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(2);
    } else {
        Platform::SavePanel panel = makeSavePanel(*document);
        if (panel.runModal() != Platform::ModalResponse::ok || panel.url().isEmpty())
            return false;
        if (!writeDocument(document, panel.url(), true))
            return false;
        SecurityScopedBookmarks::shared().activate(panel.url());
        if (EditorShell::refreshRecentMenus)
            EditorShell::refreshRecentMenus();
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
    if (closeConfirmationHandlerForTesting)
        return closeConfirmationHandlerForTesting(document);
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
        if (document->fileURL && EditorShell::forgetDiagnostics)
            EditorShell::forgetDiagnostics(document->fileURL->adjusted(QUrl::NormalizePathSegments));
    }
    if (tabBarController)
        tabBarController->clearTabs();
    if (m_textView)
        m_textView->fallbackUndoManager().removeAllActions();
    closedTabStack.clear();
    m_document.reset();
    isApplyingText = true;
    if (m_textView)
        m_textView->setTextStorage(std::make_shared<Platform::TextStorage>());
    isApplyingText = false;
    documentDidChange();
}

void EditorViewController::stopEditorWork()
{
    Q_EMIT m_events->closing();
    if (fileWatchFallbackTimer)
        delete fileWatchFallbackTimer.data();
    fileWatchers.clear();
    for (Platform::Dispatch::WorkItemPtr* item :
         {&externalCheckWorkItem, &highlightWorkItem, &treeSitterWorkItem}) {
        if (*item)
            (*item)->cancel();
        item->reset();
    }
    releaseMinimapImage();
}
