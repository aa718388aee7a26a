#pragma once

// The sidebar's commands (SidebarCommands).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace SidebarCommandIds {

inline constexpr char toggleSidebarAction[] = "toggleSidebarAction:";
inline constexpr char revealCurrentFile[] = "menuRevealCurrentFile:";
inline constexpr char filterSidebar[] = "menuFilterSidebar:";
inline constexpr char clearSidebarFilter[] = "menuClearSidebarFilter:";
inline constexpr char showDiagnostics[] = "menuShowDiagnostics:";
inline constexpr char showDocumentOutline[] = "menuShowDocumentOutline:";

} // namespace SidebarCommandIds
