#pragma once

#include <Platform/Text/Storage/TextRope.h>

#include <optional>

// The bracket pair at a caret: the character before the caret is tried first,
// then the one after it. Only (), [] and {} count; the scan runs to the end of
// the text either way and does not skip strings or comments.
namespace BracketPair {

struct Pair {
    qsizetype opening = 0;
    qsizetype closing = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
};

std::optional<Pair> atCaret(const Platform::TextRope& text, qsizetype caret);

} // namespace BracketPair
