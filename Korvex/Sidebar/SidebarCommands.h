#pragma once

class CommandRegistry;

// The sidebar's commands: show or hide it, reveal the current file, filter the
// tree, and show the outline or the diagnostics.
namespace SidebarCommands {
void registerCommands(CommandRegistry& registry);
}
