/*
 * Rewrites an existing diff as if one hunk had been copied across, using index arithmetic alone,
 * with no access to the texts. Rows, hunks and spans before the hunk are kept, its own rows are
 * rebuilt as equal pairs, and everything after it moves by two separate offsets, one for lines and
 * one for rows. Line numbers move only on the destination side, since the source text does not
 * change.
 */
#include "HunkCopy.h"

namespace HunkCopy {

namespace {

// A missing line or hunk index stays missing, so filler rows and equal rows pass through
// unchanged.
void shift(OptionalIndex& line, qsizetype by)
{
    if (line)
        line = *line + by;
}

IndexRange shifted(IndexRange range, qsizetype by)
{
    return IndexRange{range.lowerBound + by, range.upperBound + by};
}

} // namespace

DiffResult afterCopying(const DiffResult& diff, qsizetype hunkIndex, DiffSide destination)
{
    if (hunkIndex < 0 || hunkIndex >= qsizetype(diff.hunks.size()))
        return diff;
    const DiffHunk& hunk = diff.hunks[std::size_t(hunkIndex)];
    const bool intoLeft = destination == DiffSide::left;
    const IndexRange source = intoLeft ? hunk.rightLines : hunk.leftLines;
    const IndexRange target = intoLeft ? hunk.leftLines : hunk.rightLines;
    // The copied lines take the target's place: the target side moves by
    // `lineShift` after the hunk, the rows by `rowShift`.
    const qsizetype lineShift = source.count() - target.count();
    const qsizetype firstRow = hunk.rowRange.lowerBound;
    const qsizetype endRow = hunk.rowRange.upperBound;
    // Differs from `lineShift` when the hunk has more rows than target lines. With 3 left lines, 1
    // right line and 3 rows, copying into the left shifts lines and rows by -2; copying into the
    // right shifts lines by 2 and rows by 0.
    const qsizetype rowShift = source.count() - hunk.rowRange.count();

    DiffResult result;
    result.rows.reserve(std::size_t(qsizetype(diff.rows.size()) + rowShift));
    result.rows.insert(result.rows.end(), diff.rows.begin(), diff.rows.begin() + firstRow);
    // Both sides count up from their own lower bounds, which earlier rows leave untouched. An
    // empty source adds no rows, so the copy simply removes the target's lines.
    for (qsizetype k = 0; k < source.count(); ++k) {
        const qsizetype left = (intoLeft ? target : source).lowerBound + k;
        const qsizetype right = (intoLeft ? source : target).lowerBound + k;
        result.rows.push_back(DiffRow{DiffKind::equal, left, right, std::nullopt});
    }
    for (auto row = diff.rows.begin() + endRow; row != diff.rows.end(); ++row) {
        DiffRow moved = *row;
        shift(intoLeft ? moved.leftLine : moved.rightLine, lineShift);
        shift(moved.hunkIndex, -1);
        result.rows.push_back(moved);
    }

    result.hunks.reserve(diff.hunks.size() - 1);
    for (qsizetype h = 0; h < qsizetype(diff.hunks.size()); ++h) {
        if (h == hunkIndex)
            continue;
        DiffHunk kept = diff.hunks[std::size_t(h)];
        if (h > hunkIndex) {
            kept.index -= 1;
            kept.rowRange = shifted(kept.rowRange, rowShift);
            IndexRange& lines = intoLeft ? kept.leftLines : kept.rightLines;
            lines = shifted(lines, lineShift);
        }
        result.hunks.push_back(kept);
    }

    // Spans inside the copied hunk match neither branch and are dropped, because its rows are now
    // equal.
    for (const IntralineSpan& span : diff.intraline) {
        if (span.rowIndex < firstRow) {
            result.intraline.push_back(span);
        } else if (span.rowIndex >= endRow) {
            IntralineSpan moved = span;
            moved.rowIndex += rowShift;
            result.intraline.push_back(moved);
        }
    }

    result.stats = diff.stats;
    for (qsizetype r = firstRow; r < endRow; ++r) {
        switch (diff.rows[std::size_t(r)].kind) {
        case DiffKind::equal: break;
        case DiffKind::delete_: --result.stats.removals; break;
        case DiffKind::insert: --result.stats.insertions; break;
        case DiffKind::replace: --result.stats.changes; break;
        }
    }
    result.leftLineCount = diff.leftLineCount + (intoLeft ? lineShift : 0);
    result.rightLineCount = diff.rightLineCount + (intoLeft ? 0 : lineShift);
    return result;
}

} // namespace HunkCopy
