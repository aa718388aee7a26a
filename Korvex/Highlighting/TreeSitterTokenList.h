#pragma once

#include "TreeSitterToken.h"

#include <Platform/Text/Storage/TextRange.h>

#include <limits>
#include <memory>
#include <vector>

// The tokens of one text as the highlighter hands them over: pieces in token
// order, each a prefix of a list that may be shared with the parse session that
// made it (every region of a long C text keeps its own list) and moved to where
// its region starts. After an edit only the re-queried regions' lists are new;
// no list of every token is copied out. Immutable once built, cheap to copy,
// safe to read from any thread.
class TreeSitterTokenList {
public:
    TreeSitterTokenList() = default;
    // One piece holding `tokens` where they are.
    explicit TreeSitterTokenList(std::vector<TreeSitterToken> tokens);

    struct Piece {
        std::shared_ptr<const std::vector<TreeSitterToken>> tokens;
        std::size_t count = 0;   // the first `count` tokens belong to the list
        qsizetype offset = 0;    // added to each token's location
        // Where every token of the piece lies, moved: a window this misses
        // meets none of them.
        Platform::TextRange extent{0, std::numeric_limits<qsizetype>::max()};
    };
    void append(Piece piece);

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    // Every token, moved to its place, in order.
    std::vector<TreeSitterToken> flattened() const;
    // Calls `visit(const TreeSitterToken&)` with every token, moved to its
    // place, in order, skipping only pieces whose extent misses `window`
    // (TextRange::intersects).
    template<typename Visitor>
    void forEachNear(Platform::TextRange window, Visitor&& visit) const
    {
        for (const Piece& piece : m_pieces) {
            if (!piece.extent.intersects(window))
                continue;
            for (std::size_t i = 0; i < piece.count; ++i) {
                const TreeSitterToken& token = (*piece.tokens)[i];
                visit(TreeSitterToken{{token.range.location + piece.offset, token.range.length}, token.token});
            }
        }
    }

private:
    std::vector<Piece> m_pieces;
    std::size_t m_size = 0;
};
