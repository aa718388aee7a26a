/*
 * Builds a token list out of shared pieces and copies it out flat on request. The constructor goes
 * through append, which keeps the total size equal to the sum of the piece counts.
 */
#include "TreeSitterTokenList.h"

TreeSitterTokenList::TreeSitterTokenList(std::vector<TreeSitterToken> tokens)
{
    if (tokens.empty())
        return;
    // Read before the move below, which leaves the vector without its tokens.
    const std::size_t count = tokens.size();
    append({std::make_shared<const std::vector<TreeSitterToken>>(std::move(tokens)), count});
}

void TreeSitterTokenList::append(Piece piece)
{
    // A null list counts as zero tokens and is dropped, so stored pieces can be dereferenced
    // unchecked.
    piece.count = std::min(piece.count, piece.tokens ? piece.tokens->size() : 0);
    if (piece.count == 0)
        return;
    m_size += piece.count;
    m_pieces.push_back(std::move(piece));
}

std::vector<TreeSitterToken> TreeSitterTokenList::flattened() const
{
    std::vector<TreeSitterToken> all;
    all.reserve(m_size);
    for (const Piece& piece : m_pieces) {
        for (std::size_t i = 0; i < piece.count; ++i) {
            const TreeSitterToken& token = (*piece.tokens)[i];
            all.push_back({{token.range.location + piece.offset, token.range.length}, token.token});
        }
    }
    return all;
}
