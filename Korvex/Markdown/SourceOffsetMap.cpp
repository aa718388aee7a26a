/*
 * Keeps one piece per replacement with its bounds in both texts, then walks the pieces in
 * ascending order to translate an offset back.
 */
#include "SourceOffsetMap.h"

SourceOffsetMap::SourceOffsetMap(const QList<TextReplacement>& replacements)
{
    qsizetype shift = 0; // made offset minus source offset so far
    m_pieces.reserve(replacements.size());
    for (const TextReplacement& r : replacements) {
        const qsizetype madeStart = r.range.location + shift;
        m_pieces.append({madeStart, madeStart + r.text.size(), r.range.location, r.range.end()});
        shift += r.text.size() - r.range.length;
    }
}

qsizetype SourceOffsetMap::source(qsizetype offset, Edge edge) const
{
    qsizetype shift = 0; // source offset minus made offset after the pieces passed
    for (const Piece& piece : m_pieces) {
        if (offset < piece.madeStart)
            break;
        const bool empty = piece.madeStart == piece.madeEnd;
        // Where text was removed, an end stays before the gap, but a start falls through and lands
        // after it: with 3..5 removed, offset 3 gives 3 or 5.
        if (offset == piece.madeStart && (!empty || edge == Edge::end))
            return piece.sourceStart;
        if (offset < piece.madeEnd)
            return edge == Edge::start ? piece.sourceStart : piece.sourceEnd;
        shift = piece.sourceEnd - piece.madeEnd;
    }
    return offset + shift;
}
