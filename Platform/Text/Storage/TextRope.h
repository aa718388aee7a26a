#pragma once

#include "TextRange.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

namespace Platform {

// An immutable text held as a balanced tree of chunks (an AVL tree whose leaves
// hold up to a few thousand UTF-16 units each). Every node counts the units and
// the LFs below it, so offsets, lines and edits all cost O(log n) plus the work
// inside one chunk, wherever they happen. Edits return a new rope that shares
// every untouched node with the old one: copying a rope costs O(1), and a copy
// held by a background reader never makes the next edit copy the text.
//
// Nodes are never changed after they are built, so a rope may be read on
// another thread while its owner keeps editing its own copy.
class TextRope {
public:
    struct Node;
    using NodePointer = std::shared_ptr<const Node>;

    TextRope() = default;
    explicit TextRope(QStringView text);

    // Builds a rope from text handed over piece by piece, in order (a file as
    // it is decoded), so that the whole text never has to exist as one string.
    // Pieces may be cut anywhere, between the halves of a surrogate pair too:
    // the chunks come out exactly as TextRope(whole text) cuts them. Pieces are
    // copied; they need not outlive append().
    class Builder {
    public:
        // The chunks of a batch are made on every free core when it is large.
        void append(std::span<const QStringView> pieces);
        void append(QStringView piece) { append(std::span(&piece, 1)); }
        // The rope of everything appended so far; the builder starts over empty.
        TextRope finish();

    private:
        std::vector<NodePointer> m_leaves;
        QString m_pending; // the start of the next chunk, shorter than a whole one
    };

    qsizetype length() const { return m_length; }
    bool isEmpty() const { return length() == 0; }
    // LFs in the whole text.
    qsizetype lineBreakCount() const;

    QChar at(qsizetype offset) const;
    QString substring(TextRange range) const; // clamped to the text
    // A contiguous copy of the whole text: O(n), for callers that really need one.
    QString toString() const;

    // A rope with `removedLength` units at `location` replaced by `inserted`.
    // The range must lie in the text.
    TextRope replaced(qsizetype location, qsizetype removedLength, QStringView inserted) const;

    struct Replacement {
        qsizetype location = 0;
        qsizetype removedLength = 0;
        QStringView inserted;
    };
    // Every replacement made at once, in one pass over the chunks: the ranges lie
    // in this text, ascending and not overlapping (insertions at one offset go in
    // their order). Chunks that no replacement touches are kept as they are, so
    // the cost follows the chunks touched, not the number of replacements times
    // the depth of the tree. Consumes the rope: a chunk is let go as soon as it
    // has been copied, so a text held nowhere else is never held twice.
    TextRope replacedMany(std::span<const Replacement> replacements) &&;

    // LFs in [0, offset).
    qsizetype lineBreaksBefore(qsizetype offset) const;
    // The offset right after the `count`-th LF (1-based); 0 for count 0.
    qsizetype offsetAfterLineBreak(qsizetype count) const;

    // The chunk that holds `offset` (the last chunk for the end of the text),
    // with the offset its first unit has in the text. The view stays valid as
    // long as this rope or a copy of it lives.
    struct Chunk {
        QStringView text;
        qsizetype start = 0;
        qsizetype end() const { return start + text.size(); }
    };
    Chunk chunkAt(qsizetype offset) const;
    // Calls `visit(QStringView piece)` for the pieces of `range` in order;
    // a visitor returning false stops the walk.
    template<typename Visitor>
    void forEachChunk(TextRange range, Visitor&& visit) const
    {
        range = range.clampedTo(length());
        qsizetype offset = range.location;
        while (offset < range.end()) {
            const Chunk chunk = chunkAt(offset);
            const qsizetype from = offset - chunk.start;
            const qsizetype to = std::min(chunk.end(), range.end()) - chunk.start;
            if (!visit(chunk.text.mid(from, to - from)))
                return;
            offset = chunk.start + to;
        }
    }

    // Reads characters one by one near each other (scans, word moves) with a
    // tree walk per chunk instead of per character. Valid while the rope lives.
    class CharacterReader {
    public:
        explicit CharacterReader(const TextRope& rope)
            : m_rope(&rope)
        {
        }
        // `offset` must lie in the text.
        QChar at(qsizetype offset)
        {
            if (offset < m_chunk.start || offset >= m_chunk.end())
                m_chunk = m_rope->chunkAt(offset);
            return m_chunk.text[offset - m_chunk.start];
        }

    private:
        const TextRope* m_rope;
        Chunk m_chunk;
    };

    // Tree shape, for tests that check the balance and the chunk sizes.
    int heightForTesting() const;
    qsizetype chunkCountForTesting() const;
    // How many of this rope's chunks are the very ones `other` holds.
    qsizetype chunksSharedWithForTesting(const TextRope& other) const;
    bool isBalancedForTesting() const;

private:
    explicit TextRope(NodePointer root);
    NodePointer m_root;
    qsizetype m_length = 0;
};

} // namespace Platform
