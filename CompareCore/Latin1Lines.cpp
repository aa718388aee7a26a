#include "Latin1Lines.h"

#include "LargeBuffers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

bool hasOnlyLineFeeds(QLatin1StringView text)
{
    return std::memchr(text.data(), '\r', std::size_t(text.size())) == nullptr;
}

// Texts are searched for line feeds eight bytes at a time, all of a word's
// found together: most lines are a few words long, and a search per line cost
// more than the line itself.
constexpr quint64 byteOnes = 0x0101010101010101ull;
constexpr quint64 byteHighBits = 0x8080808080808080ull;

// The high bit of each line feed byte of `word`, exactly: a zero byte of word
// XOR line feeds, found with the high bits added apart, so that no carry
// crosses a byte.
quint64 lineFeedBits(quint64 word)
{
    const quint64 differences = word ^ (byteOnes * '\n');
    return ~(((differences & ~byteHighBits) + ~byteHighBits) | differences) & byteHighBits;
}

} // namespace

Latin1Lines::Latin1Lines(QLatin1StringView text) : m_text(text)
{
    const char* const bytes = text.data();
    const char* const end = bytes + text.size();
    const bool lineFeedsOnly = hasOnlyLineFeeds(text);
    // Counted first, so that the starts are written once, never moved.
    const auto breaks = std::size_t(std::count(bytes, end, lineFeedsOnly ? '\n' : '\r'));
    if (lineFeedsOnly) {
        m_starts.reserve(breaks + 2);
        // A start per line feed at least: the count is exact.
        LargeBuffers::populate(m_starts.data(), breaks * sizeof(std::int32_t));
        if (!text.isEmpty())
            m_starts.push_back(0);
        appendStartsAfterLineFeeds(text);
    } else {
        m_starts.reserve(breaks + std::size_t(std::count(bytes, end, '\n')) + 2);
        for (const char* position = bytes; position < end; position = nextStart(position, end, lineFeedsOnly))
            m_starts.push_back(std::int32_t(position - bytes));
    }
    m_starts.push_back(std::int32_t(text.size()));
}

void Latin1Lines::appendStartsAfterLineFeeds(QLatin1StringView text)
{
    const char* const bytes = text.data();
    const qsizetype size = text.size();
    const auto add = [this, size](qsizetype start) {
        if (start < size)
            m_starts.push_back(std::int32_t(start));
    };
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        for (quint64 feeds = lineFeedBits(word); feeds != 0; feeds &= feeds - 1)
            add(i + std::countr_zero(feeds) / 8 + 1);
    }
    for (; i < size; ++i) {
        if (bytes[i] == '\n')
            add(i + 1);
    }
}

const char* Latin1Lines::nextStart(const char* position, const char* end, bool lineFeedsOnly)
{
    if (lineFeedsOnly) {
        const auto* feed = static_cast<const char*>(std::memchr(position, '\n', std::size_t(end - position)));
        return feed ? feed + 1 : end;
    }
    while (position < end && *position != '\n' && *position != '\r')
        ++position;
    if (position < end && *position++ == '\r' && position < end && *position == '\n')
        ++position;
    return position;
}

QLatin1StringView Latin1Lines::withoutEnding(const char* start, const char* next)
{
    // The last byte before the next line is the ending, if the line has one;
    // a CR right before an LF is part of it.
    const char* end = next;
    if (end > start && end[-1] == '\n') {
        --end;
        if (end > start && end[-1] == '\r')
            --end;
    } else if (end > start && end[-1] == '\r') {
        --end;
    }
    return QLatin1StringView(start, end - start);
}

QLatin1StringView Latin1Lines::operator[](std::size_t index) const
{
    return withoutEnding(m_text.data() + m_starts[index], m_text.data() + m_starts[index + 1]);
}
