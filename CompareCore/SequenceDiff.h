#pragma once

#include "EditOp.h"

#include <cstdint>
#include <span>
#include <vector>

// The edit script between two sequences of integers (line or token
// identifiers). Stateless; callable from any thread.
//
// Both sequences lose their common prefix first. A middle of at most
// `cellLimit` cells (left length x right length) is aligned by a longest common
// subsequence whose walk takes a match whenever the current elements are equal
// and, on a tie, a deletion before an insertion, so between two matches all
// deletions come before all insertions. A larger problem also loses its common
// suffix; its middle is aligned by a linear-space exact diff (Myers' middle
// snake, after setting aside the elements that have no equal on the other
// side). Once that search has taken `workBound` steps, each further split of
// the rest stops after a fixed number of rounds (about the square root of the
// elements, at least 4096) at the furthest point its search reached, as GNU
// diff does: the script stays valid and close to minimal, and each split's
// cost is bounded. So the table never holds more than `cellLimit` cells and
// very long, very different inputs still finish in bounded time.
namespace SequenceDiff {

struct Limits {
    qint64 cellLimit = 4'000'000;
    // Steps of the exact linear-space search (diagonals tried plus elements
    // matched) before its splits become cost-limited.
    qint64 workBound = 16'000'000;
};

// Receives an edit script step by step, in script order: runs of deletions
// and insertions (half-open index ranges), and matches.
class EditSink {
public:
    virtual void equal(qsizetype left, qsizetype right) = 0;
    virtual void deletions(qsizetype from, qsizetype to) = 0;
    virtual void insertions(qsizetype from, qsizetype to) = 0;

protected:
    ~EditSink() = default;
};

std::vector<EditOp> diff(std::span<const qint64> a, std::span<const qint64> b, const Limits& limits = {});
// The same script, handed to `sink` as it is made instead of kept: a long
// comparison's script was as large as its rows. The sequences are the
// caller's to give up: past the cell limit, the elements the exact search
// keeps are gathered in their own storage, which holds other values after.
void diff(std::span<std::int32_t> a, std::span<std::int32_t> b, EditSink& sink, const Limits& limits = {});

} // namespace SequenceDiff
