#include "CommandPaletteCommands.h"

#include "CommandPaletteController.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/CommandPaletteCommandIds.h>

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = CommandPaletteCommandIds::showCommandPalette, .title = "命令面板…", .key = key(shift | cmd, "p"), .image = "command", .toolbar = {.symbol = "command"}},
    {.id = CommandPaletteCommandIds::showSymbols, .title = "前往符號…", .key = key(shift | cmd, "o").onLinux(QKeySequence(Qt::CTRL | Qt::Key_R)), .image = "text.magnifyingglass", .toolbar = {.symbol = "number"}},
};

} // namespace

void CommandPaletteCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    registry.add(QString::fromLatin1(CommandPaletteCommandIds::showCommandPalette), CommandReceiver::editor,
                 [](const CommandContext& context) { CommandPaletteController::shared().show(context.editor); });
    registry.add(QString::fromLatin1(CommandPaletteCommandIds::showSymbols), CommandReceiver::editor,
                 [](const CommandContext& context) { CommandPaletteController::shared().showSymbols(context.editor); });
}
