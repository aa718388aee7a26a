#pragma once

#include <Platform/Text/Storage/TextChange.h>

// The edits of a text since it was last sent somewhere, folded into one span:
// the units from `start` to `sentEnd` of the sent text became the units from
// `start` to `currentEnd` of the current text, and everything outside that
// span is the same in both. Edits are added in the order they happened, each in
// the offsets of the text the previous ones left (as a TextStorage announces
// them). Cheap enough to run on every keystroke.
struct PendingTextChange {
    bool isEmpty() const { return !m_any; }
    void clear() { m_any = false; }
    void add(const Platform::TextChange& change);
    // Whether `change`, the next edit, touches the span or lies within `reach`
    // units of it. Folding a distant edit in would make the span carry all the
    // text between the two.
    bool isNear(const Platform::TextChange& change, qsizetype reach) const;

    qsizetype start() const { return m_start; }
    qsizetype sentEnd() const { return m_sentEnd; }
    qsizetype currentEnd() const { return m_currentEnd; }
    // Units of the sent text that the span replaces.
    qsizetype sentLength() const { return m_sentEnd - m_start; }
    // Units of the current text that stand in their place.
    qsizetype currentLength() const { return m_currentEnd - m_start; }

private:
    bool m_any = false;
    qsizetype m_start = 0;
    qsizetype m_sentEnd = 0;
    qsizetype m_currentEnd = 0;
};
