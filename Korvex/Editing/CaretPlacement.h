#pragma once

#include <QtGlobal>

#include <optional>

namespace Platform {
class TextStorage;
}

// Where a caret added on the line above or below a reference caret goes: the
// same column, or the end of a shorter line.
namespace CaretPlacement {

// None on the first line (above), and below when the reference line runs to
// the end of the text, so the empty line after a final LF gets no caret.
std::optional<qsizetype> adjacentLine(const Platform::TextStorage& storage, qsizetype reference, bool above);

} // namespace CaretPlacement
