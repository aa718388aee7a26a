#pragma once

// The commands of the compare window's own pop-up menus: a pane header's file
// menu and the toolbar's ignore and "more" menus (CompareMenuCommands). The ids
// are the selector names macros store: never change one.
namespace CompareCommandIds {

// The file menu; its items carry the side ("left" or "right"), a known file's
// item the side, "|" and the file's path.
inline constexpr char chooseFile[] = "menuChooseFile:";
inline constexpr char reloadPane[] = "menuReloadPane:";
inline constexpr char openKnownFile[] = "menuOpenKnownFile:";

// The ignore menu; a whitespace mode's item carries the mode's raw value.
inline constexpr char toggleWhitespace[] = "toggleWhitespace:";
inline constexpr char toggleIgnoreCase[] = "toggleIgnoreCase:";
inline constexpr char setWhitespaceMode[] = "setWhitespaceMode:";

// The "more" menu.
inline constexpr char saveLeft[] = "saveLeftAction";
inline constexpr char saveRight[] = "saveRightAction";
inline constexpr char saveBoth[] = "saveBothAction";
inline constexpr char saveActiveAs[] = "saveActiveAsAction";
inline constexpr char swapSides[] = "swapAction";
inline constexpr char reloadBoth[] = "reloadBothAction";
inline constexpr char closeCompare[] = "closeCompareAction";

// The property under which a menu item carries its command's id.
inline constexpr char itemProperty[] = "compareCommand";

} // namespace CompareCommandIds
