#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// Where a long C, C++ or JSON text is cut into pieces that tree-sitter parses
// apart, so that an edit re-parses only its own piece and the grammar's error
// recovery stays inside one piece. (Without the cut, a kernel source whose
// macros the grammar cannot place becomes one error node over the whole file,
// and every keystroke re-lexes thousands of tokens of it; the JSON grammar
// re-parses a long array's items one by one on every edit.)
//
// C and C++: a cut lies at the start of a line that begins in the first column
// with a name, a comment, an attribute ("[[") or a preprocessor line other
// than a branch or end of a conditional, when the line before is blank and the
// one before that ends a top-level item: it holds only "}" or "};", or starts
// in the first column and ends with ");" (a prototype, or a macro such as
// EXPORT_SYMBOL(name);). Never inside a block comment, a string or a raw
// string.
// JSON: in a text whose value is an array, a cut may lie at the start of a
// line that begins (after its indentation) an item of that array, when the
// line before ends with the comma after the item before; of those lines, the
// ones whose text hashes to a multiple of a number (16: pieces of about 16
// items, each parse costing little more than its items) are cut.
//
// The cuts are a function of the text alone: a text parsed piece by piece
// after edits gets the pieces a fresh parse gets.
namespace TopLevelRegions {

// How this text came from an earlier one: the earlier text's starts (as
// starts() gave them, with the same items per piece) and the edit between the
// two, in UTF-16 units: [editStart, oldEnd) of the earlier text became
// [editStart, newEnd) of this one. With it, only the lines from the last start
// before the edit to the first start after it that both texts share are read
// again; the starts are the ones the text alone gives.
struct Earlier {
    std::span<const qsizetype> starts;
    qsizetype editStart = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;
};

// The pieces' starts, in order (0, then every cut), when a text in the
// language (a tree-sitter language identifier) is cut at all: it is long
// enough for a whole re-parse to cost, and no piece holds more than half of it
// (a text its cuts hardly divide is better served by the whole tree's own
// incremental re-parse).
std::optional<std::vector<qsizetype>> cut(const QString& languageID, QStringView text,
                                          const Earlier* earlier = nullptr);

// Texts shorter than this are never cut.
inline constexpr qsizetype minimumLength = 32 * 1024;

// The starts, as above, whatever the length: the JSON rule for "json" (with
// 1 item per piece, every item's line is cut), the C rule for any other
// language.
std::vector<qsizetype> starts(const QString& languageID, QStringView text, unsigned jsonItemsPerPiece = 16,
                              const Earlier* earlier = nullptr);

} // namespace TopLevelRegions
