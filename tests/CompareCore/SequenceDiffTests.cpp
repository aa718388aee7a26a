#include <CompareCore/SequenceDiff.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <unordered_map>

namespace {

using Ops = std::vector<EditOp>;

EditOp eq(qsizetype l, qsizetype r) { return EditOp::equal(l, r); }
EditOp del(qsizetype l) { return EditOp::deletion(l); }
EditOp ins(qsizetype r) { return EditOp::insert(r); }

// A script is valid when it names every left and every right index once, in
// ascending order on each side, and pairs only equal elements.
void expectValidScript(const std::vector<qint64>& a, const std::vector<qint64>& b, const Ops& ops)
{
    qsizetype nextLeft = 0;
    qsizetype nextRight = 0;
    for (const EditOp& op : ops) {
        if (op.kind != EditOp::Kind::insert) {
            ASSERT_EQ(op.left, nextLeft++);
        }
        if (op.kind != EditOp::Kind::delete_) {
            ASSERT_EQ(op.right, nextRight++);
        }
        if (op.kind == EditOp::Kind::equal) {
            ASSERT_EQ(a[std::size_t(op.left)], b[std::size_t(op.right)]);
        }
    }
    EXPECT_EQ(nextLeft, qsizetype(a.size()));
    EXPECT_EQ(nextRight, qsizetype(b.size()));
}

qsizetype matches(const Ops& ops)
{
    return std::count_if(ops.begin(), ops.end(), [](const EditOp& op) { return op.kind == EditOp::Kind::equal; });
}

// `count` values that occur nowhere else: start, start + 1, ...
std::vector<qint64> distinct(qint64 start, qsizetype count)
{
    std::vector<qint64> values(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        values[std::size_t(i)] = start + i;
    return values;
}

std::vector<qint64> concat(std::vector<qint64> a, const std::vector<qint64>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table walk written out in full, as the reference for problems within
// the cell limit: a whole (m + 1) x (n + 1) table of suffix lengths.
Ops referenceWalk(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    const std::size_t m = a.size();
    const std::size_t n = b.size();
    std::vector<std::vector<int>> table(m + 1, std::vector<int>(n + 1, 0));
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t j = n; j-- > 0;)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
    Ops ops;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < m && j < n) {
        if (a[i] == b[j])
            ops.push_back(eq(qsizetype(i++), qsizetype(j++)));
        else if (table[i + 1][j] < table[i][j + 1])
            ops.push_back(ins(qsizetype(j++)));
        else
            ops.push_back(del(qsizetype(i++)));
    }
    for (; i < m; ++i)
        ops.push_back(del(qsizetype(i)));
    for (; j < n; ++j)
        ops.push_back(ins(qsizetype(j)));
    return ops;
}

// The length of a longest common subsequence, by the bit-parallel recurrence
// (one machine word holds 64 cells of a table row): a reference computed in a
// way of its own, fast enough for tens of thousands of elements a side.
qsizetype longestCommonLength(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    const std::size_t words = (a.size() + 63) / 64;
    std::unordered_map<qint64, std::vector<quint64>> positions;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::vector<quint64>& bits = positions[a[i]];
        bits.resize(words, 0);
        bits[i / 64] |= quint64(1) << (i % 64);
    }
    const std::vector<quint64> none(words, 0);
    std::vector<quint64> row(words, ~quint64(0));
    for (const qint64 value : b) {
        const auto found = positions.find(value);
        const quint64* match = found == positions.end() ? none.data() : found->second.data();
        quint64 carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const quint64 kept = row[w] & match[w];
            const quint64 sum = row[w] + kept;
            const quint64 total = sum + carry;
            carry = quint64(sum < row[w]) | quint64(total < sum);
            row[w] = total | (row[w] - kept);
        }
    }
    qsizetype length = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        length += ((row[i / 64] >> (i % 64)) & 1) == 0;
    return length;
}

// `right` made from `left` by deleting, replacing and inserting elements, each
// `edited` of the time; new elements come from `pool`, so they repeat.
std::vector<qint64> edited(const std::vector<qint64>& left, double share, const std::vector<qint64>& pool,
                           QRandomGenerator& random)
{
    std::vector<qint64> right;
    right.reserve(left.size() + left.size() / 2);
    const auto fromPool = [&] { return pool[std::size_t(random.bounded(qint64(pool.size())))]; };
    for (const qint64 value : left) {
        const double roll = random.generateDouble();
        if (roll < share / 3)
            continue;
        if (roll < 2 * share / 3) {
            right.push_back(fromPool());
        } else {
            right.push_back(value);
            if (roll < share)
                right.push_back(fromPool());
        }
    }
    return right;
}

} // namespace

TEST(SequenceDiff, WithinTheCellLimitEveryStepIsTheTableWalks)
{
    // Near-equal sequences over a small alphabet (many repeated elements, many
    // ties) and unrelated ones: the table is filled only where it matters when
    // the sequences are close, and the walk must not notice.
    QRandomGenerator random(77);
    for (int round = 0; round < 200; ++round) {
        const qint64 alphabet = 1 + random.bounded(6);
        std::vector<qint64> a(std::size_t(random.bounded(400)));
        for (auto& value : a)
            value = random.bounded(alphabet);
        std::vector<qint64> b = a;
        const int edits = round % 4 == 0 ? 200 : random.bounded(12);
        for (int e = 0; e < edits; ++e) {
            const auto at = b.begin() + random.bounded(qint64(b.size()) + 1);
            switch (random.bounded(3)) {
            case 0: b.insert(at, random.bounded(alphabet + 2)); break;
            case 1: if (at != b.end()) b.erase(at); break;
            default: if (at != b.end()) *at = random.bounded(alphabet + 2); break;
            }
        }
        const Ops expected = [&] {
            // The prefix is matched first, then the rest is walked as a whole.
            std::size_t prefix = 0;
            while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
                ++prefix;
            Ops ops;
            for (std::size_t k = 0; k < prefix; ++k)
                ops.push_back(eq(qsizetype(k), qsizetype(k)));
            for (EditOp op : referenceWalk({a.begin() + qsizetype(prefix), a.end()}, {b.begin() + qsizetype(prefix), b.end()})) {
                if (op.left >= 0)
                    op.left += qsizetype(prefix);
                if (op.right >= 0)
                    op.right += qsizetype(prefix);
                ops.push_back(op);
            }
            return ops;
        }();
        ASSERT_EQ(SequenceDiff::diff(a, b), expected) << "round " << round;
    }
}

TEST(SequenceDiff, SmallProblemsFollowTheTableWalkAndItsTieBreak)
{
    const struct {
        std::vector<qint64> a;
        std::vector<qint64> b;
        Ops expected;
    } cases[] = {
        {{}, {}, {}},
        {{5, 6}, {}, {del(0), del(1)}},
        {{}, {7, 8}, {ins(0), ins(1)}},
        {{1, 2, 3}, {1, 3}, {eq(0, 0), del(1), eq(2, 1)}},
        {{1}, {2}, {del(0), ins(0)}},
        {{1, 2}, {2, 1}, {del(0), eq(1, 0), ins(1)}},
        // Between two matches every deletion comes before every insertion.
        {{1, 2, 3, 4}, {1, 5, 6, 4}, {eq(0, 0), del(1), del(2), ins(1), ins(2), eq(3, 3)}},
        // The tail is aligned by the walk, not trimmed: the first 9 takes the match.
        {{9, 9}, {9}, {eq(0, 0), del(1)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SequenceDiff::diff(c.a, c.b), c.expected);
}

TEST(SequenceDiff, TheTableRunsUpToTheCellLimitAndTheLinearSearchPastIt)
{
    // Left starts 1, 2, right starts 2, 1, everything else unique: the table's
    // tie-break matches left 1 with right 0.
    const auto pair = [](qsizetype leftCount, qsizetype rightCount) {
        return std::pair{concat({1, 2}, distinct(1000, leftCount - 2)),
                         concat({2, 1}, distinct(100000, rightCount - 2))};
    };
    {
        const auto [a, b] = pair(2000, 2000);
        const Ops ops = SequenceDiff::diff(a, b);
        expectValidScript(a, b, ops);
        EXPECT_EQ(ops[0], del(0));
        EXPECT_EQ(ops[1], eq(1, 0)) << "2,000 x 2,000 cells are within the limit";
    }
    {
        const auto [a, b] = pair(2001, 2000);
        for (const qint64 workBound : {qint64(16'000'000), qint64(0)}) {
            SequenceDiff::Limits limits;
            limits.workBound = workBound;
            const Ops ops = SequenceDiff::diff(a, b, limits);
            expectValidScript(a, b, ops);
            EXPECT_EQ(matches(ops), 1) << "2,001 x 2,000 cells leave the table; work bound " << workBound;
        }
    }
}

TEST(SequenceDiff, PastTheWorkBoundTheResultDoesNotDriftOnAMovedElement)
{
    // One element moved from the front to the back: matching it first would
    // lose everything else; the 2,000 others are kept with or without a budget.
    const std::vector<qint64> a = concat({-1}, distinct(0, 2000));
    const std::vector<qint64> b = concat(distinct(0, 2000), {-1});
    for (const qint64 workBound : {qint64(16'000'000), qint64(0)}) {
        SequenceDiff::Limits limits;
        limits.workBound = workBound;
        const Ops ops = SequenceDiff::diff(a, b, limits);
        expectValidScript(a, b, ops);
        EXPECT_EQ(matches(ops), 2000) << "work bound " << workBound;
    }
}

// Dense pairs, where every value repeats and nothing can be set aside, each
// with an edit script long enough (over 8,192 steps) that the search past the
// work bound has to stop its splits early: the matches stay within a thousandth of a longest
// common subsequence (a drifting matcher keeps a few percent of them).
TEST(SequenceDiff, PastTheWorkBoundDensePairsStayNearlyMinimal)
{
    struct Case {
        const char* label;
        qsizetype lines;
        double share;      // of the left elements edited
        qint64 alphabet;   // distinct values
    };
    const Case cases[] = {
        {"10% edited, 50 values", 70'000, 0.10, 50},
        {"30% edited, 20 values", 24'000, 0.30, 20},
        {"50% edited, 10 values", 16'000, 0.50, 10},
        {"50% edited, 400 values", 16'000, 0.50, 400},
        {"20% edited, 4 values", 36'000, 0.20, 4},
    };
    QRandomGenerator random(20261217);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<qint64> left(std::size_t(c.lines));
        for (qint64& value : left)
            value = random.bounded(c.alphabet);
        std::vector<qint64> pool(std::size_t(c.alphabet));
        for (qsizetype i = 0; i < qsizetype(pool.size()); ++i)
            pool[std::size_t(i)] = i;
        const std::vector<qint64> right = edited(left, c.share, pool, random);
        const qsizetype minimal = longestCommonLength(left, right);
        for (const qint64 workBound : {qint64(0), SequenceDiff::Limits{}.workBound}) {
            SequenceDiff::Limits limits;
            limits.workBound = workBound;
            const Ops ops = SequenceDiff::diff(left, right, limits);
            ASSERT_NO_FATAL_FAILURE(expectValidScript(left, right, ops));
            EXPECT_LE(matches(ops), minimal);
            EXPECT_GE(matches(ops), minimal - minimal / 1000) << "work bound " << workBound << ", minimal " << minimal;
        }
    }
}

// The compare engine's own sources, repeated to 60,000 lines, against a copy with
// a fifth of its lines removed, replaced or followed by another line of the same
// sources (braces, blank lines, returns repeat throughout), with the window's
// limits: the search passes its work bound on such a pair.
TEST(SequenceDiff, ARealSourcePairPastTheWorkBoundStaysNearlyMinimal)
{
    QStringList lines;
    const QDir sources(QStringLiteral(KORVEX_FIXTURES_DIR "/../../Korvex/Editor"));
    const QStringList names = sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    while (lines.size() < 60'000) {
        for (const QString& name : names) {
            QFile file(sources.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
            lines += QString::fromUtf8(file.readAll()).split(u'\n');
        }
    }
    lines.resize(60'000);
    QHash<QString, qint64> identifiers;
    std::vector<qint64> left;
    for (const QString& line : lines) {
        auto known = identifiers.constFind(line);
        if (known == identifiers.constEnd())
            known = identifiers.insert(line, qint64(identifiers.size()));
        left.push_back(known.value());
    }
    QRandomGenerator random(60000);
    const std::vector<qint64> right = edited(left, 0.2, left, random);
    const qsizetype minimal = longestCommonLength(left, right);
    const Ops ops = SequenceDiff::diff(left, right);
    ASSERT_NO_FATAL_FAILURE(expectValidScript(left, right, ops));
    EXPECT_LE(matches(ops), minimal);
    EXPECT_GE(matches(ops), minimal - minimal / 1000) << "minimal " << minimal;
}

TEST(SequenceDiff, RandomInputsGiveValidScriptsOfTheSameLengthOnBothStrategies)
{
    QRandomGenerator random(20261216);
    SequenceDiff::Limits linearOnly;
    linearOnly.cellLimit = 0;  // every middle goes to the linear-space search
    SequenceDiff::Limits tableOnly;
    tableOnly.cellLimit = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 300; ++round) {
        const qsizetype alphabet = 1 + random.bounded(8);
        std::vector<qint64> a(std::size_t(random.bounded(60)));
        std::vector<qint64> b(std::size_t(random.bounded(60)));
        // Every other round spreads the values far apart, as arbitrary
        // integers rather than line identifiers would be.
        const qint64 spread = round % 2 == 0 ? 1 : 1'000'000'007;
        for (auto& value : a)
            value = random.bounded(qint64(alphabet)) * spread;
        for (auto& value : b)
            value = (random.bounded(qint64(alphabet) + 2) - 1) * spread;
        const Ops table = SequenceDiff::diff(a, b, tableOnly);
        const Ops linear = SequenceDiff::diff(a, b, linearOnly);
        ASSERT_NO_FATAL_FAILURE(expectValidScript(a, b, table));
        ASSERT_NO_FATAL_FAILURE(expectValidScript(a, b, linear));
        ASSERT_EQ(matches(linear), matches(table)) << "round " << round;

        SequenceDiff::Limits tight = linearOnly;
        tight.workBound = random.bounded(200);  // runs out somewhere in the middle
        ASSERT_NO_FATAL_FAILURE(expectValidScript(a, b, SequenceDiff::diff(a, b, tight)));
    }
}
