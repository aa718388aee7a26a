// What a save killed halfway leaves behind: temporary files next to the file, and
// for a file written in place, the copy of its old contents.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/UI/Alert.h>

#include <QFileInfo>
#include <QSet>

// Deals with saves that did not finish, in two passes. The first gathers the folders of the files
// that the windows hold or are still reading, and has stale temporary files removed there. The
// second asks about each interrupted write, one modal alert after another. The first pass sees
// just what the windows know at the time of the call, so files must be opened or queued before it;
// the second takes its list from Platform::interruptedWrites() and needs no window.
void AppDelegate::recoverInterruptedSaves()
{
    // A set, so that each folder is cleaned once: /a/x.txt and /a/y.txt in two tabs both add /a.
    QSet<QString> folders;
    const auto note = [&folders](const QUrl& url) {
        if (url.isLocalFile())
            folders.insert(QFileInfo(url.toLocalFile()).absolutePath());
    };
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        for (const std::shared_ptr<Document>& document : window->editor().windowDocuments()) {
            if (document->fileURL)
                note(*document->fileURL);
        }
        // A large file given at launch may still be read in the background.
        for (const QUrl& url : EditorFeatures::of<EditorFileOpener>(window->editor()).readingURLs())
            note(url);
    }
    for (const QString& folder : std::as_const(folders))
        Platform::removeStaleTemporaryFiles(folder);

    for (const Platform::InterruptedWrite& write : Platform::interruptedWrites()) {
        Platform::Alert alert;
        alert.messageText = Localization::format(QStringLiteral("「%@」的儲存被中斷"), {QFileInfo(write.path).fileName()});
        alert.informativeText = Localization::format(
            QStringLiteral("Korvex 在寫入「%@」時結束，檔案可能只有一部分是新內容。要還原成寫入前的內容嗎？"), {write.path});
        alert.addButton(Localization::string(QStringLiteral("還原")));
        alert.addButton(Localization::string(QStringLiteral("保留目前內容")));
        alert.addButton(Localization::string(QStringLiteral("稍後決定")), true);
        // The third button matches neither branch below: the record is left as it is and the loop
        // goes on to the next one. A failed restore is reported and does not stop the loop either.
        const int answer = alert.runModal();
        if (answer == Platform::Alert::firstButtonReturn) {
            if (const auto restored = Platform::restoreInterruptedWrite(write); !restored)
                Platform::Alert::forError(restored.error()).runModal();
        } else if (answer == Platform::Alert::secondButtonReturn) {
            Platform::discardInterruptedWrite(write);
        }
    }
}
