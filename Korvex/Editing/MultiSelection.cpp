/*
 * Brings the primary selection, extra selections and extra carets into one list of ranges that can
 * be edited in turn without meeting each other.
 */
#include "MultiSelection.h"

#include <algorithm>

using Platform::TextRange;

std::vector<TextRange> MultiSelection::editRanges() const
{
    std::vector<TextRange> ranges{primary};
    ranges.insert(ranges.end(), extraSelections.begin(), extraSelections.end());
    for (qsizetype offset : extraCursors)
        ranges.push_back(TextRange{offset, 0});
    // Editing from the highest down leaves the offsets of the ranges still to come valid. The sort
    // is stable, so the primary, put in first, stays ahead of others at its location.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location > b.location; });

    const auto clashes = [](const TextRange& a, const TextRange& b) {
        if (a == b)
            return true;
        const TextRange& low = a.location <= b.location ? a : b;
        const TextRange& high = a.location <= b.location ? b : a;
        return high.location < low.end();
    };
    std::vector<TextRange> kept;
    bool primaryKept = false;
    for (const TextRange& range : ranges) {
        const bool isPrimary = !primaryKept && range == primary;
        // Tested against the primary before it is reached: with a primary of 2 to 6, an extra
        // range of 4 to 8 comes first and would otherwise push the primary out.
        if (!isPrimary && clashes(range, primary))
            continue;
        // Kept ranges run downwards without overlapping: only the lowest can
        // meet a range that starts lower still (or at the same place).
        if (!kept.empty() && clashes(range, kept.back()))
            continue;
        primaryKept = primaryKept || isPrimary;
        kept.push_back(range);
    }
    return kept;
}

std::vector<qsizetype> MultiSelection::mergedCursors(std::vector<qsizetype> cursors)
{
    std::sort(cursors.begin(), cursors.end());
    // unique removes only neighbouring duplicates, so the sort has to come first.
    cursors.erase(std::unique(cursors.begin(), cursors.end()), cursors.end());
    return cursors;
}
