#pragma once

// The toolbar's own commands (ToolbarCommands).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace ToolbarCommandIds {

inline constexpr char toggleSmallToolbar[] = "menuToggleSmallToolbar:";
inline constexpr char customizeToolbar[] = "menuCustomizeToolbar:";
inline constexpr char resetToolbar[] = "menuResetToolbar:";

} // namespace ToolbarCommandIds
