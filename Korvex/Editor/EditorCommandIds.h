#pragma once

// The editor's commands (EditorCommands and its command groups).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace EditorCommandIds {

inline constexpr char newTabAction[] = "newTabAction:";
inline constexpr char saveDocument[] = "saveDocument:";
inline constexpr char saveDocumentAs[] = "saveDocumentAs:";
inline constexpr char reloadDocument[] = "menuReloadDocument:";
inline constexpr char zoomInAction[] = "zoomInAction:";
inline constexpr char zoomOutAction[] = "zoomOutAction:";
inline constexpr char closeCurrentTabAction[] = "closeCurrentTabAction:";
inline constexpr char reopenClosedTabAction[] = "reopenClosedTabAction:";
inline constexpr char goToLine[] = "menuGoToLine:";
inline constexpr char toggleSplitEditor[] = "menuToggleSplitEditor:";
inline constexpr char widenSplit[] = "menuWidenSplit:";
inline constexpr char narrowSplit[] = "menuNarrowSplit:";
inline constexpr char setPaneLayoutSingle[] = "menuSetPaneLayoutSingle:";
inline constexpr char setPaneLayoutTwo[] = "menuSetPaneLayoutTwo:";
inline constexpr char setPaneLayoutFour[] = "menuSetPaneLayoutFour:";
inline constexpr char focusNextPane[] = "menuFocusNextPane:";
inline constexpr char toggleFoldBlock[] = "menuToggleFoldBlock:";
inline constexpr char unfoldAll[] = "menuUnfoldAll:";
inline constexpr char addCursorAbove[] = "menuAddCursorAbove:";
inline constexpr char addCursorBelow[] = "menuAddCursorBelow:";
inline constexpr char clearExtraCursors[] = "menuClearExtraCursors:";
inline constexpr char sortLinesAscending[] = "menuSortLinesAscending:";
inline constexpr char sortLinesDescending[] = "menuSortLinesDescending:";
inline constexpr char reverseLines[] = "menuReverseLines:";
inline constexpr char uniqueLines[] = "menuUniqueLines:";
inline constexpr char joinLines[] = "menuJoinLines:";
inline constexpr char duplicateLine[] = "menuDuplicateLine:";
inline constexpr char deleteLine[] = "menuDeleteLine:";
inline constexpr char moveLineUp[] = "menuMoveLineUp:";
inline constexpr char moveLineDown[] = "menuMoveLineDown:";
inline constexpr char indentLines[] = "menuIndentLines:";
inline constexpr char outdentLines[] = "menuOutdentLines:";
inline constexpr char alignDelimitedColumns[] = "menuAlignDelimitedColumns:";
inline constexpr char sortDelimitedColumn[] = "menuSortDelimitedColumn:";
inline constexpr char filterDelimited[] = "menuFilterDelimited:";
inline constexpr char uppercase[] = "menuUppercase:";
inline constexpr char lowercase[] = "menuLowercase:";
inline constexpr char insertDateTime[] = "menuInsertDateTime:";
inline constexpr char insertFilePath[] = "menuInsertFilePath:";
inline constexpr char setEncoding[] = "menuSetEncoding:";
inline constexpr char reloadWithEncoding[] = "menuReloadWithEncoding:";
inline constexpr char setLineEnding[] = "menuSetLineEnding:";
inline constexpr char toggleLineNumbers[] = "menuToggleLineNumbers:";
inline constexpr char toggleInvisibles[] = "menuToggleInvisibles:";
inline constexpr char toggleMinimap[] = "menuToggleMinimap:";
inline constexpr char toggleStatusBar[] = "menuToggleStatusBar:";
inline constexpr char toggleHighlighting[] = "menuToggleHighlighting:";
inline constexpr char toggleWordWrap[] = "menuToggleWordWrap:";
inline constexpr char toggleAutoIndent[] = "menuToggleAutoIndent:";
inline constexpr char toggleSoftTabs[] = "menuToggleSoftTabs:";
inline constexpr char zoomResetAction[] = "zoomResetAction:";
inline constexpr char toggleTheme[] = "menuToggleTheme:";
inline constexpr char moveTabLeft[] = "menuMoveTabLeft:";
inline constexpr char moveTabRight[] = "menuMoveTabRight:";
inline constexpr char nextTab[] = "menuNextTab:";
inline constexpr char previousTab[] = "menuPreviousTab:";
inline constexpr char toggleTabBar[] = "menuToggleTabBar:";
inline constexpr char toggleFullScreen[] = "menuToggleFullScreen:";
inline constexpr char toggleWindowPin[] = "toggleWindowPin";
inline constexpr char toggleBookmark[] = "menuToggleBookmark:";
inline constexpr char nextBookmark[] = "menuNextBookmark:";
inline constexpr char previousBookmark[] = "menuPreviousBookmark:";
inline constexpr char clearBookmarks[] = "menuClearBookmarks:";
inline constexpr char printDocument[] = "printDocument:";
inline constexpr char pageSetup[] = "pageSetup:";

} // namespace EditorCommandIds
