/*
 * Maps between offsets and lines with a sorted table of line starts, whose tail may still lack a
 * common shift. An edit goes through replace, which finds the affected lines in the old state,
 * moves the start of the tail to the edit, splices the new starts in and adds the change of length
 * to the pending shift. Lookups read through lineStart, which adds that shift.
 */
#include "LineIndex.h"

namespace Platform {

namespace {

// A break at position 2 of a text placed at base 10 adds the start 13, one past the break.
void appendLineStarts(std::vector<qsizetype>& out, QStringView text, qsizetype base)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype lf = text.indexOf(u'\n', from);
        if (lf < 0)
            break;
        out.push_back(base + lf + 1);
        from = lf + 1;
    }
}

} // namespace

void LineIndex::reset(QStringView text)
{
    m_starts.clear();
    // A guess of 40 units per line avoids most reallocations of big files.
    m_starts.reserve(std::size_t(std::max<qsizetype>(1, text.size() / 40)));
    m_starts.push_back(0);
    appendLineStarts(m_starts, text, 0);
    m_pendingFrom = lineCount();
    m_pendingDelta = 0;
}

qsizetype LineIndex::lineForOffset(qsizetype offset) const
{
    qsizetype low = 0;
    qsizetype high = lineCount() - 1;
    while (low < high) {
        // Rounds up, because `low = middle` must make progress: with low 0 and high 1, rounding
        // down would pick 0 forever.
        const qsizetype middle = low + (high - low + 1) / 2;
        if (lineStart(middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void LineIndex::settlePendingAt(qsizetype index)
{
    // Moves the start of the pending tail to `index`, keeping every logical value.
    if (m_pendingFrom < index) {
        for (qsizetype i = m_pendingFrom; i < index; ++i)
            m_starts[std::size_t(i)] += m_pendingDelta;
    } else {
        // Moving the tail back takes the shift out of entries that will have it added again on
        // reading.
        for (qsizetype i = index; i < m_pendingFrom && i < lineCount(); ++i)
            m_starts[std::size_t(i)] -= m_pendingDelta;
    }
    m_pendingFrom = index;
}

LineIndex::Update LineIndex::replace(qsizetype location, qsizetype removedLength, QStringView inserted)
{
    Update update;
    update.firstLine = lineForOffset(location);
    // A line that starts exactly at the end of the removed span counts as removed, since the break
    // before it lies inside the span.
    const qsizetype lastLine = removedLength > 0 ? lineForOffset(location + removedLength) : update.firstLine;
    update.removedLineBreaks = lastLine - update.firstLine;

    // Entries from `survivor` on keep their line break and only move.
    const qsizetype survivor = lastLine + 1;
    settlePendingAt(survivor);

    std::vector<qsizetype> added;
    appendLineStarts(added, inserted, location);
    update.insertedLineBreaks = qsizetype(added.size());

    const auto begin = m_starts.begin() + (update.firstLine + 1);
    const auto removedEnd = m_starts.begin() + survivor;
    const qsizetype common = std::min<qsizetype>(update.removedLineBreaks, update.insertedLineBreaks);
    // Starts are overwritten in place as far as both sides reach, so an edit that keeps the number
    // of breaks moves no later entry.
    std::copy(added.begin(), added.begin() + common, begin);
    if (update.insertedLineBreaks > common)
        m_starts.insert(removedEnd, added.begin() + common, added.end());
    else if (update.removedLineBreaks > common)
        m_starts.erase(begin + common, removedEnd);

    m_pendingFrom = update.firstLine + 1 + update.insertedLineBreaks;
    m_pendingDelta += qsizetype(inserted.size()) - removedLength;
    if (m_pendingFrom >= lineCount())
        m_pendingDelta = 0;
    return update;
}

} // namespace Platform
