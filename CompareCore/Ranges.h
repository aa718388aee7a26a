#pragma once

#include <QtGlobal>

#include <limits>

// The two range shapes of the compare engine. Both count from 0; neither owns
// anything.

// A half-open range of indices (rows or source lines): lowerBound ..< upperBound.
struct IndexRange {
    qsizetype lowerBound = 0;
    qsizetype upperBound = 0;

    constexpr qsizetype count() const { return upperBound - lowerBound; }
    constexpr bool isEmpty() const { return upperBound <= lowerBound; }
    constexpr bool contains(qsizetype index) const { return index >= lowerBound && index < upperBound; }
    friend constexpr bool operator==(const IndexRange&, const IndexRange&) = default;
};

// A stretch of text in UTF-16 code units, as the text views measure it.
struct UnitRange {
    // The location of a range that names no place; an edit reported with it is
    // recovered by comparing the old and the new text.
    static constexpr qsizetype notFound = std::numeric_limits<qsizetype>::max();

    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    friend constexpr bool operator==(const UnitRange&, const UnitRange&) = default;
};
