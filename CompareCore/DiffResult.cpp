/*
 * Looks up a hunk's first row or a row's hunk in constant time, from stored indices; an index out
 * of range gives none.
 */
#include "DiffResult.h"

std::optional<qsizetype> DiffResult::rowIndex(qsizetype forHunk) const
{
    if (forHunk < 0 || forHunk >= qsizetype(hunks.size()))
        return std::nullopt;
    return hunks[std::size_t(forHunk)].rowRange.lowerBound;
}

std::optional<qsizetype> DiffResult::hunkIndex(qsizetype forRow) const
{
    if (forRow < 0 || forRow >= qsizetype(rows.size()))
        return std::nullopt;
    return rows[std::size_t(forRow)].hunkIndex;
}
