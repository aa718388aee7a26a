// Autosave: modified files written in place, untitled texts copied to the
// recovery folder.
#include "EditorViewController.h"

#include "EditorShell.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QTimer>

std::optional<int> EditorViewController::autoSaveInterval()
{
    const qint64 seconds = Platform::UserDefaults::standard().integer(QStringLiteral("AutoSaveInterval"));
    // The preferences show 0 as "off": it stops the writes in place.
    if (seconds <= 0)
        return std::nullopt;
    return int(std::clamp<qint64>(seconds, 2, 24 * 3600));
}

void EditorViewController::startAutoSaveIfNeeded()
{
    if (autoSaveTimer)
        return;
    auto* timer = new QTimer(this);
    // With writes in place off, untitled texts still get their recovery copies.
    timer->setInterval(autoSaveInterval().value_or(recoveryCopyInterval) * 1000);
    connect(timer, &QTimer::timeout, this, &EditorViewController::autoSaveTick);
    timer->start();
    autoSaveTimer = timer;
}

void EditorViewController::autoSaveTick()
{
    const QList<std::shared_ptr<Document>> documents = windowDocuments();
    const bool writesInPlace = autoSaveInterval().has_value();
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
            syncTab(*document);
        }
        if (hasFile && !document->hasExternalChange && !isPromptingExternalChange && !isUnloaded(*document)) {
            if (!document->write(*document->fileURL))
                continue;
            suppressExternalCheckUntil = QDateTime::currentDateTime().addSecs(2);
            RecoveryStore::remove(document->tabID);
            savedFile = true;
            continue;
        }
        RecoveryStore::write(document->content(), document->tabID);
    }
    if (savedFile) {
        updateWindowTitle();
        if (EditorShell::refreshRecentMenus)
            EditorShell::refreshRecentMenus();
    }
    if (EditorShell::autosaveDidRun)
        EditorShell::autosaveDidRun();
}
