#include "TextSnapshot.h"

namespace Platform {

qsizetype TextSnapshot::lineContentEnd(qsizetype line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1) - 1;
    return length();
}

qsizetype TextSnapshot::lineEnd(qsizetype line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1);
    return length();
}

TextRange TextSnapshot::lineRangeForRange(TextRange range) const
{
    const TextRange r = range.clampedTo(length());
    const qsizetype first = lineForOffset(r.location);
    // A range ending right after an LF does not reach into the next line.
    qsizetype last = lineForOffset(r.end());
    if (r.length > 0 && last > first && lineStart(last) == r.end())
        --last;
    return TextRange::fromBounds(lineStart(first), lineEnd(last));
}

} // namespace Platform
