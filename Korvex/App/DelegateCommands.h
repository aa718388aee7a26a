#pragma once

class CommandRegistry;

// The commands the application delegate answers (new window, open, preferences,
// save all, …), registered with the command registry.
namespace DelegateCommands {

void registerCommands(CommandRegistry& registry);

} // namespace DelegateCommands
