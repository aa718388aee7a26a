#include "DelegateCommands.h"

#include "AppDelegate.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/ReplaceJournal.h>

#include <QAction>

void DelegateCommands::registerCommands(CommandRegistry& registry)
{
    const auto add = [&](const char* selector, void (AppDelegate::*method)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate,
                     [method](const CommandContext& context) { (context.delegate->*method)(); });
    };
    add("newDocument:", &AppDelegate::newDocument);
    add("openDocumentFromMenu:", &AppDelegate::openDocumentFromMenu);
    add("openHexFromMenu:", &AppDelegate::openHexFromMenu);
    add("openPreferences:", &AppDelegate::openPreferences);
    add("openFolderFromMenu:", &AppDelegate::openFolderFromMenu);
    add("closeAllWindows:", &AppDelegate::closeAllWindows);
    add("saveAllDocuments:", &AppDelegate::saveAllDocuments);
    add("openCurrentInSplitWindow:", &AppDelegate::openCurrentInSplitWindow);
    add("compareWithCurrentTab:", &AppDelegate::compareWithCurrentTab);
    add("clearRecentDocuments:", &AppDelegate::clearRecentDocuments);
    add("dockNewTab", &AppDelegate::dockNewTab);
    add("dockNewWindow", &AppDelegate::dockNewWindow);
    add("newDocumentOrTabFromMenuBar:", &AppDelegate::newDocumentOrTabFromMenuBar);
    add("showAbout:", &AppDelegate::showAbout);
    add("toggleMacroRecording:", &AppDelegate::toggleMacroRecording);
    add("playMacro:", &AppDelegate::playMacro);
    add("saveMacro:", &AppDelegate::saveMacro);
    // The chosen item carries the file.
    const auto addWithItem = [&](const char* selector, void (AppDelegate::*method)(QAction*)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate, [method](const CommandContext& context) {
            (context.delegate->*method)(qobject_cast<QAction*>(context.sender));
        });
    };
    addWithItem("openRecentDocument:", &AppDelegate::openRecentDocument);
    addWithItem("playSavedMacro:", &AppDelegate::playSavedMacro);
    // Offered only while the last run left something that can still be given back.
    registry.add(QStringLiteral("undoLastReplaceInFiles:"), CommandReceiver::delegate,
                 [](const CommandContext& context) { context.delegate->undoLastReplaceInFiles(); },
                 [](const CommandContext&) {
                     return CommandState{.enabled = ReplaceJournal::canUndoLast()
                                                    || !BufferReplaceJournal::shared().isEmpty()};
                 });
    const auto findInFiles = [&](const char* selector, FindInFilesController::Mode mode, bool openTabsOnly) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::delegate, [mode, openTabsOnly](const CommandContext& context) {
            context.delegate->presentFindInFiles(mode, openTabsOnly);
        });
    };
    findInFiles("findInFiles:", FindInFilesController::Mode::find, false);
    findInFiles("findInOpenTabs:", FindInFilesController::Mode::find, true);
    findInFiles("replaceInFiles:", FindInFilesController::Mode::replace, false);
    registry.add(QStringLiteral("openCompareFromMenu:"), CommandReceiver::delegate,
                 [](const CommandContext& context) { context.delegate->presentComparePicker(std::nullopt); });
}
