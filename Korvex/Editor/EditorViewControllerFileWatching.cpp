// Noticing changes that other programs make to the files of the window.
#include "EditorViewController.h"

#include "EditorPaneHost.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "FileSystemWatcher.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Platform/UI/Alert.h>

#include <QSet>
#include <QTimer>

#include <utility>

void EditorViewController::startFileWatcherIfNeeded()
{
    if (fileWatchFallbackTimer)
        return;
    auto* timer = new QTimer(this);
    timer->setInterval(10 * 1000);
    connect(timer, &QTimer::timeout, this, [this] {
        refreshFileWatchers(false);
        checkForExternalChanges();
    });
    timer->start();
    fileWatchFallbackTimer = timer;
    refreshFileWatchers(false);
}

void EditorViewController::refreshFileWatchers(bool force)
{
    QSet<QUuid> wanted;
    for (const std::shared_ptr<Document>& document : windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        wanted.insert(document->tabID);
        const auto kept = fileWatchers.find(document->tabID);
        if (!force && kept != fileWatchers.end() && kept->second->url == *document->fileURL)
            continue;
        auto watcher = std::make_unique<FileSystemWatcher>(
            *document->fileURL, [self = QPointer<EditorViewController>(this), tabID = document->tabID] {
                if (!self)
                    return;
                // An event makes the check compare the bytes too, should the
                // metadata be unchanged.
                self->watcherFiredTabs.insert(tabID);
                self->scheduleExternalCheck();
            });
        watcher->start();
        fileWatchers[document->tabID] = std::move(watcher);
    }
    for (auto it = fileWatchers.begin(); it != fileWatchers.end();) {
        if (wanted.contains(it->first))
            ++it;
        else
            it = fileWatchers.erase(it);
    }
}

void EditorViewController::scheduleExternalCheck()
{
    rearm(externalCheckWorkItem, 0.15, &EditorViewController::checkForExternalChanges);
}

void EditorViewController::checkForExternalChanges()
{
    if (isPromptingExternalChange)
        return;
    if (suppressExternalCheckUntil.isValid() && QDateTime::currentDateTime() < suppressExternalCheckUntil)
        return;
    const QSet<QUuid> fired = std::exchange(watcherFiredTabs, {});
    for (const std::shared_ptr<Document>& document : windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        if (!document->lastKnownVersion) {
            // A document that never read its file (restored, not yet loaded)
            // learns the version on disk first.
            document->acceptFileOnDisk();
            continue;
        }
        // Any other version counts, an older one included (a copy put back, a
        // checkout). Until the user answers, the file stays a change: the known
        // version is not moved on before the question.
        if (!document->fileChangedOnDisk(fired.contains(document->tabID)))
            continue;
        if (document->isModified) {
            if (!document->hasExternalChange) {
                document->hasExternalChange = true;
                syncTab(*document);
            }
            if (document == m_document)
                resolveExternalChangeIfNeeded(document);
        } else if (document == m_document) {
            reloadSilently(document, QDateTime::currentDateTime());
        } else if (document->read(*document->fileURL)) {
            syncTab(*document);
        }
    }
    if (m_document && m_document->hasExternalChange)
        resolveExternalChangeIfNeeded(m_document);
}

void EditorViewController::resolveExternalChangeIfNeeded(const std::shared_ptr<Document>& document)
{
    if (!document || !document->hasExternalChange || !document->isModified || isPromptingExternalChange)
        return;
    if (!isKeyWindow() || !applicationIsActive || !applicationIsActive())
        return;
    // The document stays flagged while the question is open: autosave, which
    // fires inside it, then writes recovery copies only.
    isPromptingExternalChange = true;
    suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(1);

    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("「%@」已在磁碟上被修改"), {document->displayName()});
    alert.informativeText = Localization::string(
        QStringLiteral("這個檔案在你編輯期間被其他程式修改。要重新載入磁碟上的版本，還是保留目前未儲存的內容？"));
    alert.addButton(Localization::string(QStringLiteral("重新載入")));
    alert.addButton(Localization::string(QStringLiteral("保留我的版本")));
    alert.addButton(Localization::string(QStringLiteral("稍後決定")), true);
    const int response = ask(alert);
    if (response == Platform::Alert::firstButtonReturn) {
        reloadSilently(document, QDateTime::currentDateTime());
        document->hasExternalChange = false;
    } else if (response == Platform::Alert::secondButtonReturn) {
        // The user's text wins: the file as it is now becomes the known version,
        // so the question comes again only after a further change.
        document->acceptFileOnDisk();
        document->hasExternalChange = false;
        suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(1);
    }
    isPromptingExternalChange = false;
    syncTab(*document);
}

void EditorViewController::reloadSilently(const std::shared_ptr<Document>& document, const QDateTime& date)
{
    if (!document || !document->fileURL)
        return;
    const qsizetype caret = m_textView && document == m_document ? m_textView->selectedRange().location : 0;
    const double offset = textScrollOffset();
    if (!document->read(*document->fileURL))
        return;
    markLoaded(*document);
    if (!document->lastKnownModificationDate)
        document->lastKnownModificationDate = date;
    if (document == m_document && m_textView) {
        isProgrammaticUpdate = true;
        applyEditorStorage(document->textStorage());
        cachedDocumentHeight = 0;
        const qsizetype clamped = std::min(caret, document->textStorage()->length());
        m_textView->setSelectedRange(Platform::TextRange{clamped, 0});
        setTextScrollOffset(offset);
        isProgrammaticUpdate = false;
    }
    updateWindowTitle();
    syncTab(*document);
    layoutBareEditor(false);
    updateStatusBar();
    // The storage stayed the same object, so nothing else tells the views that
    // show the new text, here and in the other panes, that their colours are stale.
    if (document == m_document)
        scheduleSyntaxHighlight();
    for (const std::shared_ptr<EditorPaneHost>& host : std::as_const(paneHosts)) {
        if (host->document() == document && host->editor())
            host->editor()->scheduleSyntaxHighlight();
    }
    Q_EMIT m_events->documentReloaded(document);
}

void EditorViewController::reloadActiveDocument(const TextEncoding& encoding)
{
    if (!m_document || !m_document->fileURL || !m_document->fileURL->isLocalFile())
        return;
    if (!confirmReloadDiscardingEdits())
        return;
    showDocumentReadAgain(m_document->reload(*m_document->fileURL, encoding));
}
