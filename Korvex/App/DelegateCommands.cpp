#include "DelegateCommands.h"

#include "AppDelegate.h"

#include <Korvex/Commands/CommandRegistry.h>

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
    registry.add(QStringLiteral("openCompareFromMenu:"), CommandReceiver::delegate,
                 [](const CommandContext& context) { context.delegate->presentComparePicker(std::nullopt); });
}
