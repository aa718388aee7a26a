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
template <typename T>
struct Slice {
    const T* data;
    qsizetype lo;
    qsizetype hi;

    qsizetype size() const { return hi - lo; }
    T operator[](qsizetype i) const { return data[lo + i]; }
};

void emitDeletes(qsizetype from, qsizetype to, EditSink& out)
{
    if (from < to)
        out.deletions(from, to);
}

void emitInserts(qsizetype from, qsizetype to, EditSink& out)
{
    if (from < to)
        out.insertions(from, to);
}

// Keeps the script.
class ScriptSink final : public EditSink {
public:
    explicit ScriptSink(std::vector<EditOp>& script) : m_script(script) {}

    void equal(qsizetype left, qsizetype right) override { m_script.push_back(EditOp::equal(left, right)); }
    void deletions(qsizetype from, qsizetype to) override
    {
        for (qsizetype i = from; i < to; ++i)
            m_script.push_back(EditOp::deletion(i));
    }
    void insertions(qsizetype from, qsizetype to) override
    {
        for (qsizetype j = from; j < to; ++j)
            m_script.push_back(EditOp::insert(j));
    }

private:
    std::vector<EditOp>& m_script;
};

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
template <typename T>
std::optional<qsizetype> editDistance(Slice<T> a, Slice<T> b, qsizetype limit)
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
    template <typename T>
    SuffixTable(Slice<T> a, Slice<T> b, qsizetype low, qsizetype high)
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
                const T ai = a[i];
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
                const T ai = a[i];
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
template <typename T>
void lcs(Slice<T> a, Slice<T> b, EditSink& out)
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
            out.equal(a.lo + i, b.lo + j);
            ++i;
            ++j;
        } else if (table.at(i + 1, j) < table.at(i, j + 1)) {
            out.insertions(b.lo + j, b.lo + j + 1);
            ++j;
        } else {
            out.deletions(a.lo + i, a.lo + i + 1);
            ++i;
        }
    }
    emitDeletes(a.lo + i, a.hi, out);
    emitInserts(b.lo + j, b.hi, out);
}

// Myers' O((M + N) D) diff in linear space: the middle snake splits a problem
// into two halves until the halves are trivial. A shared work budget bounds the
// exact search; once it is spent, each further split stops after
// `m_tooExpensive` rounds and takes the furthest point either search reached
// (the cost limit of GNU diff), so the result stays close to minimal instead of
// drifting, at a bounded cost per split.
template <typename T>
class MiddleSnakeDiff {
public:
    MiddleSnakeDiff(const T* a, const T* b, qint64 budget, EditSink& out)
        : m_a(a), m_b(b), m_budget(budget), m_out(out)
    {
    }

    void run(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
    {
        // Boxes still to align, and runs of matches still to tell, last first:
        // an explicit stack, as heuristic splits can nest as deep as the input
        // is long.
        struct Task {
            qsizetype aLo, aHi, bLo, bHi;
            bool matches;  // aHi - aLo matches from (aLo, bLo)
        };
        std::vector<Task> tasks{{aLo, aHi, bLo, bHi, false}};
        qsizetype rounds = 1;
        for (qsizetype elements = (aHi - aLo) + (bHi - bLo) + 3; elements != 0; elements >>= 2)
            rounds <<= 1;
        m_tooExpensive = std::max<qsizetype>(4096, rounds);
        while (!tasks.empty()) {
            Task task = tasks.back();
            tasks.pop_back();
            if (task.matches) {
                for (qsizetype k = 0; k < task.aHi - task.aLo; ++k)
                    m_out.equal(task.aLo + k, task.bLo + k);
                continue;
            }
            while (task.aLo < task.aHi && task.bLo < task.bHi && m_a[task.aLo] == m_b[task.bLo]) {
                m_out.equal(task.aLo, task.bLo);
                ++task.aLo;
                ++task.bLo;
            }
            qsizetype suffix = 0;
            while (task.aHi - suffix > task.aLo && task.bHi - suffix > task.bLo
                   && m_a[task.aHi - 1 - suffix] == m_b[task.bHi - 1 - suffix])
                ++suffix;
            const qsizetype aEnd = task.aHi - suffix;
            const qsizetype bEnd = task.bHi - suffix;
            if (suffix > 0)
                tasks.push_back({aEnd, task.aHi, bEnd, task.bHi, true});
            qsizetype x = 0, y = 0;
            if (task.aLo == aEnd || task.bLo == bEnd || !split(task.aLo, aEnd, task.bLo, bEnd, x, y)) {
                // One side is empty, or the two have nothing in common.
                emitDeletes(task.aLo, aEnd, m_out);
                emitInserts(task.bLo, bEnd, m_out);
                continue;
            }
            tasks.push_back({x, aEnd, y, bEnd, false});
            tasks.push_back({task.aLo, x, task.bLo, y, false});
        }
    }

private:
    // Finds a point (x, y) on an optimal path through the box, searching from
    // both corners at once, or, once the budget is spent and this search has
    // taken m_tooExpensive rounds, the point furthest along that either search
    // reached; false only when the two have nothing in common.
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
        const T* a = m_a + aLo;
        const T* b = m_b + bLo;

        for (qsizetype d = 0; d < maxD; ++d) {
            if (d >= m_tooExpensive && m_spent > m_budget) {
                furthestPoint(forward + offset, -(d - 1) + k1start, d - 1 - k1end, backward + offset,
                              -(d - 1) + k2start, d - 1 - k2end, n1, n2, splitX, splitY);
                splitX += aLo;
                splitY += bLo;
                return true;
            }
            m_spent += 2 * d + 2;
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

    // The point furthest from its own corner among the frontiers of both
    // searches (diagonals kLow...kHigh of each, one round short of where they
    // stopped), clipped to the box, in the box's coordinates. A point at a
    // corner would leave the box as it was; the middle is taken instead, which
    // still gives a valid script.
    static void furthestPoint(const qsizetype* forward, qsizetype forwardLow, qsizetype forwardHigh,
                              const qsizetype* backward, qsizetype backwardLow, qsizetype backwardHigh, qsizetype n1,
                              qsizetype n2, qsizetype& splitX, qsizetype& splitY)
    {
        const auto clipped = [n1, n2](qsizetype x, qsizetype k) {
            x = std::min(x, n1);
            if (x - k > n2)
                x = n2 + k;
            return x;
        };
        qsizetype bestProgress = -1;
        for (qsizetype k = forwardLow; k <= forwardHigh; k += 2) {
            const qsizetype x = clipped(forward[k], k);
            if (x >= 0 && x + (x - k) > bestProgress) {
                bestProgress = x + (x - k);
                splitX = x;
                splitY = x - k;
            }
        }
        for (qsizetype k = backwardLow; k <= backwardHigh; k += 2) {
            const qsizetype x = clipped(backward[k], k);
            if (x >= 0 && x + (x - k) > bestProgress) {
                bestProgress = x + (x - k);
                splitX = n1 - x;
                splitY = n2 - (x - k);
            }
        }
        if (bestProgress <= 0 || (splitX == n1 && splitY == n2)) {
            splitX = n1 / 2;
            splitY = n2 / 2;
        }
    }

    const T* m_a;
    const T* m_b;
    qint64 m_budget;
    // Rounds a split may take once the budget is spent: about the square root
    // of the elements, and no fewer than 4096.
    qsizetype m_tooExpensive = 4096;
    qint64 m_spent = 0;  // diagonals tried plus elements matched, by every call
    EditSink& m_out;
    std::unique_ptr<qsizetype[]> m_forward;
    std::unique_ptr<qsizetype[]> m_backward;
    qsizetype m_capacity = 0;
};

// Which elements of a slice were kept, a bit each.
class KeptBits {
public:
    explicit KeptBits(qsizetype size) : m_words(std::size_t((size + 63) / 64), 0) {}

    void keep(qsizetype i) { m_words[std::size_t(i / 64)] |= quint64(1) << (i % 64); }
    bool kept(qsizetype i) const { return (m_words[std::size_t(i / 64)] >> (i % 64)) & 1; }

private:
    std::vector<quint64> m_words;
};

// The script of a problem reduced to some of its elements, mapped back as it
// comes: a match is mapped to the elements' original positions, found by
// walking both slices' kept bits forward (matches come in order), and the
// original elements between two matches are deleted and inserted in order.
class MappingSink final : public EditSink {
public:
    MappingSink(qsizetype loA, qsizetype hiA, const KeptBits& keptA, qsizetype loB, qsizetype hiB,
                const KeptBits& keptB, EditSink& out)
        : m_left{keptA}, m_right{keptB}, m_loA(loA), m_hiA(hiA), m_loB(loB), m_hiB(hiB), m_nextA(loA), m_nextB(loB),
          m_out(out)
    {
    }

    void equal(qsizetype left, qsizetype right) override
    {
        const qsizetype i = m_loA + m_left.originOf(left);
        const qsizetype j = m_loB + m_right.originOf(right);
        emitDeletes(m_nextA, i, m_out);
        emitInserts(m_nextB, j, m_out);
        m_out.equal(i, j);
        m_nextA = i + 1;
        m_nextB = j + 1;
    }
    void deletions(qsizetype, qsizetype) override {}
    void insertions(qsizetype, qsizetype) override {}

    // The elements after the last match, up to the ends of the slices.
    void finish()
    {
        emitDeletes(m_nextA, m_hiA, m_out);
        emitInserts(m_nextB, m_hiB, m_out);
    }

private:
    struct Cursor {
        const KeptBits& bits;
        qsizetype index = -1;     // of the kept element at `position`
        qsizetype position = -1;  // in the slice

        qsizetype originOf(qsizetype keptIndex)
        {
            while (index < keptIndex) {
                do
                    ++position;
                while (!bits.kept(position));
                ++index;
            }
            return position;
        }
    };

    Cursor m_left;
    Cursor m_right;
    qsizetype m_loA;
    qsizetype m_hiA;
    qsizetype m_loB;
    qsizetype m_hiB;
    qsizetype m_nextA;
    qsizetype m_nextB;
    EditSink& m_out;
};

// Past the cell limit: elements that occur nowhere in the other slice can
// never be matched, so they are set aside first (as GNU diff does) and the
// exact search runs on what is left; a minimal script of the rest is minimal
// for the whole. With scattered edits most changed lines are such elements,
// which shrinks the search's D to almost nothing. The matches found are then
// mapped back and the elements between them deleted and inserted in order.
// The kept elements are written, in order, to `keptA` and `keptB`, which have
// room for the whole slices and may be the slices' own storage.
template <typename T>
void linearSpaceDiff(Slice<T> middleA, Slice<T> middleB, qint64 workBound, EditSink& out, T* keptA, T* keptB)
{
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (Slice<T> slice : {middleA, middleB}) {
        for (qsizetype i = 0; i < slice.size(); ++i) {
            low = std::min<qint64>(low, slice[i]);
            high = std::max<qint64>(high, slice[i]);
        }
    }
    // Dense values (line identifiers) get a flag table, others a hash set.
    const qsizetype total = middleA.size() + middleB.size();
    const bool dense = high - low <= 4 * qint64(total);
    std::vector<quint8> seen;
    std::unordered_map<T, quint8> seenSparse;
    if (dense) {
        LargeBuffers::reserveFilled(seen, std::size_t(high - low + 1));
        seen.assign(std::size_t(high - low + 1), 0);
    }
    const auto mark = [&](T value, quint8 side) {
        if (dense)
            seen[std::size_t(value - low)] |= side;
        else
            seenSparse[value] |= side;
    };
    const auto onBothSides = [&](T value) {
        if (dense)
            return seen[std::size_t(value - low)] == 3;
        const auto found = seenSparse.find(value);
        return found != seenSparse.end() && found->second == 3;
    };
    for (qsizetype i = 0; i < middleA.size(); ++i)
        mark(middleA[i], 1);
    for (qsizetype j = 0; j < middleB.size(); ++j)
        mark(middleB[j], 2);

    // Written in order, each at or before the place it is read from.
    const auto keep = [&](Slice<T> slice, T* kept, KeptBits& bits) {
        qsizetype count = 0;
        for (qsizetype i = 0; i < slice.size(); ++i) {
            const T value = slice[i];
            if (onBothSides(value)) {
                kept[count++] = value;
                bits.keep(i);
            }
        }
        return count;
    };
    KeptBits bitsA(middleA.size());
    KeptBits bitsB(middleB.size());
    const qsizetype keptCountA = keep(middleA, keptA, bitsA);
    const qsizetype keptCountB = keep(middleB, keptB, bitsB);
    std::vector<quint8>().swap(seen);

    MappingSink mapped(middleA.lo, middleA.hi, bitsA, middleB.lo, middleB.hi, bitsB, out);
    MiddleSnakeDiff<T> exact(keptA, keptB, workBound, mapped);
    exact.run(0, keptCountA, 0, keptCountB);
    mapped.finish();
}

// `mutableA` and `mutableB`: the sequences' own storage when the caller gives
// it up, else null.
template <typename T>
void diffInto(std::span<const T> a, std::span<const T> b, EditSink& out, const Limits& limits, T* mutableA,
              T* mutableB)
{
    const auto sizeA = qsizetype(a.size());
    const auto sizeB = qsizetype(b.size());
    if (sizeA == 0 || sizeB == 0) {
        emitDeletes(0, sizeA, out);
        emitInserts(0, sizeB, out);
        return;
    }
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
        out.equal(k, k);
    const Slice<T> middleA{a.data(), prefix, sizeA - suffix};
    const Slice<T> middleB{b.data(), prefix, sizeB - suffix};
    if (qint64(middleA.size()) * qint64(middleB.size()) > limits.cellLimit) {
        if (mutableA && mutableB) {
            linearSpaceDiff(middleA, middleB, limits.workBound, out, mutableA + middleA.lo, mutableB + middleB.lo);
        } else {
            // Left uninitialised: only the kept elements are written.
            const std::unique_ptr<T[]> keptA(new T[std::size_t(middleA.size())]);
            const std::unique_ptr<T[]> keptB(new T[std::size_t(middleB.size())]);
            linearSpaceDiff(middleA, middleB, limits.workBound, out, keptA.get(), keptB.get());
        }
    } else {
        lcs(middleA, middleB, out);
    }
    for (qsizetype k = 0; k < suffix; ++k)
        out.equal(sizeA - suffix + k, sizeB - suffix + k);
}

} // namespace

std::vector<EditOp> diff(std::span<const qint64> a, std::span<const qint64> b, const Limits& limits)
{
    std::vector<EditOp> out;
    // Room for the longest possible script, so that it is never moved while
    // it grows; pages that stay unused are never touched. Not in huge pages:
    // with few edits the script fills half of its room, and a huge page
    // touched at its start would be resident whole.
    out.reserve(a.size() + b.size());
    ScriptSink sink(out);
    diffInto<qint64>(a, b, sink, limits, nullptr, nullptr);
    return out;
}

void diff(std::span<std::int32_t> a, std::span<std::int32_t> b, EditSink& sink, const Limits& limits)
{
    diffInto<std::int32_t>(a, b, sink, limits, a.data(), b.data());
}

} // namespace SequenceDiff
