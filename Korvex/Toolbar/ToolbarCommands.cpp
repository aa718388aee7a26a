#include "ToolbarCommands.h"

#include "FlatToolbarSetup.h"
#include "ToolbarCommandIds.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorCommandGroups.h>
#include <Korvex/Editor/EditorSettings.h>
#include <Korvex/Editor/EditorViewController.h>

namespace {

using namespace KeyEquivalents;

constexpr CommandCheckMark smallToolbarMark = &EditorCommands::editorMark<[](const EditorViewController&) {
    return EditorSettings::storedBool(QStringLiteral("SmallToolbar"), false);
}>;

const CommandDescription commandDescriptions[] = {
    {.id = ToolbarCommandIds::toggleSmallToolbar, .title = "小型工具列", .image = "rectangle.compress.vertical", .toolbar = {.symbol = "rectangle.compress.vertical"}, .checked = smallToolbarMark, .actsOnWindow = true},
    {.id = ToolbarCommandIds::customizeToolbar, .title = "自訂工具列…", .image = "slider.horizontal.3", .actsOnWindow = true},
    {.id = ToolbarCommandIds::resetToolbar, .title = "重設工具列", .image = "arrow.counterclockwise", .actsOnWindow = true},
};

} // namespace

void ToolbarCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto addForWindow = [&](const char* selector, void (*action)(EditorViewController&)) {
        registry.add(
            QString::fromLatin1(selector), CommandReceiver::editor,
            [action](const CommandContext& context) { action(*context.editor); });
    };
    addForWindow(ToolbarCommandIds::toggleSmallToolbar, FlatToolbarSetup::toggleSmallToolbar);
    addForWindow(ToolbarCommandIds::customizeToolbar, FlatToolbarSetup::customizeToolbar);
    addForWindow(ToolbarCommandIds::resetToolbar, FlatToolbarSetup::resetToolbar);
}
