#include "CompareCommands.h"

#include <CompareUI/CompareViewController.h>
#include <Korvex/Commands/CommandRegistry.h>

#include <QWidget>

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
    add("saveDocument:", [](CompareViewController& view) { view.saveActive(); });
    add("saveDocumentAs:", [](CompareViewController& view) { view.savePaneAs(view.activeSide()); });
    add("saveAllDocuments:", [](CompareViewController& view) { view.saveAll(); });
    add("menuReloadDocument:", [](CompareViewController& view) { view.reloadPane(view.activeSide()); });
    add("closeCurrentTabAction:", [](CompareViewController& view) { view.closeCompare(); });
    add("menuShowFind:", [](CompareViewController& view) { view.showFind(); });
    add("menuFindNext:", [](CompareViewController& view) { view.findNextOrNextHunk(); });
    add("menuFindPrevious:", [](CompareViewController& view) { view.findPreviousOrPreviousHunk(); });
    add("menuFindWithSelection:", [](CompareViewController& view) { view.findWithSelection(); });
}
