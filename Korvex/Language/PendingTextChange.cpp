#include "PendingTextChange.h"

#include <algorithm>

bool PendingTextChange::isNear(const Platform::TextChange& change, qsizetype reach) const
{
    return m_any && change.location <= m_currentEnd + reach && change.location + change.removedLength + reach >= m_start;
}

void PendingTextChange::add(const Platform::TextChange& change)
{
    const qsizetype removedEnd = change.location + change.removedLength;
    if (!m_any) {
        m_any = true;
        m_start = change.location;
        m_sentEnd = removedEnd;
        m_currentEnd = change.location + change.insertedLength;
        return;
    }
    // Before the span the two texts agree, so an edit there starts the span in
    // both; past its end they differ only by the span's growth, which carries an
    // end beyond it back into the sent text's offsets.
    const qsizetype end = std::max(m_currentEnd, removedEnd);
    m_sentEnd += end - m_currentEnd;
    m_start = std::min(m_start, change.location);
    m_currentEnd = end + change.delta();
}
