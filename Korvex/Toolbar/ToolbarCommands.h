#pragma once

class CommandRegistry;

// The commands that manage the toolbar itself: small toolbar, customize and reset.
// The toolbar's buttons send the commands of the modules that implement them.
namespace ToolbarCommands {

void registerCommands(CommandRegistry& registry);

} // namespace ToolbarCommands
