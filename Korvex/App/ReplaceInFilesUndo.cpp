#include "ReplaceInFilesUndo.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/FindInFiles/ReplaceRecordQuestion.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace ReplaceInFilesUndo {

namespace {

bool running = false;

// The undo command is off while an undo runs: whoever shows it hears both changes.
void setRunning(bool value)
{
    running = value;
    Platform::NotificationCenter::defaultCenter().post(ReplaceJournal::undoAvailabilityDidChangeNotification);
}

QString listed(const QStringList& paths)
{
    QStringList native;
    for (const QString& path : paths)
        native.append(QDir::toNativeSeparators(path));
    return native.join(u'\n');
}

QString withFolder(QString text, const QString& folder)
{
    return text.replace(QStringLiteral("%@"), QDir::toNativeSeparators(folder));
}

// A window that shows how far the work is and stops it on request. Shown only
// when the work lasts, so that a quick undo does not flash it.
QPointer<QProgressDialog> makeProgressWindow(const std::shared_ptr<SearchCancellation>& cancellation)
{
    QPointer<QProgressDialog> window = new QProgressDialog(QApplication::activeWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Localization::string(QStringLiteral("復原上次跨檔取代")));
    window->setLabelText(Localization::string(QStringLiteral("還原中…")));
    window->setCancelButtonText(Localization::string(QStringLiteral("停止")));
    window->setWindowModality(Qt::NonModal);
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(400);
    window->setRange(0, 0);
    QObject::connect(window, &QProgressDialog::canceled, [cancellation] { cancellation->cancel(); });
    return window;
}

} // namespace

bool isRunning()
{
    return running;
}

void start(std::optional<QString> directory, const Tabs& tabs, const DocumentOutcome& documents,
           std::function<void()> done, std::shared_ptr<const ReplaceJournalRecord> record)
{
    if (running)
        return;
    setRunning(true);
    const ReplaceJournal::OpenTabs openTabs = tabs.snapshot ? tabs.snapshot() : ReplaceJournal::OpenTabs{};
    auto cancellation = std::make_shared<SearchCancellation>();
    const QPointer<QProgressDialog> window = makeProgressWindow(cancellation);
    const auto progress = [window](qsizetype count, qsizetype total) {
        Platform::Dispatch::mainAsync([window, count, total] {
            if (!window)
                return;
            window->setRange(0, int(std::max<qsizetype>(total, 1)));
            window->setValue(int(count));
            window->setLabelText(Localization::format(QStringLiteral("還原 %d / %d 個檔案…"), {count, total}));
        });
    };
    Platform::Dispatch::globalAsync([=, restore = tabs.restore, done = std::move(done)] {
        ReplaceJournal::UndoResult result =
            directory && record ? ReplaceJournal::undo(*directory, *record, openTabs, cancellation.get(), progress)
            : directory         ? ReplaceJournal::undo(*directory, openTabs, cancellation.get(), progress)
                                : ReplaceJournal::undoLast(openTabs, cancellation.get(), progress);
        Platform::Dispatch::mainAsync([=, result = std::move(result)]() mutable {
            if (window)
                window->close();
            // A tab edited while the files were being restored keeps its edits.
            QStringList settled;
            for (const ReplaceJournal::TabRestore& tab : result.tabs) {
                if (restore && restore(tab.path, tab.bytes)) {
                    ++result.restored;
                    settled.append(tab.backup);
                } else {
                    result.changedSince.append(tab.path);
                }
            }
            const std::optional<QString> kept = result.keptDirectory;
            result.tabs.clear();
            if (!settled.isEmpty() && kept) {
                Platform::Dispatch::globalAsync([folder = *kept, settled] { ReplaceJournal::settle(folder, settled); });
                if (result.couldNotRestore() == 0)
                    result.keptDirectory.reset();
            }
            setRunning(false);
            report(result, documents);
            if (done)
                done();
        });
    });
}

void report(const ReplaceJournal::UndoResult& files, const DocumentOutcome& documents)
{
    Platform::Alert alert;
    const QStringList unrestorable = files.failed + files.notRestored;
    const QStringList changedSince = files.changedSince + documents.changedSince;
    const qsizetype restored = files.restored + documents.restored;
    const qsizetype notRestored = files.couldNotRestore() + documents.changedSince.size();
    const bool hadDocuments = documents.restored > 0 || !documents.changedSince.isEmpty();
    // A run that changed open documents only has no journal of files: giving
    // back the documents is still an undo, not a failure, and is told alone.
    const bool hadFiles = !files.noJournal;
    if (files.error && restored == 0 && notRestored == 0) {
        alert.messageText = Localization::string(QStringLiteral("無法復原跨檔取代"));
        QStringList lines{*files.error};
        if (files.setAsideDirectory)
            lines.append(withFolder(Localization::string(QStringLiteral("沒有寫入任何檔案；備份原樣保留在「%@」。")),
                                    *files.setAsideDirectory));
        alert.informativeText = lines.join(QStringLiteral("\n\n"));
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return;
    }
    alert.alertStyle = notRestored == 0 && !files.cancelled ? Platform::Alert::Style::informational
                                                            : Platform::Alert::Style::warning;
    alert.messageText = files.cancelled ? Localization::string(QStringLiteral("已停止復原跨檔取代"))
                                        : Localization::string(QStringLiteral("已復原跨檔取代"));
    QStringList lines;
    if (notRestored == 0 && !hadFiles)
        lines.append(Localization::format(QStringLiteral("已還原 %d 個分頁。"), {documents.restored}));
    else if (notRestored == 0 && !hadDocuments)
        lines.append(Localization::format(QStringLiteral("已還原 %d 個檔案。"), {restored}));
    else if (notRestored == 0)
        lines.append(Localization::format(QStringLiteral("已還原 %d 個檔案、%d 個分頁。"),
                                          {qsizetype(files.restored), documents.restored}));
    else
        lines.append(Localization::format(QStringLiteral("已還原 %d 個檔案，%d 個無法還原。"), {restored, notRestored}));
    if (!changedSince.isEmpty())
        lines.append(Localization::string(QStringLiteral("這些檔案在取代之後又被修改過（在磁碟上或分頁中），沒有還原：%@"))
                         .replace(QStringLiteral("%@"), u'\n' + listed(changedSince)));
    if (!unrestorable.isEmpty())
        lines.append(Localization::string(QStringLiteral("這些檔案無法安全還原（備份損毀、不在搜尋的資料夾內、已變成連結或無法寫入）：%@"))
                         .replace(QStringLiteral("%@"), u'\n' + listed(unrestorable)));
    if (files.error && hadFiles)
        lines.append(*files.error);
    if (files.setAsideDirectory)
        lines.append(withFolder(Localization::string(QStringLiteral("沒有寫入任何檔案；備份原樣保留在「%@」。")),
                                *files.setAsideDirectory));
    if (files.unaccountedBackups > 0)
        lines.append(Localization::format(QStringLiteral("有 %d 份備份在紀錄中找不到對應的檔案，已保留。"),
                                          {files.unaccountedBackups}));
    if (files.cancelled)
        lines.append(Localization::string(QStringLiteral("其餘檔案尚未還原，可以再次執行「復原上次跨檔取代」。")));
    if (files.keptDirectory && !files.setAsideDirectory)
        lines.append(withFolder(
            Localization::string(QStringLiteral("沒有還原的檔案，原本的內容保留在「%@」，直到下一次跨檔取代。")),
            *files.keptDirectory));
    alert.informativeText = lines.join(QStringLiteral("\n\n"));
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

namespace {

void offerNext(QStringList directories, const Tabs& tabs);

void tellSetAside(const QString& title, const QString& reason, const QString& folder)
{
    Platform::Alert alert;
    alert.messageText = title;
    alert.informativeText =
        reason + QStringLiteral("\n\n")
        + withFolder(Localization::string(QStringLiteral("上次中斷的跨檔取代無法自動還原，也沒有刪除任何備份；檔案維持目前內容。原本的內容保留在「%@」。")),
                     folder);
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

void offer(const QString& directory, const Tabs& tabs, const std::function<void()>& next)
{
    const auto record = ReplaceJournalRecord::read(directory);
    if (record && record->entries.empty() && record->unaccountedBackups.isEmpty()) {
        // Killed before its first file: nothing was changed.
        QDir(directory).removeRecursively();
        next();
        return;
    }
    if (!record || record->entries.empty()) {
        // Unreadable, or backups that no line names: nothing of it is trusted,
        // and nothing of it is removed.
        const QString reason = record ? Localization::string(QStringLiteral("備份清單損毀")) : record.error();
        tellSetAside(Localization::string(QStringLiteral("跨檔取代的備份清單無法讀取")), reason,
                     ReplaceJournalRecord::setAside(directory).value_or(directory));
        next();
        return;
    }
    if (!ReplaceJournal::isRestorable(*record)) {
        // It can never be given back: told once, its backups kept aside.
        tellSetAside(Localization::string(QStringLiteral("無法還原上次中斷的跨檔取代")), ReplaceJournal::unrestorableReason(),
                     ReplaceJournalRecord::setAside(directory, ReplaceJournalRecord::AsideReason::unrestorable)
                         .value_or(directory));
        next();
        return;
    }
    const auto shown = std::make_shared<const ReplaceJournalRecord>(std::move(*record));
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("跨檔取代被中斷"));
    alert.informativeText = Localization::format(
        QStringLiteral("Korvex 在跨檔取代途中結束，最多 %d 個檔案已被修改（在%@）。要把它們還原成取代前的內容，還是保留目前內容？"),
        {qsizetype(shown->entries.size()), ReplaceRecordQuestion::foldersText(shown->roots)});
    // Every file the answer touches, for the user to look through.
    QListView* list = ReplaceRecordQuestion::makeFileList(shown);
    alert.accessoryView = list;
    alert.addButton(Localization::string(QStringLiteral("還原")));
    alert.addButton(Localization::string(QStringLiteral("保留目前內容")));
    alert.addButton(Localization::string(QStringLiteral("稍後決定")), true);
    const int answer = alert.runModal();
    delete list;
    if (answer == Platform::Alert::firstButtonReturn) {
        start(directory, tabs, {}, next, shown);
        return;
    }
    if (answer == Platform::Alert::secondButtonReturn) {
        if (!ReplaceJournal::keepInterrupted(directory)) {
            Platform::Alert failed;
            failed.messageText = Localization::string(QStringLiteral("無法寫入備份清單"));
            failed.addButton(Localization::string(QStringLiteral("好")));
            failed.runModal();
        }
    } else {
        ReplaceJournal::removeLeftovers(directory);
    }
    next();
}

void offerNext(QStringList directories, const Tabs& tabs)
{
    if (directories.isEmpty())
        return;
    const QString directory = directories.takeFirst();
    offer(directory, tabs, [directories, tabs] { offerNext(directories, tabs); });
}

} // namespace

void offerInterruptedRuns(const Tabs& tabs)
{
    offerNext(ReplaceJournal::interruptedDirectories(), tabs);
}

void undoLast(const Tabs& tabs, const std::function<DocumentOutcome()>& takeDocuments, std::function<void()> done)
{
    if (running)
        return;
    const std::optional<QString> directory = ReplaceJournal::latestDirectory();
    auto record = directory ? ReplaceJournalRecord::read(*directory)
                            : std::expected<ReplaceJournalRecord, QString>(std::unexpected(QString()));
    if (!directory || !record || !ReplaceJournal::isRestorable(*record) || record->entries.empty()) {
        // Nothing to ask about: no journal, or one the undo sets aside and explains.
        start(directory, tabs, takeDocuments ? takeDocuments() : DocumentOutcome{}, std::move(done));
        return;
    }
    // The record names the files and folders that will be written: the user sees
    // them all before anything is.
    const auto shown = std::make_shared<const ReplaceJournalRecord>(std::move(*record));
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("復原上次跨檔取代"));
    alert.informativeText = Localization::format(
        QStringLiteral("上次跨檔取代修改了 %d 個檔案（在%@）。要把仍保有取代結果的檔案還原成取代前的內容嗎？之後又被修改過的檔案會保持現狀。"),
        {qsizetype(shown->entries.size()), ReplaceRecordQuestion::foldersText(shown->roots)});
    QListView* list = ReplaceRecordQuestion::makeFileList(shown);
    alert.accessoryView = list;
    alert.addButton(Localization::string(QStringLiteral("還原")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    const int answer = alert.runModal();
    delete list;
    if (answer != Platform::Alert::firstButtonReturn)
        return;
    start(directory, tabs, takeDocuments ? takeDocuments() : DocumentOutcome{}, std::move(done), shown);
}

} // namespace ReplaceInFilesUndo
