#pragma once

class CommandRegistry;

// Fills the registry with the commands of every module, one line per module.
// A module that implements commands adds its `registerCommands` call here.
// Registering again replaces the same registrations, so calling this twice is harmless.
namespace ModuleCommands {

void registerAll(CommandRegistry& registry);

} // namespace ModuleCommands
