// Noticing changes that other programs make to the files of the window.
#include "EditorViewController.h"

#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "FileSystemWatcher.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Platform/UI/Alert.h>

#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

std::optional<QDateTime> modificationDate(const QUrl& url)
{
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    const QDateTime date = info.lastModified();
    return date.isValid() ? std::optional(date) : std::nullopt;
}

bool isNewer(const QDateTime& file, const QDateTime& known)
{
    return known.msecsTo(file) > 750;
}

} // namespace

bool EditorViewController::fileChangedOnDisk(const Document& document)
{
    if (!document.fileURL || !document.lastKnownModificationDate)
        return false;
    const std::optional<QDateTime> date = modificationDate(*document.fileURL);
    return date && isNewer(*date, *document.lastKnownModificationDate);
}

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
        auto watcher = std::make_unique<FileSystemWatcher>(*document->fileURL,
                                                           [self = QPointer<EditorViewController>(this)] {
                                                               if (self)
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
    for (const std::shared_ptr<Document>& document : windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        const std::optional<QDateTime> date = modificationDate(*document->fileURL);
        if (!date)
            continue;
        if (!document->lastKnownModificationDate) {
            document->lastKnownModificationDate = date;
            continue;
        }
        if (!isNewer(*date, *document->lastKnownModificationDate))
            continue;
        if (document->isModified) {
            document->hasExternalChange = true;
            document->lastKnownModificationDate = date;
            syncTab(*document);
            if (document == m_document)
                resolveExternalChangeIfNeeded(document);
        } else if (document == m_document) {
            reloadSilently(document, *date);
        } else if (document->read(*document->fileURL)) {
            document->lastKnownModificationDate = date;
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
    document->hasExternalChange = false;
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
        reloadSilently(document, document->lastKnownModificationDate.value_or(QDateTime::currentDateTime()));
    } else if (response == Platform::Alert::secondButtonReturn) {
        suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(1);
    } else {
        document->hasExternalChange = true;
    }
    isPromptingExternalChange = false;
}

void EditorViewController::reloadSilently(const std::shared_ptr<Document>& document, const QDateTime& date)
{
    if (!document || !document->fileURL)
        return;
    const qsizetype caret = m_textView && document == m_document ? m_textView->selectedRange().location : 0;
    const double offset = m_textScrollOffset;
    if (!document->read(*document->fileURL))
        return;
    markLoaded(*document);
    document->lastKnownModificationDate = date;
    if (document == m_document && m_textView) {
        isProgrammaticUpdate = true;
        applyEditorStorage(document->textStorage());
        cachedDocumentHeight = 0;
        const qsizetype clamped = std::min(caret, document->textStorage()->length());
        m_textView->setSelectedRange(Platform::TextRange{clamped, 0});
        m_textScrollOffset = offset;
        isProgrammaticUpdate = false;
    }
    updateWindowTitle();
    syncTab(*document);
    layoutBareEditor(false);
    updateStatusBar();
    Q_EMIT m_events->documentReloaded(document);
}

void EditorViewController::reloadActiveDocument(const TextEncoding& encoding)
{
    if (!m_document || !m_document->fileURL || !m_document->fileURL->isLocalFile())
        return;
    showDocumentReadAgain(m_document->reload(*m_document->fileURL, encoding));
}
