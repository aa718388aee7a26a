#include "Latin1Lines.h"

#include <algorithm>
#include <cstring>

Latin1Lines::Latin1Lines(QLatin1StringView text) : m_text(text)
{
    const char* const bytes = text.data();
    const char* const end = bytes + text.size();
    const bool lineFeedsOnly = std::memchr(bytes, '\r', std::size_t(text.size())) == nullptr;
    // Counted first, so that the starts are written once, never moved.
    m_starts.reserve(std::size_t(std::count(bytes, end, lineFeedsOnly ? '\n' : '\r')
                                 + (lineFeedsOnly ? 0 : std::count(bytes, end, '\n')) + 2));
    const char* position = bytes;
    while (position < end) {
        m_starts.push_back(std::int32_t(position - bytes));
        if (lineFeedsOnly) {
            const auto* feed = static_cast<const char*>(std::memchr(position, '\n', std::size_t(end - position)));
            position = feed ? feed + 1 : end;
            continue;
        }
        while (position < end && *position != '\n' && *position != '\r')
            ++position;
        if (position < end && *position++ == '\r' && position < end && *position == '\n')
            ++position;
    }
    m_starts.push_back(std::int32_t(text.size()));
}

QLatin1StringView Latin1Lines::operator[](std::size_t index) const
{
    const qsizetype start = m_starts[index];
    qsizetype end = m_starts[index + 1];
    // The last byte before the next line is the ending, if the line has one;
    // a CR right before an LF is part of it.
    const char* bytes = m_text.data();
    if (end > start && bytes[end - 1] == '\n') {
        --end;
        if (end > start && bytes[end - 1] == '\r')
            --end;
    } else if (end > start && bytes[end - 1] == '\r') {
        --end;
    }
    return QLatin1StringView(bytes + start, end - start);
}
