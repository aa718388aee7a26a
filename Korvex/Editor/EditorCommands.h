#pragma once

#include <QString>

class CommandRegistry;

// The editor's commands: what the editor controller runs for each selector it
// answers, registered with the command registry (receiver: the focused editor).
// Menu items and toolbar buttons of editing commands name their command by
// selector and have no fixed target; the application's command router finds the
// focused editor and runs the registered handler on it.
namespace EditorCommands {

// The property of a menu item or button that holds the selector it sends.
inline constexpr char selectorProperty[] = "selector";

// Registers the commands the editor controller implements.
void registerCommands(CommandRegistry& registry);

} // namespace EditorCommands
