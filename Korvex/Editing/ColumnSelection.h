#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <optional>
#include <vector>

namespace Platform {
class TextStorage;
}

// The rectangle of a column drag as text ranges: the same columns (UTF-16 units,
// a tab is one column) on every line between the two corners.
namespace ColumnSelection {

struct LineColumn {
    qsizetype line = 1;   // 1-based
    qsizetype column = 0; // 0-based
    friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

struct Result {
    // Top line first; lines shorter than the first column add nothing.
    std::vector<Platform::TextRange> ranges;
    // When `ranges` is empty: the single caret on the first line.
    qsizetype caret = 0;
};

// None when a corner lies outside the lines of the text.
std::optional<Result> between(const Platform::TextStorage& storage, LineColumn from, LineColumn to);

} // namespace ColumnSelection
