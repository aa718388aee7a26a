#pragma once

#include <Platform/Text/Storage/TextRope.h>

#include <functional>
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

// `cancelled`, asked now and then during a long scan, gives up with no pair.
std::optional<Pair> atCaret(const Platform::TextRope& text, qsizetype caret,
                            const std::function<bool()>& cancelled = {});

// The same search looking at most `limit` characters past the bracket;
// `complete` false: the scan stopped at the limit and the answer is unknown.
struct Search {
    std::optional<Pair> pair;
    bool complete = true;
};
Search atCaretWithin(const Platform::TextRope& text, qsizetype caret, qsizetype limit);

} // namespace BracketPair
