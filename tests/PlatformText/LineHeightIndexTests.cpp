/*
 * Tests the index of line heights against a plain vector that gets the same edits and is summed
 * afresh at each check. One test is about right answers under random edits, the other about the
 * amount of work per edit, read from the index's own counter.
 */
#include <Platform/Text/LineHeightIndex.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <vector>

using Platform::LineHeightIndex;
using Line = LineHeightIndex::Line;

namespace {

// Each line has 1 to 4 rows and a length of 0 to 199. No line has zero rows, so each row belongs
// to exactly one line and lineForRow has a single right answer.
std::vector<Line> randomLines(QRandomGenerator& random, int count)
{
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(Line{qint32(1 + random.bounded(4)), qsizetype(random.bounded(200))});
    return lines;
}

void expectMatches(const LineHeightIndex& index, const std::vector<Line>& model, QRandomGenerator& random)
{
    ASSERT_EQ(index.lineCount(), qsizetype(model.size()));
    qint64 total = 0;
    qsizetype longest = 0;
    std::vector<qint64> before;
    for (const Line& line : model) {
        before.push_back(total);
        total += line.rows;
        longest = std::max(longest, line.length);
    }
    ASSERT_EQ(index.totalRows(), total);
    ASSERT_EQ(index.longestLineLength(), longest);
    for (int probe = 0; probe < 50 && !model.empty(); ++probe) {
        const auto line = std::size_t(random.bounded(int(model.size())));
        ASSERT_EQ(index.rowsBefore(qsizetype(line)), before[line]) << line;
        ASSERT_EQ(index.rows(qsizetype(line)), model[line].rows) << line;
        const qint64 row = before[line] + random.bounded(model[line].rows);
        ASSERT_EQ(index.lineForRow(row), qsizetype(line)) << row;
    }
}

} // namespace

TEST(LineHeightIndex, MatchesAPlainListThroughRandomEdits)
{
    QRandomGenerator random(7);
    std::vector<Line> model = randomLines(random, 3000);
    LineHeightIndex index;
    index.reset(model);
    expectMatches(index, model, random);
    for (int edit = 0; edit < 3000; ++edit) {
        // May equal the line count, in which case nothing is removed and the replacement is
        // appended.
        const auto first = std::size_t(random.bounded(int(model.size()) + 1));
        // Every 50th edit removes and inserts up to 899 lines, the others at most 2.
        const bool large = edit % 50 == 0;
        const std::size_t removed = std::min<std::size_t>(random.bounded(large ? 900 : 3), model.size() - first);
        const std::vector<Line> replacement = randomLines(random, random.bounded(large ? 900 : 3));
        if (model.size() - removed + replacement.size() == 0)
            continue; // a text always has a line
        index.replaceLines(qsizetype(first), qsizetype(removed), replacement);
        model.erase(model.begin() + qsizetype(first), model.begin() + qsizetype(first + removed));
        model.insert(model.begin() + qsizetype(first), replacement.begin(), replacement.end());
        if (edit % 3 == 0) {
            const auto line = std::size_t(random.bounded(int(model.size())));
            const qint32 rows = qint32(1 + random.bounded(9));
            index.setRows(qsizetype(line), rows);
            model[line].rows = rows;
        }
        if (edit % 100 == 0)
            expectMatches(index, model, random);
    }
    expectMatches(index, model, random);
}

// Work, not time: inserting or removing a line costs about the same on a
// hundred thousand lines as on two million.
TEST(LineHeightIndex, InsertingAndRemovingLinesCostsLogarithmicWork)
{
    // Each round splits a line and joins it again, so the line count is unchanged for the next
    // round. The counter is read after reset, which keeps the building of the index out of the
    // average.
    const auto workPerEdit = [](qsizetype lineCount) {
        LineHeightIndex index;
        index.reset(std::vector<Line>(std::size_t(lineCount), Line{1, 40}));
        const qint64 before = index.workForTesting();
        for (int edit = 0; edit < 100; ++edit) {
            const qsizetype at = (lineCount / 100) * edit + 7;
            index.replaceLines(at, 1, {Line{1, 20}, Line{1, 20}}); // Return
            index.replaceLines(at, 2, {Line{1, 40}});              // Backspace
            index.rowsBefore(at);
            index.lineForRow(at);
        }
        return (index.workForTesting() - before) / 100;
    };
    const qint64 small = workPerEdit(100'000);
    const qint64 large = workPerEdit(2'000'000);
    // The large index has 20 times the lines, so linear work would grow about 20 times, while
    // logarithmic work grows by well under 2.
    EXPECT_LT(large, 4 * small);
    EXPECT_LT(large, 20'000); // a rebuild would visit two million entries
}
