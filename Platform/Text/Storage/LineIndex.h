#pragma once

#include <QStringView>

#include <vector>

namespace Platform {

// Start offsets of the lines of a text with LF line ends: line 0 starts at 0 and a
// line starts after every LF, so a text ending with LF has a last, empty line.
//
// Edits update the index in place: only the line breaks of the edited span are
// touched, and the shift of every later start is recorded as one pending delta
// for a tail of the table. The next edit settles only the entries between the
// old and the new edit point, so typing in one place costs O(1) per key
// whatever the size of the text, while lookups stay exact binary searches.
class LineIndex {
public:
    LineIndex() { m_starts.push_back(0); }

    // Rebuilds the table from a whole text (one pass).
    void reset(QStringView text);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    qsizetype lineStart(qsizetype line) const
    {
        const auto i = std::size_t(line);
        return m_starts[i] + (line >= m_pendingFrom ? m_pendingDelta : 0);
    }
    // The line holding `offset` (the last line whose start is <= offset).
    qsizetype lineForOffset(qsizetype offset) const;

    struct Update {
        qsizetype firstLine = 0;
        qsizetype removedLineBreaks = 0;
        qsizetype insertedLineBreaks = 0;
    };
    // Records that `removedLength` units at `location` became `inserted`. Must be
    // called against the state before the edit; the range must lie in the text.
    Update replace(qsizetype location, qsizetype removedLength, QStringView inserted);

private:
    void settlePendingAt(qsizetype index);

    std::vector<qsizetype> m_starts;
    // Entries at indexes >= m_pendingFrom still lack m_pendingDelta.
    qsizetype m_pendingFrom = 1;
    qsizetype m_pendingDelta = 0;
};

} // namespace Platform
