#pragma once

class CommandRegistry;

// The toolbar's own commands: the clipboard, select-all, undo and redo buttons,
// the Markdown preview button, the small-toolbar, customize and reset commands,
// and the buttons that send another registered command (new window, open, save
// all, find in files, pin, macros, ...) under a toolbar name. A forwarded command
// runs and validates exactly as the main menu's item does; one whose target
// nobody registered yet shows disabled.
namespace ToolbarCommands {

void registerCommands(CommandRegistry& registry);

} // namespace ToolbarCommands
