#include "CommandPaletteCommands.h"

#include "CommandPaletteController.h"

#include <Korvex/Commands/CommandRegistry.h>

void CommandPaletteCommands::registerCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("menuShowCommandPalette:"), CommandReceiver::editor,
                 [](const CommandContext& context) { CommandPaletteController::shared().show(context.editor); });
    registry.add(QStringLiteral("menuShowSymbols:"), CommandReceiver::editor,
                 [](const CommandContext& context) { CommandPaletteController::shared().showSymbols(context.editor); });
}
