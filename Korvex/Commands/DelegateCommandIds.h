#pragma once

// The commands the application delegate answers (DelegateCommands).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace DelegateCommandIds {

inline constexpr char newDocument[] = "newDocument:";
inline constexpr char openDocumentFromMenu[] = "openDocumentFromMenu:";
inline constexpr char openHexFromMenu[] = "openHexFromMenu:";
inline constexpr char openPreferences[] = "openPreferences:";
inline constexpr char openFolderFromMenu[] = "openFolderFromMenu:";
inline constexpr char closeAllWindows[] = "closeAllWindows:";
inline constexpr char saveAllDocuments[] = "saveAllDocuments:";
inline constexpr char openCurrentInSplitWindow[] = "openCurrentInSplitWindow:";
inline constexpr char compareWithCurrentTab[] = "compareWithCurrentTab:";
inline constexpr char clearRecentDocuments[] = "clearRecentDocuments:";
inline constexpr char dockNewTab[] = "dockNewTab";
inline constexpr char dockNewWindow[] = "dockNewWindow";
inline constexpr char newDocumentOrTabFromMenuBar[] = "newDocumentOrTabFromMenuBar:";
inline constexpr char showAbout[] = "showAbout:";
inline constexpr char toggleMacroRecording[] = "toggleMacroRecording:";
inline constexpr char playMacro[] = "playMacro:";
inline constexpr char saveMacro[] = "saveMacro:";
inline constexpr char openRecentDocument[] = "openRecentDocument:";
inline constexpr char playSavedMacro[] = "playSavedMacro:";
inline constexpr char undoLastReplaceInFiles[] = "undoLastReplaceInFiles:";
inline constexpr char findInFiles[] = "findInFiles:";
inline constexpr char findInOpenTabs[] = "findInOpenTabs:";
inline constexpr char replaceInFiles[] = "replaceInFiles:";
inline constexpr char openCompareFromMenu[] = "openCompareFromMenu:";
inline constexpr char selectEditorTheme[] = "selectEditorTheme:";
inline constexpr char openThemeEditor[] = "openThemeEditor:";
inline constexpr char importEditorTheme[] = "importEditorTheme:";
inline constexpr char exportEditorTheme[] = "exportEditorTheme:";

} // namespace DelegateCommandIds
