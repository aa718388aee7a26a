#pragma once

class CommandRegistry;

// The standard commands every window has: undo, redo, cut, copy, paste, delete and
// select all for the widget with the keyboard focus (the editor's text view or
// one of Qt's line and text editors); close, minimise, zoom and bring all to
// front for the key window; quit for the application.
namespace StandardCommands {

void registerCommands(CommandRegistry& registry);

} // namespace StandardCommands
