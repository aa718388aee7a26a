#include "SequenceDiff.h"

#include "LargeBuffers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace SequenceDiff {

namespace {

// A half-open slice of one of the two sequences.
struct Slice {
    const qint64* data;
    qsizetype lo;
    qsizetype hi;

    qsizetype size() const { return hi - lo; }
    qint64 operator[](qsizetype i) const { return data[lo + i]; }
};

void emitDeletes(qsizetype from, qsizetype to, std::vector<EditOp>& out)
{
    for (qsizetype i = from; i < to; ++i)
        out.push_back(EditOp::deletion(i));
}

void emitInserts(qsizetype from, qsizetype to, std::vector<EditOp>& out)
{
    for (qsizetype j = from; j < to; ++j)
        out.push_back(EditOp::insert(j));
}

// One step of a Myers search frontier (furthest x per diagonal k = x - y,
// searching from either corner): the furthest x on diagonal k with d
// differences, taken from the better neighbour and then along the run of equal
// elements, which is added to `work`.
template <typename Same>
qsizetype advance(qsizetype* frontier, qsizetype k, qsizetype d, qsizetype n1, qsizetype n2, Same same, qint64& work)
{
    qsizetype x = k == -d || (k != d && frontier[k - 1] < frontier[k + 1]) ? frontier[k + 1] : frontier[k - 1] + 1;
    qsizetype y = x - k;
    const qsizetype start = x;
    while (x < n1 && y < n2 && same(x, y)) {
        ++x;
        ++y;
    }
    work += x - start;
    frontier[k] = x;
    return x;
}

// The number of deletions plus insertions of a shortest edit script (Myers'
// forward search), or none once it would exceed `limit`.
std::optional<qsizetype> editDistance(Slice a, Slice b, qsizetype limit)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    std::vector<qsizetype> furthest(std::size_t(2 * limit + 3), 0);
    qsizetype* frontier = furthest.data() + limit + 1;
    const auto same = [a, b](qsizetype x, qsizetype y) { return a[x] == b[y]; };
    qint64 work = 0;
    for (qsizetype d = 0; d <= limit; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            const qsizetype x = advance(frontier, k, d, m, n, same, work);
            if (x >= m && x - k >= n)
                return d;
        }
    }
    return std::nullopt;
}

// Suffix lengths L[i][j]: the longest common subsequence of a[i...] and
// b[j...], filled from the bottom right. The last row and column are 0.
//
// A banded table holds only the diagonals i - j in [low, high]; each of its
// rows has one padding cell on either side that reads as unreachable, so the
// fill needs no bounds checks. It never holds more cells than the whole table.
class SuffixTable {
public:
    SuffixTable(Slice a, Slice b, qsizetype low, qsizetype high)
        : m_m(a.size()), m_n(b.size()), m_banded(high - low + 3 <= b.size() + 1)
    {
        if (m_banded) {
            m_high = high;
            m_width = high - low + 1;
            m_stride = m_width + 2;
            LargeBuffers::reserveLarge(m_cells, std::size_t((m_m + 1) * m_stride));
            m_cells.assign(std::size_t((m_m + 1) * m_stride), 0);
            for (qsizetype i = 0; i <= m_m; ++i)
                m_cells[std::size_t(i * m_stride)] = m_cells[std::size_t(i * m_stride + m_stride - 1)] = unreachable;
            std::int32_t* cells = m_cells.data();
            for (qsizetype i = m_m - 1; i >= 0; --i) {
                const qint64 ai = a[i];
                const qsizetype jFirst = std::max<qsizetype>(0, i - high);
                const qsizetype jLast = std::min<qsizetype>(m_n - 1, i - low);
                // Below is one row further, below-right the same column there,
                // below-left one column less; right is the next column here.
                for (qsizetype j = jLast, index = i * m_stride + (jLast - i + high) + 1; j >= jFirst; --j, --index) {
                    cells[index] = ai == b[j] ? cells[index + m_stride] + 1
                                              : std::max(cells[index + m_stride - 1], cells[index + 1]);
                }
            }
        } else {
            m_stride = m_n + 1;
            LargeBuffers::reserveLarge(m_cells, std::size_t((m_m + 1) * m_stride));
            m_cells.assign(std::size_t((m_m + 1) * m_stride), 0);
            std::int32_t* cells = m_cells.data();
            for (qsizetype i = m_m - 1; i >= 0; --i) {
                const qint64 ai = a[i];
                std::int32_t* row = cells + i * m_stride;
                const std::int32_t* below = row + m_stride;
                for (qsizetype j = m_n - 1; j >= 0; --j)
                    row[j] = ai == b[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
            }
        }
    }

    std::int32_t at(qsizetype i, qsizetype j) const
    {
        if (i >= m_m || j >= m_n)
            return 0;
        if (!m_banded)
            return m_cells[std::size_t(i * m_stride + j)];
        const qsizetype column = j - i + m_high;
        if (column < 0 || column >= m_width)
            return unreachable;
        return m_cells[std::size_t(i * m_stride + column + 1)];
    }

private:
    static constexpr std::int32_t unreachable = std::numeric_limits<std::int32_t>::min() / 2;

    qsizetype m_m;
    qsizetype m_n;
    bool m_banded;
    qsizetype m_high = 0;
    qsizetype m_width = 0;
    qsizetype m_stride = 0;
    std::vector<std::int32_t> m_cells;
};

// Exact longest common subsequence: the walk from the top left takes a match
// whenever the elements are equal, else moves where the longer suffix
// subsequence lies, deleting on a tie. Only the diagonals k = i - j that can
// matter are filled. With D the shortest edit script's length and δ = m - n, a
// cell on an optimal path costs at least |k| before it and |k - δ| after it, so
// (δ - D) / 2 <= k <= (δ + D) / 2; a neighbour of such a cell costs at most one
// more to finish, which keeps every optimal path from it within one more
// diagonal on either side. So the values the walk reads are the whole table's
// values, at a fraction of its cost when the texts are close.
void lcs(Slice a, Slice b, std::vector<EditOp>& out)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (m == 0 || n == 0) {
        emitDeletes(a.lo, a.hi, out);
        emitInserts(b.lo, b.hi, out);
        return;
    }
    qsizetype low = -n;
    qsizetype high = m;
    // A band of D + 3 diagonals (plus two padding cells) only pays while it is
    // narrower than a row.
    if (const qsizetype useful = n - 5; useful >= 0) {
        if (const auto distance = editDistance(a, b, useful)) {
            // D and m - n have the same parity, so both halves are whole.
            low = (m - n - *distance) / 2 - 1;
            high = (m - n + *distance) / 2 + 1;
        }
    }
    const SuffixTable table(a, b, low, high);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            out.push_back(EditOp::equal(a.lo + i, b.lo + j));
            ++i;
            ++j;
        } else if (table.at(i + 1, j) < table.at(i, j + 1)) {
            out.push_back(EditOp::insert(b.lo + j));
            ++j;
        } else {
            out.push_back(EditOp::deletion(a.lo + i));
            ++i;
        }
    }
    emitDeletes(a.lo + i, a.hi, out);
    emitInserts(b.lo + j, b.hi, out);
}

// Each left element takes the earliest equal right element after the last
// match. Linear, valid, not necessarily longest.
void greedy(Slice a, Slice b, std::vector<EditOp>& out)
{
    struct Occurrences {
        std::vector<qsizetype> positions;
        std::size_t cursor = 0;
    };
    std::unordered_map<qint64, Occurrences> occurrences;
    occurrences.reserve(std::size_t(b.size()));
    for (qsizetype j = 0; j < b.size(); ++j)
        occurrences[b[j]].positions.push_back(j);

    qsizetype next = 0;  // first right index not yet emitted
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto found = occurrences.find(a[i]);
        if (found == occurrences.end()) {
            out.push_back(EditOp::deletion(a.lo + i));
            continue;
        }
        Occurrences& list = found->second;
        while (list.cursor < list.positions.size() && list.positions[list.cursor] < next)
            ++list.cursor;
        if (list.cursor == list.positions.size()) {
            out.push_back(EditOp::deletion(a.lo + i));
            continue;
        }
        const qsizetype w = list.positions[list.cursor++];
        emitInserts(b.lo + next, b.lo + w, out);
        out.push_back(EditOp::equal(a.lo + i, b.lo + w));
        next = w + 1;
    }
    emitInserts(b.lo + next, b.hi, out);
}

// Myers' O((M + N) D) diff in linear space: the middle snake splits a problem
// into two halves, recursively, until the halves are trivial. A shared work
// budget bounds the search; a part that runs out goes to the greedy matcher.
class MiddleSnakeDiff {
public:
    MiddleSnakeDiff(const qint64* a, const qint64* b, qint64 budget, std::vector<EditOp>& out)
        : m_a(a), m_b(b), m_budget(budget), m_out(out)
    {
    }

    void run(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
    {
        while (aLo < aHi && bLo < bHi && m_a[aLo] == m_b[bLo]) {
            m_out.push_back(EditOp::equal(aLo, bLo));
            ++aLo;
            ++bLo;
        }
        qsizetype suffix = 0;
        while (aHi - suffix > aLo && bHi - suffix > bLo && m_a[aHi - 1 - suffix] == m_b[bHi - 1 - suffix])
            ++suffix;
        const qsizetype aEnd = aHi - suffix;
        const qsizetype bEnd = bHi - suffix;

        if (aLo == aEnd || bLo == bEnd) {
            emitDeletes(aLo, aEnd, m_out);
            emitInserts(bLo, bEnd, m_out);
        } else if (qsizetype x, y; split(aLo, aEnd, bLo, bEnd, x, y)) {
            run(aLo, x, bLo, y);
            run(x, aEnd, y, bEnd);
        } else {
            greedy(Slice{m_a, aLo, aEnd}, Slice{m_b, bLo, bEnd}, m_out);
        }
        for (qsizetype k = 0; k < suffix; ++k)
            m_out.push_back(EditOp::equal(aEnd + k, bEnd + k));
    }

private:
    // Finds a point (x, y) on an optimal path through the box, searching from
    // both corners at once; false when the budget ran out first (or, for
    // inputs without any common element, when the whole box is the answer).
    bool split(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi, qsizetype& splitX, qsizetype& splitY)
    {
        const qsizetype n1 = aHi - aLo;
        const qsizetype n2 = bHi - bLo;
        const qsizetype maxD = (n1 + n2 + 1) / 2;
        const qsizetype offset = maxD;
        const qsizetype length = 2 * maxD + 2;
        // The furthest-reaching arrays are shared by every call; only the
        // diagonals a call has reached hold its values, and a diagonal outside
        // that window reads as unreached (-1), so no call clears more than it
        // touches.
        if (m_capacity < length) {
            // Left uninitialised: a long comparison with few differences
            // touches only a sliver of them.
            m_forward.reset(new qsizetype[std::size_t(length)]);
            m_backward.reset(new qsizetype[std::size_t(length)]);
            m_capacity = length;
        }
        qsizetype* forward = m_forward.get();
        qsizetype* backward = m_backward.get();
        qsizetype reached = 1;  // diagonals -reached ... reached are initialised
        for (qsizetype k = -1; k <= 1; ++k) {
            forward[offset + k] = -1;
            backward[offset + k] = -1;
        }
        forward[offset + 1] = 0;
        backward[offset + 1] = 0;
        const auto within = [&reached, length, offset](qsizetype diagonal) {
            return diagonal >= -reached && diagonal <= reached && offset + diagonal >= 0 && offset + diagonal < length;
        };
        const qsizetype delta = n1 - n2;
        const bool front = (delta & 1) != 0;
        qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        const qint64* a = m_a + aLo;
        const qint64* b = m_b + bLo;

        for (qsizetype d = 0; d < maxD; ++d) {
            m_spent += 2 * d + 2;
            if (m_spent > m_budget)
                return false;
            if (d + 1 > reached && offset + d + 1 < length) {
                reached = d + 1;
                forward[offset - reached] = forward[offset + reached] = -1;
                backward[offset - reached] = backward[offset + reached] = -1;
            }
            for (qsizetype k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const qsizetype x1 = advance(
                    forward + offset, k1, d, n1, n2, [a, b](qsizetype x, qsizetype y) { return a[x] == b[y]; }, m_spent);
                const qsizetype y1 = x1 - k1;
                if (x1 > n1) {
                    k1end += 2;
                } else if (y1 > n2) {
                    k1start += 2;
                } else if (front) {
                    const qsizetype k2 = delta - k1;
                    if (within(k2) && backward[offset + k2] != -1 && x1 >= n1 - backward[offset + k2]) {
                        splitX = aLo + x1;
                        splitY = bLo + y1;
                        return true;
                    }
                }
            }
            for (qsizetype k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const qsizetype x2 = advance(
                    backward + offset, k2, d, n1, n2,
                    [a, b, n1, n2](qsizetype x, qsizetype y) { return a[n1 - x - 1] == b[n2 - y - 1]; }, m_spent);
                const qsizetype y2 = x2 - k2;
                if (x2 > n1) {
                    k2end += 2;
                } else if (y2 > n2) {
                    k2start += 2;
                } else if (!front) {
                    const qsizetype k1 = delta - k2;
                    if (within(k1) && forward[offset + k1] != -1) {
                        const qsizetype x1 = forward[offset + k1];
                        const qsizetype y1 = x1 - k1;
                        if (x1 >= n1 - x2) {
                            splitX = aLo + x1;
                            splitY = bLo + y1;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const qint64* m_a;
    const qint64* m_b;
    qint64 m_budget;
    qint64 m_spent = 0;  // diagonals tried plus elements matched, by every call
    std::vector<EditOp>& m_out;
    std::unique_ptr<qsizetype[]> m_forward;
    std::unique_ptr<qsizetype[]> m_backward;
    qsizetype m_capacity = 0;
};

// Past the cell limit: elements that occur nowhere in the other slice can
// never be matched, so they are set aside first (as GNU diff does) and the
// exact search runs on what is left; a minimal script of the rest is minimal
// for the whole. With scattered edits most changed lines are such elements,
// which shrinks the search's D to almost nothing. The matches found are then
// mapped back and the elements between them deleted and inserted in order.
void linearSpaceDiff(Slice middleA, Slice middleB, qint64 workBound, std::vector<EditOp>& out)
{
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (Slice slice : {middleA, middleB}) {
        for (qsizetype i = 0; i < slice.size(); ++i) {
            low = std::min(low, slice[i]);
            high = std::max(high, slice[i]);
        }
    }
    // Dense values (line identifiers) get a flag table, others a hash set.
    const qsizetype total = middleA.size() + middleB.size();
    const bool dense = high - low <= 4 * qint64(total);
    std::vector<quint8> seen;
    std::unordered_map<qint64, quint8> seenSparse;
    if (dense)
        seen.assign(std::size_t(high - low + 1), 0);
    const auto mark = [&](qint64 value, quint8 side) {
        if (dense)
            seen[std::size_t(value - low)] |= side;
        else
            seenSparse[value] |= side;
    };
    const auto onBothSides = [&](qint64 value) {
        if (dense)
            return seen[std::size_t(value - low)] == 3;
        const auto found = seenSparse.find(value);
        return found != seenSparse.end() && found->second == 3;
    };
    for (qsizetype i = 0; i < middleA.size(); ++i)
        mark(middleA[i], 1);
    for (qsizetype j = 0; j < middleB.size(); ++j)
        mark(middleB[j], 2);

    std::vector<qint64> keptA;
    std::vector<qint64> keptB;
    // Positions fit in 32 bits (see EditOp).
    std::vector<std::int32_t> originA;
    std::vector<std::int32_t> originB;
    LargeBuffers::reserveLarge(keptA, std::size_t(middleA.size()));
    LargeBuffers::reserveLarge(keptB, std::size_t(middleB.size()));
    LargeBuffers::reserveLarge(originA, std::size_t(middleA.size()));
    LargeBuffers::reserveLarge(originB, std::size_t(middleB.size()));
    for (qsizetype i = 0; i < middleA.size(); ++i) {
        if (onBothSides(middleA[i])) {
            keptA.push_back(middleA[i]);
            originA.push_back(std::int32_t(middleA.lo + i));
        }
    }
    for (qsizetype j = 0; j < middleB.size(); ++j) {
        if (onBothSides(middleB[j])) {
            keptB.push_back(middleB[j]);
            originB.push_back(std::int32_t(middleB.lo + j));
        }
    }

    std::vector<EditOp> reduced;
    // Room for the longest script, of which a few edits fill half: in small
    // pages, so that the unused half is never touched (see diff()).
    reduced.reserve(keptA.size() + keptB.size());
    MiddleSnakeDiff exact(keptA.data(), keptB.data(), workBound, reduced);
    exact.run(0, qsizetype(keptA.size()), 0, qsizetype(keptB.size()));
    // Freed before the script is mapped back, which is when it grows the most.
    std::vector<qint64>().swap(keptA);
    std::vector<qint64>().swap(keptB);
    std::vector<quint8>().swap(seen);

    qsizetype nextA = middleA.lo;
    qsizetype nextB = middleB.lo;
    for (const EditOp& op : reduced) {
        if (op.kind != EditOp::Kind::equal)
            continue;
        const qsizetype i = originA[std::size_t(op.left)];
        const qsizetype j = originB[std::size_t(op.right)];
        emitDeletes(nextA, i, out);
        emitInserts(nextB, j, out);
        out.push_back(EditOp::equal(i, j));
        nextA = i + 1;
        nextB = j + 1;
    }
    emitDeletes(nextA, middleA.hi, out);
    emitInserts(nextB, middleB.hi, out);
}

} // namespace

std::vector<EditOp> diff(const std::vector<qint64>& a, const std::vector<qint64>& b, const Limits& limits)
{
    const qsizetype sizeA = qsizetype(a.size());
    const qsizetype sizeB = qsizetype(b.size());
    std::vector<EditOp> out;
    if (sizeA == 0 || sizeB == 0) {
        emitDeletes(0, sizeA, out);
        emitInserts(0, sizeB, out);
        return out;
    }
    // Room for the longest possible script, so that it is never moved while
    // it grows; pages that stay unused are never touched. Not in huge pages:
    // with few edits the script fills half of its room, and a huge page
    // touched at its start would be resident whole.
    out.reserve(std::size_t(sizeA + sizeB));

    qsizetype prefix = 0;
    while (prefix < sizeA && prefix < sizeB && a[std::size_t(prefix)] == b[std::size_t(prefix)])
        ++prefix;
    const qsizetype m = sizeA - prefix;
    const qsizetype n = sizeB - prefix;
    // Only a problem too big for the table loses its suffix: a smaller one is
    // aligned whole by the table's own tie-break, tail included.
    qsizetype suffix = 0;
    if (m >= 1 && n >= 1 && qint64(m) * qint64(n) > limits.cellLimit) {
        while (suffix < std::min(m, n) && a[std::size_t(sizeA - 1 - suffix)] == b[std::size_t(sizeB - 1 - suffix)])
            ++suffix;
    }

    for (qsizetype k = 0; k < prefix; ++k)
        out.push_back(EditOp::equal(k, k));
    const Slice middleA{a.data(), prefix, sizeA - suffix};
    const Slice middleB{b.data(), prefix, sizeB - suffix};
    if (qint64(middleA.size()) * qint64(middleB.size()) > limits.cellLimit) {
        linearSpaceDiff(middleA, middleB, limits.workBound, out);
    } else {
        lcs(middleA, middleB, out);
    }
    for (qsizetype k = 0; k < suffix; ++k)
        out.push_back(EditOp::equal(sizeA - suffix + k, sizeB - suffix + k));
    return out;
}

} // namespace SequenceDiff
