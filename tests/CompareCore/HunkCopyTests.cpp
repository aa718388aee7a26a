/*
 * Checks that updating a diff after one hunk is copied across gives the same result as comparing
 * the edited texts from scratch. Random line lists are diffed, each hunk is copied in both
 * directions by a simple list operation, and a fresh diff of that pair serves as the reference.
 * The last test covers hunk indexes that do not exist.
 */
#include <CompareCore/HunkCopy.h>
#include <CompareCore/TextDiffEngine.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The lines of `to` after hunk `index` of `diff` was copied into it from `from`.
QStringList copied(const DiffResult& diff, qsizetype index, const QStringList& from, const QStringList& to,
                   DiffSide destination)
{
    const DiffHunk& hunk = diff.hunks[std::size_t(index)];
    const IndexRange source = destination == DiffSide::left ? hunk.rightLines : hunk.leftLines;
    const IndexRange target = destination == DiffSide::left ? hunk.leftLines : hunk.rightLines;
    // Ranges exclude their upper bound. For a hunk with no lines on the destination side both
    // bounds are equal, so nothing is removed and the source lines go in at that position; an
    // empty source range deletes the target lines instead.
    return to.mid(0, target.lowerBound) + from.mid(source.lowerBound, source.count()) + to.mid(target.upperBound);
}

// Short lines from a small alphabet, so that lines repeat and edits cluster.
QStringList randomLines(QRandomGenerator& random, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString(QChar(u'a' + random.bounded(6)));
    return lines;
}

QStringList edited(QRandomGenerator& random, const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines) {
        // Out of eight equal chances one drops the line, one adds "new" after it, one appends "!"
        // and five keep it. The "!" case leaves a pair of similar lines, which gives the changed
        // spans within a line something to mark.
        switch (random.bounded(8)) {
        case 0: break;
        case 1: result << line << QStringLiteral("new"); break;
        case 2: result << line + u'!'; break;
        default: result << line; break;
        }
    }
    return result;
}

} // namespace

// Copying a hunk gives what diffing the edited pair again gives: rows, hunks,
// changed spans, statistics and line counts, in either direction, for every
// hunk of random pairs.
TEST(HunkCopy, EveryCopyMatchesAFreshDiffOfTheEditedPair)
{
    QRandomGenerator random(30);
    const DiffOptions options = DiffOptions::defaults();
    int copies = 0;
    for (int round = 0; round < 60; ++round) {
        const QStringList left = randomLines(random, 5 + random.bounded(60));
        const QStringList right = edited(random, left);
        const DiffResult diff = TextDiffEngine().diff(left, right, options);
        // Each copy starts from the same original diff and texts, so a wrong result for one hunk
        // cannot carry over into the next.
        for (qsizetype h = 0; h < qsizetype(diff.hunks.size()); ++h) {
            for (const DiffSide destination : {DiffSide::left, DiffSide::right}) {
                const bool intoLeft = destination == DiffSide::left;
                const QStringList newLeft = intoLeft ? copied(diff, h, right, left, destination) : left;
                const QStringList newRight = intoLeft ? right : copied(diff, h, left, right, destination);
                const DiffResult fresh = TextDiffEngine().diff(newLeft, newRight, options);
                // Only the diff, the index and the direction are passed in, so the result has to
                // be worked out without the lines themselves.
                const DiffResult patched = HunkCopy::afterCopying(diff, h, destination);
                // The parts are compared before the whole, so that a failure names the part that
                // differs.
                ASSERT_EQ(patched.rows, fresh.rows) << "round " << round << " hunk " << h;
                ASSERT_EQ(patched.hunks, fresh.hunks) << "round " << round << " hunk " << h;
                ASSERT_EQ(patched.intraline, fresh.intraline) << "round " << round << " hunk " << h;
                ASSERT_EQ(patched, fresh) << "round " << round << " hunk " << h;
                ++copies;
            }
        }
    }
    // Guards against a test that passes because it found nothing to copy. Each hunk counts twice,
    // so at least 101 hunks are needed.
    EXPECT_GT(copies, 200);
}

TEST(HunkCopy, AHunkThatIsNotThereLeavesTheDiffAsItWas)
{
    const DiffResult diff = TextDiffEngine().diff(QStringList{u"a"_qs, u"b"_qs}, QStringList{u"a"_qs, u"c"_qs},
                                                  DiffOptions::defaults());
    // With exactly one hunk, index 1 is the first one past the end.
    ASSERT_EQ(diff.hunks.size(), 1u);
    EXPECT_EQ(HunkCopy::afterCopying(diff, 1, DiffSide::left), diff);
    EXPECT_EQ(HunkCopy::afterCopying(diff, -1, DiffSide::right), diff);
}
