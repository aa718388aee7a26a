/*
 * Answers questions about lines from the rope's LF counts alone, so an edit has no table of line
 * starts to keep in step. Line ends come from the start of the next line, and the range and length
 * queries build on those.
 */
#include "TextSnapshot.h"

#include <algorithm>

namespace Platform {

qsizetype TextSnapshot::lineContentEnd(qsizetype line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1) - 1;
    return length();
}

qsizetype TextSnapshot::lineEnd(qsizetype line) const
{
    // The last line has no LF, so it ends with the text.
    if (line + 1 < lineCount())
        return lineStart(line + 1);
    return length();
}

std::vector<qsizetype> TextSnapshot::lineContentLengths(qsizetype firstLine, qsizetype lastLine) const
{
    firstLine = std::clamp<qsizetype>(firstLine, 0, lineCount() - 1);
    lastLine = lastLine < 0 ? lineCount() - 1 : std::clamp<qsizetype>(lastLine, firstLine, lineCount() - 1);
    std::vector<qsizetype> lengths;
    lengths.reserve(std::size_t(lastLine - firstLine + 1));
    qsizetype current = 0;
    forEachChunk(TextRange::fromBounds(lineStart(firstLine), lineContentEnd(lastLine)), [&](QStringView piece) {
        qsizetype from = 0;
        for (qsizetype lf = piece.indexOf(u'\n'); lf >= 0; lf = piece.indexOf(u'\n', from)) {
            lengths.push_back(current + lf - from);
            current = 0;
            from = lf + 1;
        }
        // A line can span pieces, so its tail carries over: "ab" then "c\nd" gives 3 and 1.
        current += piece.size() - from;
        return true;
    });
    // The last line asked for has no LF inside the visited range, so it is added here.
    lengths.push_back(current);
    return lengths;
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
