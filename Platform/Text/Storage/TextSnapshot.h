#pragma once

#include "TextRope.h"

#include <vector>

namespace Platform {

// The text of a storage as it was at one revision: an O(1) copy that later
// edits never change and never have to copy. Give one to a background reader
// (highlighter, search) instead of the text; read it through lines, pieces or
// chunks. Safe to read on any thread.
class TextSnapshot {
public:
    TextSnapshot() = default;
    TextSnapshot(TextRope rope, quint64 revision)
        : m_rope(std::move(rope))
        , m_revision(revision)
    {
    }

    const TextRope& rope() const { return m_rope; }
    quint64 revision() const { return m_revision; }

    qsizetype length() const { return m_rope.length(); }
    bool isEmpty() const { return m_rope.isEmpty(); }
    QChar characterAt(qsizetype offset) const { return m_rope.at(offset); }
    QString substring(TextRange range) const { return m_rope.substring(range); }
    // A contiguous copy of the whole text, O(n).
    QString text() const { return m_rope.toString(); }
    template<typename Visitor>
    void forEachChunk(TextRange range, Visitor&& visit) const
    {
        m_rope.forEachChunk(range, std::forward<Visitor>(visit));
    }

    // Lines, 0-based. A line's range includes its LF; its content range does not.
    qsizetype lineCount() const { return m_rope.lineBreakCount() + 1; }
    qsizetype lineStart(qsizetype line) const { return m_rope.offsetAfterLineBreak(line); }
    qsizetype lineContentEnd(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const;
    TextRange lineRange(qsizetype line) const { return TextRange::fromBounds(lineStart(line), lineEnd(line)); }
    TextRange lineContentRange(qsizetype line) const
    {
        return TextRange::fromBounds(lineStart(line), lineContentEnd(line));
    }
    // The line holding `offset` (clamped to the text).
    qsizetype lineForOffset(qsizetype offset) const { return m_rope.lineBreaksBefore(offset); }
    // The content lengths of lines [firstLine, lastLine] (all lines by
    // default), in one pass over their text.
    std::vector<qsizetype> lineContentLengths(qsizetype firstLine = 0, qsizetype lastLine = -1) const;
    // The whole lines that `range` touches, with the LF that ends the last one.
    TextRange lineRangeForRange(TextRange range) const;

private:
    TextRope m_rope;
    quint64 m_revision = 0;
};

} // namespace Platform
