/*
 * Collects line starts in one pass, then finds an offset's line by binary search over them.
 */
#include "LineIndex.h"

#include <algorithm>

LineIndex::LineIndex(QStringView text)
    : length(text.size())
{
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i < length; ++i) {
        if (data[i] == u'\n')
            lineStarts.push_back(i + 1);
    }
}

qsizetype LineIndex::line(qsizetype containing) const
{
    const qsizetype offset = std::clamp<qsizetype>(containing, 0, length);
    // The last start not greater than the offset.
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return qsizetype(it - lineStarts.begin()) - 1;
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    const auto next = std::size_t(line + 1);
    return next < lineStarts.size() ? lineStarts[next] : length;
}
