#include "ReplaceInFilesUndo.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/Alert.h>

#include <QDir>

namespace ReplaceInFilesUndo {

namespace {

QString listed(const QStringList& paths)
{
    QStringList native;
    for (const QString& path : paths)
        native.append(QDir::toNativeSeparators(path));
    return native.join(u'\n');
}

} // namespace

void report(const ReplaceJournal::UndoResult& files, qsizetype tabs)
{
    Platform::Alert alert;
    const QStringList unrestorable = files.failed + files.notRestored;
    if (files.error) {
        alert.messageText = Localization::string(QStringLiteral("無法復原跨檔取代"));
        alert.informativeText = *files.error;
    } else {
        alert.alertStyle = unrestorable.isEmpty() && files.changedSince.isEmpty() ? Platform::Alert::Style::informational
                                                                                   : Platform::Alert::Style::warning;
        alert.messageText = Localization::string(QStringLiteral("已復原跨檔取代"));
        QStringList lines{tabs > 0 ? Localization::format(QStringLiteral("已還原 %d 個檔案、%d 個分頁。"),
                                                          {qsizetype(files.restored), tabs})
                                   : Localization::format(QStringLiteral("已還原 %d 個檔案。"), {qsizetype(files.restored)})};
        if (!files.changedSince.isEmpty())
            lines.append(Localization::string(QStringLiteral("這些檔案在取代之後又被修改過，沒有還原：%@"))
                             .replace(QStringLiteral("%@"), u'\n' + listed(files.changedSince)));
        if (!unrestorable.isEmpty())
            lines.append(Localization::string(QStringLiteral("有些檔案無法復原：%@"))
                             .replace(QStringLiteral("%@"), u'\n' + listed(unrestorable)));
        alert.informativeText = lines.join(QStringLiteral("\n\n"));
    }
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

void offerInterruptedRuns()
{
    for (const QString& directory : ReplaceJournal::interruptedDirectories()) {
        const auto entries = ReplaceJournal::entriesOf(directory);
        if (!entries || entries->empty()) {
            // Killed before its first file: nothing was changed.
            QDir(directory).removeRecursively();
            continue;
        }
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("跨檔取代被中斷"));
        alert.informativeText = Localization::format(
            QStringLiteral("Korvex 在跨檔取代途中結束，最多 %d 個檔案已被修改。要把它們還原成取代前的內容，還是保留目前內容？"),
            {qsizetype(entries->size())});
        alert.addButton(Localization::string(QStringLiteral("還原")));
        alert.addButton(Localization::string(QStringLiteral("保留目前內容")));
        alert.addButton(Localization::string(QStringLiteral("稍後決定")), true);
        const int answer = alert.runModal();
        if (answer == Platform::Alert::firstButtonReturn) {
            report(ReplaceJournal::undo(directory), 0);
        } else if (answer == Platform::Alert::secondButtonReturn && !ReplaceJournal::keepInterrupted(directory)) {
            Platform::Alert failed;
            failed.messageText = Localization::string(QStringLiteral("無法寫入備份清單"));
            failed.addButton(Localization::string(QStringLiteral("好")));
            failed.runModal();
        }
    }
}

} // namespace ReplaceInFilesUndo
