#include "CompareCommands.h"

#include <CompareUI/CompareViewController.h>

#include <QWidget>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

struct Command {
    const char* selector;
    std::function<void(CompareViewController&)> run;
};

const Command* command(const QString& selector)
{
    static const Command commands[] = {
        {"saveDocument:", [](CompareViewController& view) { view.saveActive(); }},
        {"saveDocumentAs:", [](CompareViewController& view) { view.savePaneAs(view.activeSide()); }},
        {"saveAllDocuments:", [](CompareViewController& view) { view.saveAll(); }},
        {"menuReloadDocument:", [](CompareViewController& view) { view.reloadPane(view.activeSide()); }},
        {"closeCurrentTabAction:", [](CompareViewController& view) { view.closeCompare(); }},
        {"menuShowFind:", [](CompareViewController& view) { view.showFind(); }},
        {"menuFindNext:", [](CompareViewController& view) { view.findNextOrNextHunk(); }},
        {"menuFindPrevious:", [](CompareViewController& view) { view.findPreviousOrPreviousHunk(); }},
        {"menuFindWithSelection:", [](CompareViewController& view) { view.findWithSelection(); }},
    };
    const auto found = std::ranges::find_if(commands, [&](const Command& each) {
        return selector == QLatin1String(each.selector);
    });
    return found == std::end(commands) ? nullptr : found;
}

} // namespace

CompareViewController* CompareCommands::viewIn(QWidget* window)
{
    return window ? window->findChild<CompareViewController*>() : nullptr;
}

bool CompareCommands::answers(const QString& selector)
{
    return command(selector) != nullptr;
}

bool CompareCommands::perform(CompareViewController& view, const QString& selector)
{
    const Command* found = command(selector);
    if (!found)
        return false;
    found->run(view);
    return true;
}
