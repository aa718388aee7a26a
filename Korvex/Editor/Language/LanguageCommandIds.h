#pragma once

// The language features' commands (EditorLanguageFeature, EditorLanguageEdits and the Language*Commands files).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace LanguageCommandIds {

inline constexpr char showHover[] = "menuShowHover:";
inline constexpr char showCompletions[] = "menuShowCompletions:";
inline constexpr char signatureHelp[] = "menuSignatureHelp:";
inline constexpr char goToDefinition[] = "menuGoToDefinition:";
inline constexpr char workspaceSymbols[] = "menuWorkspaceSymbols:";
inline constexpr char callHierarchy[] = "menuCallHierarchy:";
inline constexpr char renameSymbol[] = "menuRenameSymbol:";
inline constexpr char codeActions[] = "menuCodeActions:";
inline constexpr char formatDocument[] = "menuFormatDocument:";
inline constexpr char toggleInlayHints[] = "menuToggleInlayHints:";
inline constexpr char toggleCodeLens[] = "menuToggleCodeLens:";
inline constexpr char showGrammarDownloads[] = "menuShowGrammarDownloads:";
inline constexpr char searchFolderNames[] = "menuSearchFolderNames:";

} // namespace LanguageCommandIds
