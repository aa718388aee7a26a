#pragma once

class CommandRegistry;

// The commands that open the command palette for the focused editor.
namespace CommandPaletteCommands {

void registerCommands(CommandRegistry& registry);

} // namespace CommandPaletteCommands
