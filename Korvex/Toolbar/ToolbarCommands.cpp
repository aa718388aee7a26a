#include "ToolbarCommands.h"

#include "FlatToolbarSetup.h"
#include "ToolbarCommandIds.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorSettings.h>
#include <Korvex/Editor/EditorViewController.h>

namespace {

using namespace KeyEquivalents;

const CommandSpec commandSpecs[] = {
    {.id = ToolbarCommandIds::toggleSmallToolbar, .title = "小型工具列", .image = "rectangle.compress.vertical", .toolbar = {.symbol = "rectangle.compress.vertical"}, .actsOnWindow = true},
    {.id = ToolbarCommandIds::customizeToolbar, .title = "自訂工具列…", .image = "slider.horizontal.3", .actsOnWindow = true},
    {.id = ToolbarCommandIds::resetToolbar, .title = "重設工具列", .image = "arrow.counterclockwise", .actsOnWindow = true},
};

} // namespace

void ToolbarCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandSpecs);
    const auto addForWindow = [&](const char* selector, void (*action)(EditorViewController&)) {
        registry.add(
            QString::fromLatin1(selector), CommandReceiver::editor,
            [action](const CommandContext& context) { action(*context.editor); },
            [](const CommandContext& context) {
                std::optional<bool> checked;
                if (context.selector == QLatin1String(ToolbarCommandIds::toggleSmallToolbar))
                    checked = EditorSettings::storedBool(QStringLiteral("SmallToolbar"), false);
                return CommandState{.enabled = true, .checked = checked};
            });
    };
    addForWindow(ToolbarCommandIds::toggleSmallToolbar, FlatToolbarSetup::toggleSmallToolbar);
    addForWindow(ToolbarCommandIds::customizeToolbar, FlatToolbarSetup::customizeToolbar);
    addForWindow(ToolbarCommandIds::resetToolbar, FlatToolbarSetup::resetToolbar);
}
