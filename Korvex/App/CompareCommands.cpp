#include "CompareCommands.h"

#include "CommandRouter.h"

#include <CompareUI/CompareCommandSending.h>
#include <CompareUI/CompareMenuCommands.h>
#include <CompareUI/CompareViewController.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/Find/FindCommandIds.h>

#include <QAction>
#include <QWidget>

namespace {

// The represented object of the menu item that sent the command; none from the
// palette or a macro.
QVariant senderItem(const CommandContext& context)
{
    const auto* item = qobject_cast<const QAction*>(context.sender);
    return item ? item->data() : QVariant();
}

class RoutedCompareCommands final : public CompareCommandSending {
public:
    bool sendCommand(QAction* item, const QString& id) override
    {
        CommandRouter::setCommand(item, id, nullptr);
        return CommandRouter::send(item);
    }
};

} // namespace

CompareViewController* CompareCommands::viewIn(QWidget* window)
{
    return window ? window->findChild<CompareViewController*>() : nullptr;
}

void CompareCommands::registerCommands(CommandRegistry& registry)
{
    const auto add = [&](const char* selector, void (*run)(CompareViewController&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::compareWindow,
                     [run](const CommandContext& context) { run(*context.compare); });
    };
    add(EditorCommandIds::saveDocument, [](CompareViewController& view) { view.saveActive(); });
    add(EditorCommandIds::saveDocumentAs, [](CompareViewController& view) { view.savePaneAs(view.activeSide()); });
    add(DelegateCommandIds::saveAllDocuments, [](CompareViewController& view) { view.saveAll(); });
    add(EditorCommandIds::reloadDocument, [](CompareViewController& view) { view.reloadPane(view.activeSide()); });
    add(EditorCommandIds::closeCurrentTabAction, [](CompareViewController& view) { view.closeCompare(); });
    add(FindCommandIds::showFind, [](CompareViewController& view) { view.showFind(); });
    add(FindCommandIds::findNext, [](CompareViewController& view) { view.findNextOrNextHunk(); });
    add(FindCommandIds::findPrevious, [](CompareViewController& view) { view.findPreviousOrPreviousHunk(); });
    add(FindCommandIds::findWithSelection, [](CompareViewController& view) { view.findWithSelection(); });

    for (const CompareMenuCommands::Command& command : CompareMenuCommands::all()) {
        const auto* each = &command;
        registry.describe({.id = command.id, .title = command.title ? command.title : ""});
        registry.add(
            QString::fromLatin1(command.id), CommandReceiver::compareWindow,
            [each](const CommandContext& context) { each->run(*context.compare, senderItem(context)); },
            [each](const CommandContext& context) {
                const CompareMenuCommands::State state = CompareMenuCommands::stateOf(*each, *context.compare, senderItem(context));
                return CommandState{state.enabled, state.checked};
            });
    }
}

std::shared_ptr<CompareCommandSending> CompareCommands::makeCommandSender()
{
    return std::make_shared<RoutedCompareCommands>();
}
