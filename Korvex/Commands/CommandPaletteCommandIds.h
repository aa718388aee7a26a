#pragma once

// The command palette's own commands (CommandPaletteCommands).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace CommandPaletteCommandIds {

inline constexpr char showCommandPalette[] = "menuShowCommandPalette:";
inline constexpr char showSymbols[] = "menuShowSymbols:";

} // namespace CommandPaletteCommandIds
