#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QStringView>

#include <optional>
#include <string>

// Finds a literal query the way people compare text: canonically equivalent
// sequences match each other (a precomposed letter matches the letter followed by
// its combining mark), and without case sensitivity letters match under full
// Unicode case folding ("ß" matches "SS"). A match therefore may be longer or
// shorter than the query. Matches start and end on canonical segment boundaries
// (a base character with the marks that follow it), so "e" never matches the
// first half of an "e" with an accent.
//
// Mostly ASCII text is scanned eight units at a time; only units that could begin
// the query are compared in full. Immutable after construction; any thread.
class LiteralMatcher {
public:
    LiteralMatcher(QStringView query, bool caseSensitive);

    bool isEmpty() const { return m_folded.empty(); }

    // The first match that starts at or after `from` and lies within `bounds`.
    // The bounds count as segment boundaries, as the ends of the text would.
    std::optional<Platform::TextRange> next(QStringView text, qsizetype from, Platform::TextRange bounds) const;

    // The comparison form of a text: NFD, then (caseless) case folding and NFD again.
    static std::u16string folded(QStringView text, bool caseSensitive);

private:
    std::optional<qsizetype> matchLength(QStringView text, qsizetype start, Platform::TextRange bounds) const;
    qsizetype nextCandidate(const char16_t* data, qsizetype from, qsizetype end, qsizetype rangeStart) const;
    qsizetype skipWide(const char16_t* data, qsizetype from, qsizetype end) const;
    bool canStartAt(const char16_t* data, qsizetype at, qsizetype end, qsizetype rangeStart) const;

    std::u16string m_folded;
    bool m_caseSensitive = true;
    char16_t m_first = 0;
    char16_t m_firstAlternative = 0;  // the upper-case ASCII form in caseless mode
    // When the first two folded units are ASCII, a candidate must also show the
    // second one (or a non-ASCII unit) right after the first.
    bool m_filterSecond = false;
    bool m_asciiQuery = false;  // every folded unit is ASCII
    char16_t m_second = 0;
    char16_t m_secondAlternative = 0;
};
