#include "DelegateCommands.h"

#include "AppDelegate.h"

#include <QHash>

#include <functional>

namespace {

using Command = std::function<void(AppDelegate&)>;

const QHash<QString, Command>& commandTable()
{
    static const QHash<QString, Command> table = [] {
        QHash<QString, Command> commands{
            {QStringLiteral("newDocument:"), [](AppDelegate& delegate) { delegate.newDocument(); }},
            {QStringLiteral("openDocumentFromMenu:"), [](AppDelegate& delegate) { delegate.openDocumentFromMenu(); }},
            {QStringLiteral("openHexFromMenu:"), [](AppDelegate& delegate) { delegate.openHexFromMenu(); }},
            {QStringLiteral("openPreferences:"), [](AppDelegate& delegate) { delegate.openPreferences(); }},
            {QStringLiteral("openFolderFromMenu:"), [](AppDelegate& delegate) { delegate.openFolderFromMenu(); }},
            {QStringLiteral("closeAllWindows:"), [](AppDelegate& delegate) { delegate.closeAllWindows(); }},
            {QStringLiteral("saveAllDocuments:"), [](AppDelegate& delegate) { delegate.saveAllDocuments(); }},
            {QStringLiteral("openCurrentInSplitWindow:"),
             [](AppDelegate& delegate) { delegate.openCurrentInSplitWindow(); }},
            {QStringLiteral("openCompareFromMenu:"),
             [](AppDelegate& delegate) { delegate.presentComparePicker(std::nullopt); }},
            {QStringLiteral("compareWithCurrentTab:"), [](AppDelegate& delegate) { delegate.compareWithCurrentTab(); }},
        };
        // The shell's operations that are not there yet: the items stay and do nothing.
        for (const char* selector : {"showAbout:", "findInFiles:",
                                     "findInOpenTabs:", "replaceInFiles:", "undoLastReplaceInFiles:",
                                     "toggleMacroRecording:", "playMacro:", "saveMacro:"})
            commands.insert(QString::fromLatin1(selector), [](AppDelegate&) {});
        return commands;
    }();
    return table;
}

} // namespace

bool DelegateCommands::answers(const QString& selector)
{
    return commandTable().contains(selector);
}

bool DelegateCommands::perform(AppDelegate& delegate, const QString& selector, QAction* /*sender*/)
{
    const auto found = commandTable().constFind(selector);
    if (found == commandTable().constEnd())
        return false;
    (*found)(delegate);
    return true;
}
