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

#include <QDateTime>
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

// The answer of a refused write, as the editor tells it.
EditorViewController::InPlaceSave refusedAs(FileWriteCheck::Answer answer)
{
    switch (answer) {
    case FileWriteCheck::Answer::replacedByLink:
        return EditorViewController::InPlaceSave::replacedByLink;
    case FileWriteCheck::Answer::vanished:
        return EditorViewController::InPlaceSave::vanished;
    case FileWriteCheck::Answer::changed:
    case FileWriteCheck::Answer::unchanged:
        break;
    }
    return EditorViewController::InPlaceSave::changedOutside;
}

} // namespace

Platform::Result<void> EditorViewController::writeDocument(const std::shared_ptr<Document>& document, const QUrl& url)
{
    const bool renamed = document->fileURL != url;
    if (auto written = document->write(url); !written)
        return written;
    didSave(document, renamed);
    return Platform::ok();
}

void EditorViewController::didSave(const std::shared_ptr<Document>& document, bool renamed)
{
    // The file now holds the document's text: it may be written in place again,
    // and nothing else needs to keep that text.
    m_session->markLoaded(*document);
    document->hasExternalChange = false;
    RecoveryStore::remove(document->tabID);
    SessionFileStore::removeSidecar(document->tabID);
    DocumentDefaults::noteRecentDocument(*document);
    if (renamed) {
        SecurityScopedBookmarks::shared().activate(*document->fileURL);
        // Another name may be another language.
        if (document == m_document)
            scheduleSyntaxHighlight();
    }
    syncTab(*document);
    if (document == m_document)
        updateWindowTitle();
    updateStatusBar();
    m_host.refreshRecentMenus();
    Q_EMIT m_events->documentSaved(document);
}

bool EditorViewController::confirmWritingOverOutsideChange(const std::shared_ptr<Document>& document)
{
    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("「%@」已在磁碟上被修改"), {document->displayName()});
    alert.informativeText = Localization::string(
        QStringLiteral("這個檔案在你編輯期間被其他程式修改。要用你的版本覆寫它、重新載入磁碟上的版本，還是取消儲存？"));
    alert.addButton(Localization::string(QStringLiteral("覆寫")));
    alert.addButton(Localization::string(QStringLiteral("重新載入")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    switch (ask(alert)) {
    case Platform::Alert::firstButtonReturn:
        return true;
    case Platform::Alert::secondButtonReturn:
        reloadSilently(document, QDateTime::currentDateTime());
        // Read again, the document holds the file as it is now; a read that
        // failed leaves the change undecided.
        if (!document->isModified && !document->fileChangedOnDisk())
            document->hasExternalChange = false;
        syncTab(*document);
        return false;
    default:
        return false;
    }
}

bool EditorViewController::askToSaveElsewhere(const Document& document, InPlaceSave why)
{
    const bool link = why == InPlaceSave::replacedByLink;
    Platform::Alert alert;
    alert.messageText = Localization::format(link ? QStringLiteral("「%@」已被連結取代") : QStringLiteral("「%@」已被刪除或移動"),
                                             {document.displayName()});
    alert.informativeText = Localization::string(
        link ? QStringLiteral("這個名稱現在是連往另一個檔案的連結。編輯器不會寫入連結指向的檔案；要另存到你選擇的位置嗎？")
             : QStringLiteral("這個檔案已不在原來的位置。編輯器不會自行重新建立它；要另存到你選擇的位置嗎？"));
    alert.addButton(Localization::string(QStringLiteral("另存新檔…")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    return ask(alert) == Platform::Alert::firstButtonReturn;
}

Platform::Result<EditorViewController::InPlaceSave>
EditorViewController::writeInPlace(const std::shared_ptr<Document>& document, bool overwriteChange)
{
    // A file that could not be read is never written over: the document does
    // not hold it. One the tab already shows deleted (sent to the trash, or
    // noticed gone) is not made again, whatever lies at its name now: it is
    // saved where the user says, as an untitled text is.
    if (m_session->isUnloaded(*document) || document->fileWasDeleted)
        return InPlaceSave::notInPlace;
    const std::optional<FileWriteCheck> own = document->ownFile();
    if (!own)
        return InPlaceSave::notInPlace;
    // Another program's version stays until the user decides, also after the
    // question was put off; what the name leads to now says which question.
    if (document->hasExternalChange && !overwriteChange) {
        const FileWriteCheck::Answer now = own->check();
        return refusedAs(now == FileWriteCheck::Answer::unchanged ? FileWriteCheck::Answer::changed : now);
    }
    const auto written = document->write(*own, overwriteChange ? FileWriteCheck::Consent::overwriteChange
                                                               : FileWriteCheck::Consent::none);
    if (!written) {
        if (const std::optional<FileWriteCheck::Answer> refused = FileWriteCheck::answerOf(written.error()))
            return refusedAs(*refused);
        return std::unexpected(written.error());
    }
    didSave(document, false);
    return InPlaceSave::saved;
}

Platform::Result<EditorViewController::InPlaceSave>
EditorViewController::saveInPlace(const std::shared_ptr<Document>& document)
{
    bool overwriteChange = false;
    for (;;) {
        const auto saved = writeInPlace(document, overwriteChange);
        if (!saved || *saved != InPlaceSave::changedOutside)
            return saved;
        // The consent covers any change; this is never asked twice.
        if (overwriteChange || !confirmWritingOverOutsideChange(document))
            return InPlaceSave::declined;
        overwriteChange = true;
    }
}

void EditorViewController::saveDocument()
{
    Q_EMIT m_events->pendingInputWanted();
    const std::shared_ptr<Document> document = m_document;
    if (!document)
        return;
    const auto saved = saveInPlace(document);
    if (!saved) {
        showError(saved.error());
        return;
    }
    switch (*saved) {
    case InPlaceSave::notInPlace:
        saveAs();  // the panel offers the old name in its old folder, and the user says where
        break;
    case InPlaceSave::replacedByLink:
    case InPlaceSave::vanished:
        if (askToSaveElsewhere(*document, *saved))
            saveAs();
        break;
    case InPlaceSave::saved:
    case InPlaceSave::changedOutside:
    case InPlaceSave::declined:
        break;
    }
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
                     [self = QPointer<EditorViewController>(this), document](Platform::ModalResponse response,
                                                                            const QUrl& url) {
                         if (response != Platform::ModalResponse::ok || url.isEmpty())
                             return;
                         if (!self) {
                             // The window went while the panel was open: the user's
                             // choice is still written, and its copy is not needed.
                             if (const auto written = document->write(url); !written)
                                 Platform::Alert::forError(written.error()).runModal();
                             else
                                 RecoveryStore::remove(document->tabID);
                             return;
                         }
                         if (const auto written = self->writeDocument(document, url); !written)
                             self->showError(written.error());
                     });
}

bool EditorViewController::persist(const std::shared_ptr<Document>& document)
{
    if (!document)
        return false;
    const auto saved = saveInPlace(document);
    if (!saved) {
        showError(saved.error());
        return false;
    }
    switch (*saved) {
    case InPlaceSave::saved:
        return true;
    case InPlaceSave::notInPlace:
        return saveToChosenPlace(document);
    case InPlaceSave::replacedByLink:
    case InPlaceSave::vanished:
        return askToSaveElsewhere(*document, *saved) && saveToChosenPlace(document);
    case InPlaceSave::changedOutside:
    case InPlaceSave::declined:
        break;
    }
    // Also when the file was read again: the close waits, so the user sees
    // what the file holds before the document goes.
    return false;
}

bool EditorViewController::saveToChosenPlace(const std::shared_ptr<Document>& document)
{
    Platform::SavePanel panel = makeSavePanel(*document);
    if (panel.runModal() != Platform::ModalResponse::ok || panel.url().isEmpty())
        return false;
    if (auto written = writeDocument(document, panel.url()); !written) {
        showError(written.error());
        return false;
    }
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
