#pragma once

// The standard editing and window commands (StandardCommands).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace StandardCommandIds {

inline constexpr char undo[] = "undo:";
inline constexpr char redo[] = "redo:";
inline constexpr char cut[] = "cut:";
inline constexpr char copy[] = "copy:";
inline constexpr char paste[] = "paste:";
inline constexpr char deleteSelection[] = "delete:";
inline constexpr char selectAll[] = "selectAll:";
inline constexpr char performClose[] = "performClose:";
inline constexpr char performMiniaturize[] = "performMiniaturize:";
inline constexpr char performZoom[] = "performZoom:";
inline constexpr char arrangeInFront[] = "arrangeInFront:";
inline constexpr char terminate[] = "terminate:";
inline constexpr char orderFrontCharacterPalette[] = "orderFrontCharacterPalette:";

} // namespace StandardCommandIds
