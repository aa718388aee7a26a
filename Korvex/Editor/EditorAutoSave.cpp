#include "EditorAutoSave.h"

#include "EditorEvents.h"
#include "EditorFeatures.h"
#include "EditorFileWatchFeature.h"
#include "EditorHost.h"
#include "EditorViewController.h"
#include "EditorWindowSession.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QFileInfo>
#include <QTimer>

EditorAutoSave::EditorAutoSave(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::appeared, this, &EditorAutoSave::startIfNeeded);
    // The interval may have changed: a new timer with the new one.
    connect(events, &EditorEvents::settingsChanged, this, [this] {
        stop();
        startIfNeeded();
    });
    connect(events, &EditorEvents::closing, this, &EditorAutoSave::stop);
}

std::optional<int> EditorAutoSave::interval()
{
    const qint64 seconds = Platform::UserDefaults::standard().integer(QStringLiteral("AutoSaveInterval"));
    // The preferences show 0 as "off": it stops the writes in place.
    if (seconds <= 0)
        return std::nullopt;
    return int(std::clamp<qint64>(seconds, 2, 24 * 3600));
}

void EditorAutoSave::startIfNeeded()
{
    if (m_timer)
        return;
    auto* timer = new QTimer(this);
    // With writes in place off, untitled texts still get their recovery copies.
    timer->setInterval(interval().value_or(recoveryCopyInterval) * 1000);
    connect(timer, &QTimer::timeout, this, &EditorAutoSave::tick);
    timer->start();
    m_timer = timer;
}

void EditorAutoSave::stop()
{
    if (m_timer)
        delete m_timer.data();
}

void EditorAutoSave::tick()
{
    const QList<std::shared_ptr<Document>> documents = m_editor.windowDocuments();
    const bool writesInPlace = interval().has_value();
    bool savedFile = false;
    for (const std::shared_ptr<Document>& document : documents) {
        if (!document->isModified)
            continue;
        const bool hasFile = document->fileURL && document->fileURL->isLocalFile();
        if (hasFile && !writesInPlace)
            continue;
        // A file changed by another program is never overwritten, whether or not a
        // check has noticed it yet or the reload question is open: the edits go to
        // a recovery copy until the user decides. Nor is a file whose text could
        // not be read: the document does not hold it.
        if (hasFile && !document->hasExternalChange && document->fileChangedOnDisk()) {
            document->hasExternalChange = true;
            m_editor.syncTabForPane(*document);
        }
        // A file deleted, by the user or another program, stays deleted, and a
        // name another program moved the file away from is never made again:
        // the edits go to a recovery copy, and the watcher says what became of it.
        const bool fileGone = hasFile && !QFileInfo::exists(document->fileURL->toLocalFile());
        if (fileGone && !document->fileWasDeleted)
            EditorFeatures::of<EditorFileWatchFeature>(m_editor).scheduleCheck();
        if (hasFile && !fileGone && !document->hasExternalChange && !document->fileWasDeleted
            && !EditorFeatures::of<EditorFileWatchFeature>(m_editor).isPrompting() && !m_editor.session().isUnloaded(*document)) {
            if (!document->write(*document->fileURL))
                continue;
            EditorFeatures::of<EditorFileWatchFeature>(m_editor).suppressChecks(2);
            RecoveryStore::remove(document->tabID);
            savedFile = true;
            continue;
        }
        RecoveryStore::write(document->content(), document->tabID);
    }
    if (savedFile) {
        // The status line tells the same saved state as the title and the tab.
        m_editor.updateWindowTitle();
        m_editor.updateStatusBar();
        m_editor.host().refreshRecentMenus();
    }
    m_editor.host().autosaveDidRun();
}
