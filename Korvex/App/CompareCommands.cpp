#include "CompareCommands.h"

#include <CompareUI/CompareViewController.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/Find/FindCommandIds.h>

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
    add(EditorCommandIds::saveDocument, [](CompareViewController& view) { view.saveActive(); });
    add(EditorCommandIds::saveDocumentAs, [](CompareViewController& view) { view.savePaneAs(view.activeSide()); });
    add(DelegateCommandIds::saveAllDocuments, [](CompareViewController& view) { view.saveAll(); });
    add(EditorCommandIds::reloadDocument, [](CompareViewController& view) { view.reloadPane(view.activeSide()); });
    add(EditorCommandIds::closeCurrentTabAction, [](CompareViewController& view) { view.closeCompare(); });
    add(FindCommandIds::showFind, [](CompareViewController& view) { view.showFind(); });
    add(FindCommandIds::findNext, [](CompareViewController& view) { view.findNextOrNextHunk(); });
    add(FindCommandIds::findPrevious, [](CompareViewController& view) { view.findPreviousOrPreviousHunk(); });
    add(FindCommandIds::findWithSelection, [](CompareViewController& view) { view.findWithSelection(); });
}
