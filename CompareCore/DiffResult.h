#pragma once

#include "DiffKind.h"
#include "OptionalIndex.h"
#include "Ranges.h"

#include <optional>
#include <vector>

// One row of the aligned side-by-side view. An equal or replace row has both
// lines, a delete row only the left one, an insert row only the right one; a
// missing line is a filler row on that side.
struct DiffRow {
    DiffKind kind = DiffKind::equal;
    OptionalIndex leftLine;
    OptionalIndex rightLine;
    OptionalIndex hunkIndex;  // none for equal rows

    friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

// One maximal run of consecutive non-equal rows. An insert hunk's empty left
// range sits where the inserted lines would go on the left, and likewise for a
// delete hunk on the right.
struct DiffHunk {
    qsizetype index = 0;
    DiffKind kind = DiffKind::replace;
    IndexRange rowRange;
    IndexRange leftLines;
    IndexRange rightLines;

    qsizetype leftLineCount() const { return leftLines.count(); }
    qsizetype rightLineCount() const { return rightLines.count(); }
    friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

// Rows counted by kind; a hunk of three replaced lines counts three changes.
struct DiffStats {
    qint64 removals = 0;    // delete rows
    qint64 insertions = 0;  // insert rows
    qint64 changes = 0;     // replace rows

    static constexpr DiffStats zero() { return DiffStats{}; }
    qint64 differences() const { return removals + insertions + changes; }
    friend bool operator==(const DiffStats&, const DiffStats&) = default;
};

// A changed stretch inside one line of a replace row, in UTF-16 units from the
// start of that side's line.
struct IntralineSpan {
    DiffSide side = DiffSide::left;
    qsizetype rowIndex = 0;
    qsizetype location = 0;
    qsizetype length = 0;

    UnitRange range() const { return UnitRange{location, length}; }
    friend bool operator==(const IntralineSpan&, const IntralineSpan&) = default;
};

// The result of one line diff. Read top to bottom, the left lines of the rows
// are 0, 1, 2 ... without gaps, and so are the right lines. Spans are grouped by
// row in row order, left spans before right spans within a row.
struct DiffResult {
    std::vector<DiffRow> rows;
    std::vector<DiffHunk> hunks;
    std::vector<IntralineSpan> intraline;
    DiffStats stats;
    qsizetype leftLineCount = 0;
    qsizetype rightLineCount = 0;

    // What a document holds before its first comparison.
    static DiffResult empty() { return DiffResult{}; }

    // The first row of hunk `forHunk`, none when there is no such hunk.
    std::optional<qsizetype> rowIndex(qsizetype forHunk) const;
    // The hunk of row `forRow`, none for an equal row or a row out of range.
    std::optional<qsizetype> hunkIndex(qsizetype forRow) const;

    friend bool operator==(const DiffResult&, const DiffResult&) = default;
};
