#pragma once

#include "DiffResult.h"

// The diff after one hunk was copied across, without diffing again. Copying
// hunk h from one side into the other makes its lines equal on both sides and
// changes nothing else, so its rows become equal rows, the later rows and
// hunks move by the change in line count on the changed side, and the other
// hunks, their rows and their changed spans stay. When `diff` was a longest
// common subsequence, so is the result: the copied lines add exactly their
// number of matches and no alignment of the new pair can add more.
namespace HunkCopy {

// `diff` with hunk `hunkIndex` copied into `destination`. Returns `diff`
// unchanged when there is no such hunk.
DiffResult afterCopying(const DiffResult& diff, qsizetype hunkIndex, DiffSide destination);

} // namespace HunkCopy
