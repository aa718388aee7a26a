#pragma once

#include <QLatin1StringView>

#include <cstdint>
#include <vector>

// The lines of a Latin-1 text, split as DiffNormalizer::splitLines splits the
// text it decodes to (LF, CR LF and lone CR end a line; a final ending starts
// no line), without copying or decoding it. Four bytes per line: where each
// line starts; its end is found again from its ending. The text must outlive
// the lines and be shorter than 2^31 bytes.
class Latin1Lines {
public:
    explicit Latin1Lines(QLatin1StringView text);

    std::size_t size() const { return m_starts.size() - 1; }
    // Line `index` (< size()) without its ending.
    QLatin1StringView operator[](std::size_t index) const;

private:
    // The start of every line but the first of a text with line feeds only.
    void appendStartsAfterLineFeeds(QLatin1StringView text);
    // Where the line starting at `position` (< end) ends, its ending included.
    static const char* nextStart(const char* position, const char* end, bool lineFeedsOnly);
    // The line from `start` up to `next` (the next line's start) without its ending.
    static QLatin1StringView withoutEnding(const char* start, const char* next);

    QLatin1StringView m_text;
    std::vector<std::int32_t> m_starts;  // one per line, then the text's end
};
