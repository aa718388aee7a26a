#include "DelegateCommands.h"

#include "AppDelegate.h"
#include "ReplaceInFilesUndo.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/ReplaceJournal.h>

#include <QAction>

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = DelegateCommandIds::newDocument, .title = "新增視窗", .key = key(cmd, "n"), .image = "macwindow.badge.plus", .toolbar = {.icon = "app-window"}},
    {.id = DelegateCommandIds::openDocumentFromMenu, .title = "開啟…", .key = key(cmd, "o"), .image = "folder", .paletteTitle = "開啟檔案…", .toolbar = {.title = "開啟檔案…", .icon = "file"}},
    {.id = DelegateCommandIds::openHexFromMenu, .title = "以 Hex 開啟…", .key = key(shift | cmd, "h"), .image = "square.grid.3x3", .toolbar = {.icon = "code", .symbol = "number"}},
    {.id = DelegateCommandIds::openPreferences, .title = "偏好設定…", .key = key(cmd, ","), .image = "gearshape", .toolbar = {.icon = "settings"}},
    {.id = DelegateCommandIds::openFolderFromMenu, .title = "開啟資料夾…", .key = key(shift | cmd, "o"), .image = "folder.badge.plus", .toolbar = {.icon = "folder-open"}},
    {.id = DelegateCommandIds::closeAllWindows, .title = "關閉全部", .key = key(opt | cmd, "w"), .image = "xmark.rectangle"},
    {.id = DelegateCommandIds::saveAllDocuments, .title = "全部儲存", .key = key(opt | cmd, "s"), .toolbar = {.icon = "files"}, .enabling = CommandEnabling::anyModified},
    {.id = DelegateCommandIds::openCurrentInSplitWindow, .title = "在新視窗並排", .image = "macwindow.on.rectangle"},
    {.id = DelegateCommandIds::compareWithCurrentTab, .title = "與目前分頁比對…", .key = key(shift | cmd, "c"), .toolbar = {.icon = "arrows-sort"}, .enabling = CommandEnabling::file},
    {.id = DelegateCommandIds::showAbout, .title = "關於 Korvex", .image = "info.circle"},
    {.id = DelegateCommandIds::toggleMacroRecording, .title = "開始／停止錄製巨集", .key = key(opt | cmd, "m"), .image = "record.circle", .toolbar = {.icon = "player-record"}},
    {.id = DelegateCommandIds::playMacro, .title = "播放巨集", .key = key(opt | cmd, "p").onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)), .image = "play.circle", .toolbar = {.icon = "player-play"}},
    {.id = DelegateCommandIds::saveMacro, .title = "儲存巨集…", .image = "square.and.arrow.down", .toolbar = {.symbol = "square.and.arrow.down"}, .enabling = CommandEnabling::macro},
    {.id = DelegateCommandIds::undoLastReplaceInFiles, .title = "復原上次跨檔取代", .toolbar = {.symbol = "arrow.uturn.backward.circle"}},
    {.id = DelegateCommandIds::findInFiles, .title = "在檔案中尋找…", .key = key(shift | cmd, "f"), .toolbar = {.icon = "file-search"}},
    {.id = DelegateCommandIds::findInOpenTabs, .title = "在已開啟分頁中尋找…", .toolbar = {.symbol = "doc.on.doc"}},
    {.id = DelegateCommandIds::replaceInFiles, .title = "在檔案中取代…", .key = key(opt | shift | cmd, "f"), .toolbar = {.symbol = "arrow.triangle.2.circlepath"}},
    {.id = DelegateCommandIds::openCompareFromMenu, .title = "比對檔案…", .key = key(opt | cmd, "c"), .toolbar = {.icon = "layout-columns"}},
    // The theme menu's items: each theme item carries its theme; without one the
    // editor follows the system.
    {.id = DelegateCommandIds::selectEditorTheme, .title = "跟隨系統（VS Code）"},
    {.id = DelegateCommandIds::openThemeEditor, .title = "編輯自訂主題…"},
    {.id = DelegateCommandIds::importEditorTheme, .title = "匯入主題…"},
    {.id = DelegateCommandIds::exportEditorTheme, .title = "輸出目前主題…"},
    // Items of the recent-documents, Dock and tray menus.
    {.id = DelegateCommandIds::clearRecentDocuments, .title = "清除選單"},
    {.id = DelegateCommandIds::dockNewTab, .title = "新增分頁"},
    {.id = DelegateCommandIds::dockNewWindow, .title = "新視窗"},
    {.id = DelegateCommandIds::newDocumentOrTabFromMenuBar, .title = "新增分頁"},
};

} // namespace

void DelegateCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto add = [&](const char* selector, void (AppDelegate::*method)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate,
                     [method](const CommandContext& context) { (context.delegate->*method)(); });
    };
    add(DelegateCommandIds::newDocument, &AppDelegate::newDocument);
    add(DelegateCommandIds::openDocumentFromMenu, &AppDelegate::openDocumentFromMenu);
    add(DelegateCommandIds::openHexFromMenu, &AppDelegate::openHexFromMenu);
    add(DelegateCommandIds::openPreferences, &AppDelegate::openPreferences);
    add(DelegateCommandIds::openFolderFromMenu, &AppDelegate::openFolderFromMenu);
    add(DelegateCommandIds::closeAllWindows, &AppDelegate::closeAllWindows);
    add(DelegateCommandIds::saveAllDocuments, &AppDelegate::saveAllDocuments);
    add(DelegateCommandIds::openCurrentInSplitWindow, &AppDelegate::openCurrentInSplitWindow);
    add(DelegateCommandIds::compareWithCurrentTab, &AppDelegate::compareWithCurrentTab);
    add(DelegateCommandIds::clearRecentDocuments, &AppDelegate::clearRecentDocuments);
    add(DelegateCommandIds::dockNewTab, &AppDelegate::dockNewTab);
    add(DelegateCommandIds::dockNewWindow, &AppDelegate::dockNewWindow);
    add(DelegateCommandIds::newDocumentOrTabFromMenuBar, &AppDelegate::newDocumentOrTabFromMenuBar);
    add(DelegateCommandIds::showAbout, &AppDelegate::showAbout);
    add(DelegateCommandIds::toggleMacroRecording, &AppDelegate::toggleMacroRecording);
    add(DelegateCommandIds::playMacro, &AppDelegate::playMacro);
    add(DelegateCommandIds::saveMacro, &AppDelegate::saveMacro);
    add(DelegateCommandIds::openThemeEditor, &AppDelegate::openThemeEditor);
    add(DelegateCommandIds::importEditorTheme, &AppDelegate::importEditorTheme);
    add(DelegateCommandIds::exportEditorTheme, &AppDelegate::exportEditorTheme);
    // The chosen item carries the file.
    const auto addWithItem = [&](const char* selector, void (AppDelegate::*method)(QAction*)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate, [method](const CommandContext& context) {
            (context.delegate->*method)(qobject_cast<QAction*>(context.sender));
        });
    };
    addWithItem(DelegateCommandIds::openRecentDocument, &AppDelegate::openRecentDocument);
    addWithItem(DelegateCommandIds::playSavedMacro, &AppDelegate::playSavedMacro);
    addWithItem(DelegateCommandIds::selectEditorTheme, &AppDelegate::selectEditorTheme);
    // Offered only while the last run left something that can still be given back.
    registry.add(QString::fromLatin1(DelegateCommandIds::undoLastReplaceInFiles), CommandReceiver::delegate,
                 [](const CommandContext& context) { context.delegate->undoLastReplaceInFiles(); },
                 [](const CommandContext&) {
                     // Asked on every key: known without touching the disk.
                     return CommandState{.enabled = !ReplaceInFilesUndo::isRunning()
                                                    && (ReplaceJournal::undoMayBeAvailable()
                                                        || !BufferReplaceJournal::shared().isEmpty())};
                 });
    const auto findInFiles = [&](const char* selector, FindInFilesController::Mode mode, bool openTabsOnly) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate, [mode, openTabsOnly](const CommandContext& context) {
            context.delegate->presentFindInFiles(mode, openTabsOnly);
        });
    };
    findInFiles(DelegateCommandIds::findInFiles, FindInFilesController::Mode::find, false);
    findInFiles(DelegateCommandIds::findInOpenTabs, FindInFilesController::Mode::find, true);
    findInFiles(DelegateCommandIds::replaceInFiles, FindInFilesController::Mode::replace, false);
    registry.add(QString::fromLatin1(DelegateCommandIds::openCompareFromMenu), CommandReceiver::delegate,
                 [](const CommandContext& context) { context.delegate->presentComparePicker(std::nullopt); });
}
