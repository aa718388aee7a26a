#pragma once

#include <QtGlobal>

#include <algorithm>

namespace Platform {

// A span of UTF-16 code units: location and length, as text offsets are counted
// everywhere in the program.
struct TextRange {
    static constexpr qsizetype notFound = -1;

    qsizetype location = 0;
    qsizetype length = 0;

    static constexpr TextRange fromBounds(qsizetype start, qsizetype end)
    {
        return start <= end ? TextRange{start, end - start} : TextRange{end, start - end};
    }
    static constexpr TextRange none() { return TextRange{notFound, 0}; }

    constexpr qsizetype end() const { return location + length; }
    constexpr bool isEmpty() const { return length == 0; }
    constexpr bool isValid() const { return location >= 0 && length >= 0; }
    // Half-open: the end itself is outside.
    constexpr bool contains(qsizetype offset) const { return offset >= location && offset < end(); }
    constexpr bool contains(TextRange other) const
    {
        return other.location >= location && other.end() <= end();
    }
    // Positive-length overlap only; touching ranges do not intersect.
    constexpr bool intersects(TextRange other) const
    {
        return other.location < end() && location < other.end();
    }
    constexpr TextRange intersected(TextRange other) const
    {
        const qsizetype s = std::max(location, other.location);
        const qsizetype e = std::min(end(), other.end());
        return s <= e ? TextRange{s, e - s} : TextRange{s, 0};
    }
    constexpr TextRange clampedTo(qsizetype textLength) const
    {
        const qsizetype s = std::clamp<qsizetype>(location, 0, textLength);
        const qsizetype e = std::clamp<qsizetype>(end(), s, textLength);
        return TextRange{s, e - s};
    }

    friend constexpr bool operator==(TextRange, TextRange) = default;
};

} // namespace Platform
