#pragma once

// The find bar's commands (EditorFindFeature).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace FindCommandIds {

inline constexpr char showFind[] = "menuShowFind:";
inline constexpr char showReplace[] = "menuShowReplace:";
inline constexpr char findNext[] = "menuFindNext:";
inline constexpr char findPrevious[] = "menuFindPrevious:";
inline constexpr char findWithSelection[] = "menuFindWithSelection:";
inline constexpr char findAll[] = "menuFindAll:";

} // namespace FindCommandIds
