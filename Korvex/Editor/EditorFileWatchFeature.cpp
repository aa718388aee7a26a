#include "EditorFileWatchFeature.h"

#include "EditorEvents.h"
#include "EditorViewController.h"
#include "FileSystemWatcher.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileMoveNotifications.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/UI/Alert.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace {

// How long after finding a file gone the second look comes.
constexpr double secondLookSeconds = 0.5;

std::optional<FileVersion> versionOnDisk(const Document& document)
{
    if (!document.fileURL || !document.fileURL->isLocalFile())
        return std::nullopt;
    return FileVersion::of(document.fileURL->toLocalFile());
}

} // namespace

EditorFileWatchFeature::EditorFileWatchFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    applicationIsActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::appeared, this, &EditorFileWatchFeature::start);
    connect(events, &EditorEvents::paneAppeared, this, &EditorFileWatchFeature::start);
    connect(events, &EditorEvents::documentShown, this, [this](const std::shared_ptr<Document>& document) {
        // Coming back to a tab is the "later" of a question put off.
        if (document)
            m_putOff.erase(document->tabID);
        refresh(false);
    });
    // A file written by the editor is no change from outside; Save As may watch
    // another file. A question put off was answered by the save's own.
    connect(events, &EditorEvents::documentSaved, this, [this](const std::shared_ptr<Document>& document) {
        m_putOff.erase(document->tabID);
        suppressChecks(2);
        refresh(true);
    });
    // So was one whose file was read again.
    connect(events, &EditorEvents::documentReloaded, this,
            [this](const std::shared_ptr<Document>& document) { m_putOff.erase(document->tabID); });
    // The switch is complete (the undo histories of the tabs left trimmed): the
    // shown tab's file is watched, and a change seen while it was in the
    // background is asked about once the switch has settled.
    connect(events, &EditorEvents::documentSwitched, this, [this](const std::shared_ptr<Document>& document) {
        refresh(false);
        if (document && document->hasExternalChange) {
            Platform::Dispatch::mainAsync([self = QPointer<EditorFileWatchFeature>(this), document] {
                if (self)
                    self->resolveIfNeeded(document);
            });
        }
    });
    connect(events, &EditorEvents::windowActivated, this, [this] {
        if (const std::shared_ptr<Document>& document = m_editor.document())
            resolveIfNeeded(document);
    });
    connect(events, &EditorEvents::closing, this, &EditorFileWatchFeature::stop);
}

EditorFileWatchFeature::~EditorFileWatchFeature()
{
    stop();
}

void EditorFileWatchFeature::stop()
{
    if (m_fallbackTimer)
        delete m_fallbackTimer.data();
    m_watchers.clear();
    if (m_checkWorkItem)
        m_checkWorkItem->cancel();
    m_checkWorkItem.reset();
}

void EditorFileWatchFeature::suppressChecks(int seconds)
{
    m_suppressUntil = QDateTime::currentDateTime().addSecs(seconds);
}

void EditorFileWatchFeature::start()
{
    if (m_fallbackTimer)
        return;
    auto* timer = new QTimer(this);
    timer->setInterval(10 * 1000);
    connect(timer, &QTimer::timeout, this, [this] {
        refresh(false);
        checkForExternalChanges();
    });
    timer->start();
    m_fallbackTimer = timer;
    refresh(false);
}

void EditorFileWatchFeature::refresh(bool force)
{
    QSet<QUuid> wanted;
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        wanted.insert(document->tabID);
        const auto kept = m_watchers.find(document->tabID);
        if (!force && kept != m_watchers.end() && kept->second->url == *document->fileURL)
            continue;
        auto watcher = std::make_unique<FileSystemWatcher>(
            *document->fileURL, [self = QPointer<EditorFileWatchFeature>(this), tabID = document->tabID] {
                if (!self)
                    return;
                // An event makes the check compare the bytes too, should the
                // metadata be unchanged.
                self->m_firedTabs.insert(tabID);
                self->scheduleCheck();
            });
        watcher->start();
        m_watchers[document->tabID] = std::move(watcher);
    }
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        if (wanted.contains(it->first))
            ++it;
        else
            it = m_watchers.erase(it);
    }
}

void EditorFileWatchFeature::scheduleCheck(double seconds)
{
    if (m_checkWorkItem)
        m_checkWorkItem->cancel();
    m_checkWorkItem = Platform::Dispatch::makeWorkItem([self = QPointer<EditorFileWatchFeature>(this)] {
        if (self)
            self->checkForExternalChanges();
    });
    Platform::Dispatch::mainAsyncAfter(seconds, m_checkWorkItem);
}

void EditorFileWatchFeature::checkForExternalChanges()
{
    if (m_isPrompting)
        return;
    if (m_suppressUntil.isValid() && QDateTime::currentDateTime() < m_suppressUntil) {
        // What another program did meanwhile (a file deleted right after an
        // autosave) is looked at once the editor's own write is past.
        scheduleCheck(double(QDateTime::currentDateTime().msecsTo(m_suppressUntil)) / 1000 + 0.05);
        return;
    }
    const QSet<QUuid> fired = std::exchange(m_firedTabs, {});
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        if (!document->fileWasDeleted && noticeVanishedFile(document))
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
                m_editor.syncTabForPane(*document);
            }
            if (document == m_editor.document())
                resolveIfNeeded(document);
        } else if (document == m_editor.document()) {
            m_editor.reloadSilently(document, QDateTime::currentDateTime());
        } else if (document->read(*document->fileURL)) {
            m_editor.syncTabForPane(*document);
            m_editor.recolourViewsOf(document);
        }
    }
    if (const std::shared_ptr<Document> shown = m_editor.document(); shown && shown->hasExternalChange)
        resolveIfNeeded(shown);
}

bool EditorFileWatchFeature::noticeVanishedFile(const std::shared_ptr<Document>& document)
{
    const QString path = document->fileURL->toLocalFile();
    if (QFileInfo::exists(path)) {
        m_goneTabs.remove(document->tabID);
        return false;
    }
    if (!m_goneTabs.contains(document->tabID)) {
        m_goneTabs.insert(document->tabID);
        scheduleCheck(secondLookSeconds);
        return true;
    }
    m_goneTabs.remove(document->tabID);
    std::optional<QString> renamed;
    if (document->lastKnownVersion)
        renamed = document->lastKnownVersion->renamedWithin(QFileInfo(path).absolutePath());
    // Told as the sidebar tells its own: every window's tabs of the file follow.
    auto& center = Platform::NotificationCenter::defaultCenter();
    if (renamed)
        center.post(FileMoveNotifications::itemDidMove, this,
                    {{QStringLiteral("from"), path}, {QStringLiteral("to"), *renamed}});
    else
        center.post(FileMoveNotifications::itemDidMoveToTrash, this, {{QStringLiteral("path"), path}});
    return true;
}

void EditorFileWatchFeature::resolveIfNeeded(const std::shared_ptr<Document>& document)
{
    if (!document || !document->hasExternalChange || !document->isModified || m_isPrompting)
        return;
    if (!m_editor.isKeyWindow() || !applicationIsActive || !applicationIsActive())
        return;
    if (const auto putOff = m_putOff.find(document->tabID); putOff != m_putOff.end()) {
        // Windows becoming key again and the regular checks wait for a newer file.
        if (putOff->second == versionOnDisk(*document))
            return;
        m_putOff.erase(putOff);
    }
    // The document stays flagged while the question is open: autosave, which
    // fires inside it, then writes recovery copies only.
    m_isPrompting = true;
    suppressChecks(1);

    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("「%@」已在磁碟上被修改"), {document->displayName()});
    alert.informativeText = Localization::string(
        QStringLiteral("這個檔案在你編輯期間被其他程式修改。要重新載入磁碟上的版本，還是保留目前未儲存的內容？"));
    alert.addButton(Localization::string(QStringLiteral("重新載入")));
    alert.addButton(Localization::string(QStringLiteral("保留我的版本")));
    alert.addButton(Localization::string(QStringLiteral("稍後決定")), true);
    const int response = m_editor.ask(alert);
    if (response == Platform::Alert::firstButtonReturn) {
        m_editor.reloadSilently(document, QDateTime::currentDateTime());
        document->hasExternalChange = false;
    } else if (response == Platform::Alert::secondButtonReturn) {
        // The user's text wins: the file as it is now becomes the known version,
        // so the question comes again only after a further change.
        document->acceptFileOnDisk();
        document->hasExternalChange = false;
        suppressChecks(1);
    } else {
        m_putOff[document->tabID] = versionOnDisk(*document);
    }
    m_isPrompting = false;
    m_editor.syncTabForPane(*document);
}
