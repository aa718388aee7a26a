#pragma once

#include "TextRange.h"

namespace Platform {

// One edit of a TextStorage, as reported after it happened: `removedLength` units
// at `location` were replaced by `insertedLength` units. The line fields describe
// the same edit in lines: the lines from `firstLine` to `firstLine +
// removedLineBreaks` became the lines from `firstLine` to `firstLine +
// insertedLineBreaks`; every later line moved by `lineDelta()`.
struct TextChange {
    qsizetype location = 0;
    qsizetype removedLength = 0;
    qsizetype insertedLength = 0;
    qsizetype firstLine = 0;
    qsizetype removedLineBreaks = 0;
    qsizetype insertedLineBreaks = 0;

    constexpr qsizetype delta() const { return insertedLength - removedLength; }
    constexpr qsizetype lineDelta() const { return insertedLineBreaks - removedLineBreaks; }
    constexpr TextRange removedRange() const { return TextRange{location, removedLength}; }
    constexpr TextRange insertedRange() const { return TextRange{location, insertedLength}; }

    // Where an offset of the old text lies in the new one: before the edit it
    // stays, after the removed span it moves by the delta, inside it goes to
    // the edit's start.
    constexpr qsizetype mapOffset(qsizetype offset) const
    {
        if (offset <= location)
            return offset;
        if (offset >= location + removedLength)
            return offset + delta();
        return location;
    }

    // What text inserted exactly at a position does to it: the position stays
    // before the new text, or moves past it. Only a pure insertion asks; a
    // position at the start of a replaced span stays there and one at its end
    // follows the end, as mapOffset has it.
    enum class Insertion { StaysBefore, MovesAfter };
    constexpr qsizetype mapOffset(qsizetype offset, Insertion insertion) const
    {
        if (removedLength == 0 && offset == location && insertion == Insertion::MovesAfter)
            return offset + insertedLength;
        return mapOffset(offset);
    }
};

} // namespace Platform
