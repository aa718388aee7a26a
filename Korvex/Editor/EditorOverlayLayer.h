#pragma once

// Overlay layers of the editor text view's layout manager, lowest first; a
// higher layer paints over a lower one. Syntax colours, find matches and
// diagnostics take layers below these; syntax colours the lowest.
namespace EditorOverlayLayer {

inline constexpr int syntax = 10;     // the regular-expression colours
inline constexpr int treeSitter = 20; // tree-sitter colours, over the regular-expression ones
inline constexpr int semanticTokens = 30; // a language server's colours, over the grammar's
inline constexpr int bookmarks = 35;      // bookmarked lines' background
inline constexpr int diagnostics = 40;    // underlines only: the colours beneath stay
// Find matches paint over bookmarked lines; the current match over the others.
inline constexpr int findMatches = 50;
inline constexpr int findCurrent = 51;

inline constexpr int extraSelections = 100;
inline constexpr int invisibles = 110;
inline constexpr int brackets = 120;

} // namespace EditorOverlayLayer
