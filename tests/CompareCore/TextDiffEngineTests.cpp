/*
 * Checks the line diff against rows, hunks and statistics written by hand for small inputs, and
 * against other ways to the same answer for generated ones. A generated case fills a left list at
 * random and edits a copy of it into the right. Its result is then judged by the structural rules
 * in expectWellFormed, by the rows rowsOfScript builds from an edit script, or by a second entry
 * point given the same lines. The generators have fixed seeds, so a failure comes back with the
 * same input, but adding or removing one draw changes the inputs that follow it.
 */
#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/SequenceDiff.h>
#include <CompareCore/TextDiffEngine.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace {

QStringList lines(std::initializer_list<const char*> texts)
{
    // The literals are read as UTF-8, so the accents and emoji in the vocabularies below arrive as
    // real characters rather than one unit per byte.
    QStringList result;
    for (const char* text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

// Stands in the expected rows for the side that has no line: the right of a delete row, the left
// of an insert row.
constexpr auto none = std::nullopt;

DiffRow row(DiffKind kind, std::optional<qsizetype> left, std::optional<qsizetype> right,
            std::optional<qsizetype> hunk = std::nullopt)
{
    // The hunk stays empty unless it is given, which suits equal rows and the rows of
    // rowsOfScript, where hunks are left out of the comparison.
    return DiffRow{kind, left, right, hunk};
}

// The rows' lines run 0, 1, 2 ... on each side and every row has the lines its
// kind demands; hunks are exactly the maximal non-equal runs.
void expectWellFormed(const DiffResult& result)
{
    // The next line number due on each side. A failed ASSERT leaves only this helper, not the test
    // that called it, so a caller that must stop has to wrap the call in ASSERT_NO_FATAL_FAILURE.
    qsizetype nextLeft = 0;
    qsizetype nextRight = 0;
    for (const DiffRow& r : result.rows) {
        // Equal and replace rows need both lines, an insert row has only a right one and a delete
        // row only a left one.
        ASSERT_EQ(r.leftLine.has_value(), r.kind != DiffKind::insert);
        ASSERT_EQ(r.rightLine.has_value(), r.kind != DiffKind::delete_);
        if (r.leftLine) {
            // The counter moves only on rows that have this side, so a skipped, repeated or
            // swapped line fails at the first row where it shows.
            ASSERT_EQ(*r.leftLine, nextLeft++);
        }
        if (r.rightLine) {
            ASSERT_EQ(*r.rightLine, nextRight++);
        }
        ASSERT_EQ(r.hunkIndex.has_value(), r.kind != DiffKind::equal);
    }
    // The rows alone would pass if the last lines were dropped; the totals catch that.
    EXPECT_EQ(nextLeft, result.leftLineCount);
    EXPECT_EQ(nextRight, result.rightLineCount);
    for (const DiffHunk& hunk : result.hunks) {
        // Row ranges are half-open: {1, 3} covers rows 1 and 2, and both must name this hunk.
        for (qsizetype r = hunk.rowRange.lowerBound; r < hunk.rowRange.upperBound; ++r)
            ASSERT_EQ(result.rows[std::size_t(r)].hunkIndex, hunk.index);
    }
}

} // namespace

TEST(TextDiffEngine, RowsHunksAndStatisticsOfSmallComparisons)
{
    const struct {
        const char* name;
        QStringList left;
        QStringList right;
        std::vector<DiffRow> rows;
        // A hunk is written as index, kind, then its row, left and right ranges. A side without
        // lines has an empty range at the place where they would go: the insert between "a" and
        // "c" has left {1, 1} and right {1, 2}. A run that touches both sides is a replace hunk
        // even when surplus rows follow, as in "replace then delete".
        std::vector<DiffHunk> hunks;
        // Counted in rows, in the order deletions, insertions, changes. Three left lines against
        // two right ones with the first pair equal would give {1, 0, 1}: one pair is a change, the
        // surplus a deletion.
        DiffStats stats;
    } cases[] = {
        {"one changed line", lines({"a", "b", "c"}), lines({"a", "x", "c"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::replace, 1, 1, 0), row(DiffKind::equal, 2, 2)},
         {DiffHunk{0, DiffKind::replace, {1, 2}, {1, 2}, {1, 2}}},
         DiffStats{0, 0, 1}},
        {"replace then delete", lines({"a", "b", "c", "d"}), lines({"a", "x", "d"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::replace, 1, 1, 0), row(DiffKind::delete_, 2, none, 0),
          row(DiffKind::equal, 3, 2)},
         {DiffHunk{0, DiffKind::replace, {1, 3}, {1, 3}, {1, 2}}},
         DiffStats{1, 0, 1}},
        {"insert in the middle", lines({"a", "c"}), lines({"a", "b", "c"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::insert, none, 1, 0), row(DiffKind::equal, 1, 2)},
         {DiffHunk{0, DiffKind::insert, {1, 2}, {1, 1}, {1, 2}}},
         DiffStats{0, 1, 0}},
        {"insert at the end", lines({"a"}), lines({"a", "b"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::insert, none, 1, 0)},
         {DiffHunk{0, DiffKind::insert, {1, 2}, {1, 1}, {1, 2}}},
         DiffStats{0, 1, 0}},
        {"delete at the start", lines({"x", "a"}), lines({"a"}),
         {row(DiffKind::delete_, 0, none, 0), row(DiffKind::equal, 1, 0)},
         {DiffHunk{0, DiffKind::delete_, {0, 1}, {0, 1}, {0, 0}}},
         DiffStats{1, 0, 0}},
        {"left side empty", {}, lines({"a", "b"}),
         {row(DiffKind::insert, none, 0, 0), row(DiffKind::insert, none, 1, 0)},
         {DiffHunk{0, DiffKind::insert, {0, 2}, {0, 0}, {0, 2}}},
         DiffStats{0, 2, 0}},
        {"right side empty", lines({"a"}), {},
         {row(DiffKind::delete_, 0, none, 0)},
         {DiffHunk{0, DiffKind::delete_, {0, 1}, {0, 1}, {0, 0}}},
         DiffStats{1, 0, 0}},
        {"both sides empty", {}, {}, {}, {}, DiffStats::zero()},
        {"identical", lines({"a", "b"}), lines({"a", "b"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::equal, 1, 1)}, {}, DiffStats::zero()},
        // Runs are never merged, however close; removed and added lines pair
        // from the top, then the surplus follows.
        {"two runs", lines({"a", "b", "c", "d", "e"}), lines({"a", "B", "c", "D1", "D2", "e"}),
         {row(DiffKind::equal, 0, 0), row(DiffKind::replace, 1, 1, 0), row(DiffKind::equal, 2, 2),
          row(DiffKind::replace, 3, 3, 1), row(DiffKind::insert, none, 4, 1), row(DiffKind::equal, 4, 5)},
         {DiffHunk{0, DiffKind::replace, {1, 2}, {1, 2}, {1, 2}}, DiffHunk{1, DiffKind::replace, {3, 5}, {3, 4}, {3, 5}}},
         DiffStats{0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiffResult result = TextDiffEngine().diff(c.left, c.right, DiffOptions::defaults());
        EXPECT_EQ(result.rows, c.rows);
        EXPECT_EQ(result.hunks, c.hunks);
        EXPECT_EQ(result.stats, c.stats);
        EXPECT_EQ(result.leftLineCount, c.left.size());
        EXPECT_EQ(result.rightLineCount, c.right.size());
        expectWellFormed(result);
    }
}

TEST(TextDiffEngine, RandomComparisonsAreWellFormedOnBothSidesOfTheCellLimit)
{
    // Few distinct lines, so many ties; sizes up to 2,400 lines so that some
    // middles exceed 4,000,000 cells and take the linear-space search.
    QRandomGenerator random(31);
    // Holds an accented letter in composed form and as a letter with a combining mark, a no-break
    // space next to a plain one, and an emoji that takes two UTF-16 units.
    const QStringList vocabulary = lines({"{", "}", "", "return 0;", "  x += 1;", "a", "b", "c", "caf\u00e9 \U0001F600",
                                          "cafe\u0301\u00A0\U0001F600"});
    for (int round = 0; round < 24; ++round) {
        // Every third round, eight of the 24, is large; the others have 0 to 59 lines, so empty
        // sides can come up too.
        const int size = round % 3 == 0 ? 2400 : random.bounded(60);
        QStringList left;
        for (int i = 0; i < size; ++i)
            left.append(vocabulary[random.bounded(vocabulary.size())]);
        QStringList right = left;
        // At most 39 edits, fewer if the right side runs out of lines, since there is then no
        // index left to draw. Both sides stay close in length, and a large round keeps at least
        // 2,361 lines on the right.
        for (int e = random.bounded(40); e > 0 && !right.isEmpty(); --e) {
            const qsizetype at = random.bounded(right.size());
            if (random.bounded(2))
                right.removeAt(at);
            else
                right.insert(at, QStringLiteral("new %1").arg(e));
        }
        const DiffResult result = TextDiffEngine().diff(left, right, DiffOptions::defaults());
        // Without the wrapper a malformed result would fail inside the helper and the test would
        // go on to index rows with ranges already known to be wrong.
        ASSERT_NO_FATAL_FAILURE(expectWellFormed(result)) << "round " << round;
        qsizetype inHunks = 0;
        for (const DiffHunk& hunk : result.hunks) {
            inHunks += hunk.rowRange.count();
            // A hunk must be followed by an equal row, otherwise one run has been cut in two. A
            // hunk that reaches the end has no row after it to look at.
            if (hunk.rowRange.upperBound < qsizetype(result.rows.size())) {
                EXPECT_EQ(result.rows[std::size_t(hunk.rowRange.upperBound)].kind, DiffKind::equal);
            }
        }
        // With the check above this ties hunks to statistics: a changed row left out of the hunks,
        // or counted in two of them, makes the sums differ.
        EXPECT_EQ(inHunks, result.stats.differences());
    }
}

namespace {

// The rows written out from a whole edit script of the lines' keys, as the
// reference for the engine, which makes them from the matches alone: between
// two matches, removed and added lines are paired from the top into replace
// rows, then the surplus becomes delete or insert rows.
std::vector<DiffRow> rowsOfScript(const QStringList& left, const QStringList& right, const DiffOptions& options)
{
    // One map serves both sides, so a key has the same number wherever it occurs and comparing
    // numbers is the same as comparing keys.
    QHash<QString, qint64> numbers;
    const auto numbered = [&](const QStringList& lines) {
        std::vector<qint64> ids;
        for (const QString& line : lines) {
            const QString key = DiffNormalizer::comparisonKey(line, options);
            auto found = numbers.constFind(key);
            if (found == numbers.cend())
                found = numbers.insert(key, numbers.size());
            // The size is read before the insertion, so the first key gets 0 and each new key the
            // next number.
            ids.push_back(found.value());
        }
        return ids;
    };
    const std::vector<qint64> leftIds = numbered(left);
    const std::vector<qint64> rightIds = numbered(right);
    std::vector<DiffRow> rows;
    std::vector<qsizetype> deletes;
    std::vector<qsizetype> inserts;
    // Turns the lines collected since the last match into rows. Deletes {3} with inserts {3, 4}
    // give a replace row 3/3 and an insert row 4; deletes {1, 2} with insert {1} give a replace
    // row 1/1 and a delete row 2.
    const auto flush = [&] {
        const std::size_t paired = std::min(deletes.size(), inserts.size());
        for (std::size_t t = 0; t < paired; ++t)
            rows.push_back(row(DiffKind::replace, deletes[t], inserts[t]));
        for (std::size_t t = paired; t < deletes.size(); ++t)
            rows.push_back(row(DiffKind::delete_, deletes[t], none));
        for (std::size_t t = paired; t < inserts.size(); ++t)
            rows.push_back(row(DiffKind::insert, none, inserts[t]));
        // Emptied so that the next run does not write the same lines again.
        deletes.clear();
        inserts.clear();
    };
    for (const EditOp& op : SequenceDiff::diff(leftIds, rightIds)) {
        switch (op.kind) {
        case EditOp::Kind::equal:
            // The pending run lies before this match, so its rows must be written first. Until
            // then deletes and inserts are only gathered, and how the script interleaves them does
            // not matter.
            flush();
            rows.push_back(row(DiffKind::equal, op.left, op.right));
            break;
        case EditOp::Kind::delete_: deletes.push_back(op.left); break;
        case EditOp::Kind::insert: inserts.push_back(op.right); break;
        }
    }
    // A run at the end of the script has no match after it to write it out.
    flush();
    return rows;
}

} // namespace

// Lines that differ only in spacing share a key without being keyed twice,
// keys are numbered by the line they were first met in, and the rows are made
// from the matches alone: none of it may change a row, on either side of the
// cell limit and on the one-thread and two-thread paths.
TEST(TextDiffEngine, RowsAreThoseOfTheWholeEditScript)
{
    QRandomGenerator random(43);
    // Several entries differ only in spacing, such as "x = 1;", "x=1;" and "\tx = 1;". They share
    // a key when all whitespace is ignored and have keys of their own when none is, which is why
    // both modes are run below.
    const QStringList vocabulary = lines({"{", "}", "", "return 0;", "  return  0;", "x = 1;", "x=1;", "\tx = 1;",
                                          "caf\u00e9", "cafe\u0301", "a", "b"});
    // 300 lines a side make at most about 90,000 cells, far below the limit of 4,000,000, while
    // 6,000 a side can make about 36,000,000.
    for (const int size : {0, 1, 30, 300, 2400, 6000}) {
        QStringList left;
        for (int i = 0; i < size; ++i)
            left.append(random.bounded(5) ? vocabulary[random.bounded(vocabulary.size())] : QStringLiteral("line %1").arg(i));
        QStringList right = left;
        // The edits grow with the size: 2 for one line, 22 for 300 and 402 for 6,000. With size 0
        // the loop does not run and both sides stay empty.
        for (int e = size / 15 + 2; e > 0 && !right.isEmpty(); --e) {
            const qsizetype at = random.bounded(right.size());
            switch (random.bounded(3)) {
            case 0: right.removeAt(at); break;
            case 1: right.insert(at, vocabulary[random.bounded(vocabulary.size())]); break;
            default: right[at] = QStringLiteral("changed %1").arg(e); break;
            }
        }
        for (const WhitespaceMode mode : {WhitespaceMode::all, WhitespaceMode::none}) {
            DiffOptions options;
            options.whitespace = mode;
            std::vector<DiffRow> rows = TextDiffEngine().diff(left, right, options).rows;
            // rowsOfScript assigns no hunks, so the indices are cleared before whole rows are
            // compared.
            for (DiffRow& r : rows)
                r.hunkIndex = std::nullopt;
            ASSERT_EQ(rows, rowsOfScript(left, right, options)) << size << " lines, " << rawValue(mode).toStdString();
        }
    }
}

TEST(TextDiffEngine, OptionsDecideWhichLinesMatch)
{
    // Each pair tests one thing: the first has spaces that are missing altogether on the other
    // side, the second differs in case, the third has its spaces at the other end.
    const QStringList left = lines({"int  x = 1;", "Foo", "  y"});
    const QStringList right = lines({"int x=1;", "foo", "y  "});
    const struct {
        WhitespaceMode whitespace;
        bool ignoreCase;
        // Lines that do not match pair up one to one here, so there are three rows in each case
        // and kind number n speaks for line pair n. Under amount the first pair still differs,
        // because "x = 1" has spaces where "x=1" has none.
        std::vector<DiffKind> kinds;
    } cases[] = {
        {WhitespaceMode::all, false, {DiffKind::equal, DiffKind::replace, DiffKind::equal}},
        {WhitespaceMode::all, true, {DiffKind::equal, DiffKind::equal, DiffKind::equal}},
        {WhitespaceMode::amount, true, {DiffKind::replace, DiffKind::equal, DiffKind::equal}},
        {WhitespaceMode::leadingTrailing, true, {DiffKind::replace, DiffKind::equal, DiffKind::equal}},
        {WhitespaceMode::none, true, {DiffKind::replace, DiffKind::equal, DiffKind::replace}},
        {WhitespaceMode::none, false, {DiffKind::replace, DiffKind::replace, DiffKind::replace}},
    };
    for (const auto& c : cases) {
        DiffOptions options;
        options.whitespace = c.whitespace;
        options.ignoreCase = c.ignoreCase;
        const DiffResult result = TextDiffEngine().diff(left, right, options);
        std::vector<DiffKind> kinds;
        for (const DiffRow& r : result.rows)
            kinds.push_back(r.kind);
        EXPECT_EQ(kinds, c.kinds) << rawValue(c.whitespace).toStdString() << " " << c.ignoreCase;
        // Lines that match by key but not by text must not carry spans, so every span has to point
        // at a replace row.
        for (const IntralineSpan& span : result.intraline)
            EXPECT_EQ(result.rows[std::size_t(span.rowIndex)].kind, DiffKind::replace);
    }
}

TEST(TextDiffEngine, LineEndingsAndTheFinalNewlineNeverMakeADifference)
{
    // The texts differ both in their line endings and in the final newline, and the result must be
    // the same with the two options off as with them on.
    for (bool ignore : {false, true}) {
        DiffOptions options;
        options.ignoreLineEndings = ignore;
        options.ignoreTrailingNewline = ignore;
        const DiffResult result =
            TextDiffEngine().diffTexts(QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb"), options);
        EXPECT_EQ(result.stats, DiffStats::zero());
        // Two rows, not three: the newline after "b" ends that line and does not start an empty
        // one.
        EXPECT_EQ(result.rows.size(), 2u);
    }
}

TEST(TextDiffEngine, IntralineSpansStopAtTheFirstRowPastTheBudget)
{
    // 1,000 replaced pairs of 3,000 units each cost 6,000 per row: 873 rows fit
    // in 5,242,880 units, the 874th does not and ends the spans for good.
    QStringList left;
    QStringList right;
    for (int i = 0; i < 1000; ++i) {
        // The prefix "L0 " or "R0 " takes 3 units, so a line has 3,000. Taking the number modulo
        // 10 keeps it to one digit; a longer one would change the cost per row. The differing
        // first letter keeps any left line from matching a right one.
        const QString body(2997, QChar(u'a' + i % 26));
        left.append(QStringLiteral("L%1 ").arg(i % 10) + body);
        right.append(QStringLiteral("R%1 ").arg(i % 10) + body);
    }
    // The row count expected below rests on this length: 5,242,880 / 6,000 is 873.8, so 873 rows
    // fit.
    ASSERT_EQ(left[0].size(), 3000);
    const DiffResult result = TextDiffEngine().diff(left, right, DiffOptions::defaults());
    ASSERT_EQ(result.stats.changes, 1000);
    qsizetype lastRow = -1;
    for (const IntralineSpan& span : result.intraline)
        lastRow = std::max(lastRow, span.rowIndex);
    // Rows count from 0, so the 873rd is row 872.
    EXPECT_EQ(lastRow, 872);
    EXPECT_EQ(result.intraline.size(), 873u * 2) << "one span per side on each row that fits";

    DiffOptions off = DiffOptions::defaults();
    off.intralineEnabled = false;
    const DiffResult plain = TextDiffEngine().diff(left, right, off);
    EXPECT_TRUE(plain.intraline.empty());
    // Spans are an addition to the result: switching them off must leave rows, hunks and
    // statistics as they were.
    EXPECT_EQ(plain.rows, result.rows);
    EXPECT_EQ(plain.hunks, result.hunks);
    EXPECT_EQ(plain.stats, result.stats);
}

TEST(TextDiffEngine, SpacingOnlyChangesAreEqualRowsWithoutSpans)
{
    const DiffResult result = TextDiffEngine().diff(lines({"a b", "\tc"}), lines({"a  b", "c "}), DiffOptions::defaults());
    EXPECT_EQ(result.stats, DiffStats::zero());
    EXPECT_TRUE(result.intraline.empty());
}

// A source file of 2,100 lines with many repeated lines (blank lines, braces)
// loses one blank line near the top and has one line changed near the bottom:
// past the table's cell limit the result must still be one removal and one
// change, not a wall of replaced rows.
TEST(TextDiffEngine, LargeFilesWithScatteredEditsKeepTheirUnchangedLines)
{
    QStringList original;
    for (int block = 0; original.size() < 2100; ++block) {
        // A block has eight lines and only two of them carry its number; the other six are the
        // same in every block. 263 blocks make 2,104 lines, which are then cut to 2,100.
        original << QStringLiteral("static int function%1(int value)").arg(block) << QStringLiteral("{")
                 << QStringLiteral("    if (value > %1)").arg(block) << QStringLiteral("        return value;")
                 << QString() << QStringLiteral("    return 0;") << QStringLiteral("}") << QString();
    }
    original = original.mid(0, 2100);
    QStringList edited = original;
    edited.removeAt(4);
    edited[2000] = QStringLiteral("    return 1;");
    const DiffResult result = TextDiffEngine().diff(original, edited, DiffOptions::defaults());
    expectWellFormed(result);
    EXPECT_EQ(result.stats, (DiffStats{1, 0, 1}));
    EXPECT_EQ(result.hunks.size(), 2u);

    // Scattered edits all through a larger file.
    QStringList big;
    for (int i = 0; i < 30; ++i)
        big += original;
    QStringList changed = big;
    int expectedChanges = 0;
    // The edits are 997 lines apart, so no two share a run. In 63,000 lines there are 64 of them,
    // and since the new text occurs nowhere else, each must come out as one change and nothing
    // more.
    for (qsizetype i = 97; i < changed.size(); i += 997) {
        changed[i] = QStringLiteral("changed %1").arg(i);
        ++expectedChanges;
    }
    const DiffResult large = TextDiffEngine().diff(big, changed, DiffOptions::defaults());
    expectWellFormed(large);
    EXPECT_EQ(large.stats, (DiffStats{0, 0, expectedChanges}));
}

// Latin-1 bytes are compared in place, without being decoded: every row, hunk
// and span must be that of the decoded texts, under every option, on both the
// one-thread and the two-thread path.
TEST(TextDiffEngine, Latin1BytesGiveTheResultOfTheirDecodedTexts)
{
    QRandomGenerator random(7);
    // Bytes above 0x7F cover an accented letter in both cases, a no-break space and a control
    // character. The literal "\ta\xa0" is split from "b" because b is a hex digit and would
    // otherwise be read as part of the escape.
    const QByteArray vocabulary[] = {"{", "}", "", "  return 0;", "x = 1;", "X  =  1 ;", "caf\xe9", "CAF\xc9 ",
                                     "\ta\xa0" "b", "a b", "\x85", "value = f(1, \"s\");"};
    const auto vocabularySize = int(std::size(vocabulary));
    // The last size is long enough for the two-thread path on both sides together.
    const int twoThreads = int(TextDiffEngine::latin1ParallelFrom / 2) + 1;
    for (const int size : {0, 1, 60, 5000, twoThreads}) {
        QList<QByteArray> left;
        for (int i = 0; i < size; ++i)
            left.append(random.bounded(3) ? vocabulary[random.bounded(vocabularySize)] : QByteArray::number(i));
        QList<QByteArray> right = left;
        // Sizes 0 and 1 get no edits, so no index is drawn from an empty list; size 60 gets three
        // and cannot run out of lines.
        for (int e = size / 20; e > 0; --e) {
            const qsizetype at = random.bounded(right.size());
            switch (random.bounded(3)) {
            case 0: right.removeAt(at); break;
            case 1: right.insert(at, "new " + QByteArray::number(e)); break;
            // Two added spaces make a difference under WhitespaceMode::none but not under all, so
            // the same edit tests both outcomes.
            default: right[at] += random.bounded(2) ? " \xe9" "dit\xe9" : "  "; break;
            }
        }
        for (const char* ending : {"\n", "\r\n", "\r"}) {
            // Only odd sizes end the left text with a line ending while the right always has one,
            // so the even sizes also compare a text that ends in a newline with one that does not.
            // Both byte arrays are named because the views passed on below do not own their bytes.
            const QByteArray leftText = left.join(ending) + (size % 2 ? ending : "");
            const QByteArray rightText = right.join(ending) + ending;
            for (const WhitespaceMode mode : allWhitespaceModes) {
                for (const bool ignoreCase : {false, true}) {
                    DiffOptions options;
                    options.whitespace = mode;
                    options.ignoreCase = ignoreCase;
                    // The keys themselves are the shorter sizes' business.
                    if (size == twoThreads && (options.whitespace != DiffOptions::defaults().whitespace || ignoreCase))
                        continue;
                    const DiffResult inPlace =
                        TextDiffEngine().diffLatin1(QLatin1StringView(leftText), QLatin1StringView(rightText), options);
                    // Latin-1 decoding turns each byte into the character of the same value, so
                    // line numbers and span positions can be compared as they are.
                    ASSERT_EQ(inPlace, TextDiffEngine().diffTexts(QString::fromLatin1(leftText),
                                                                  QString::fromLatin1(rightText), options))
                        << size << " lines, " << rawValue(mode).toStdString() << ", ignoring case " << ignoreCase;
                    if (size == 5000 && mode == WhitespaceMode::all && !ignoreCase) {
                        // Makes sure the comparison above covers real spans and does not merely
                        // find both lists empty.
                        EXPECT_FALSE(inPlace.intraline.empty());
                    }
                }
            }
        }
    }
}

// Texts are split into views of themselves, long comparisons key their two
// sides on two threads: neither may change a single row.
TEST(TextDiffEngine, TextsAndLineListsOfAnySizeGiveTheSameResult)
{
    QRandomGenerator random(5);
    const QStringList vocabulary = lines({"{", "}", "", "  return 0;", "x = 1;", "caf\u00e9", "cafe\u0301", "\tTab"});
    for (const int size : {0, 1, 40, 9000, 30000}) {
        QStringList left;
        for (int i = 0; i < size; ++i)
            left.append(random.bounded(4) ? vocabulary[random.bounded(vocabulary.size())] : QStringLiteral("line %1").arg(i));
        QStringList right = left;
        for (int e = size / 50; e > 0; --e) {
            const qsizetype at = random.bounded(right.size());
            if (random.bounded(3) == 0)
                right.removeAt(at);
            else
                right.insert(at, QStringLiteral("new %1").arg(e));
        }
        // The result from the lists is the reference: however the lines are joined, splitting the
        // text has to lead back to it.
        const DiffResult fromLines = TextDiffEngine().diff(left, right, DiffOptions::defaults());
        for (const char* ending : {"\n", "\r\n", "\r"}) {
            const QString separator = QString::fromLatin1(ending);
            // With size 1 the separator at the end also keeps a single empty line a line; an empty
            // text would have none.
            const QString leftText = left.join(separator) + (size % 2 ? separator : QString());
            // An empty list must stay an empty text, since a lone separator would stand for one
            // empty line.
            const QString rightText = right.isEmpty() ? QString() : right.join(separator) + separator;
            EXPECT_EQ(TextDiffEngine().diffTexts(leftText, rightText, DiffOptions::defaults()), fromLines)
                << size << " lines, ending " << QString(separator).toUtf8().toHex().constData();
        }
        if (size == 0)
            continue;
        // Right-only keys are numbered after the left's: each right line keeps its partner.
        for (const DiffRow& row : fromLines.rows) {
            if (row.kind == DiffKind::equal) {
                // Keys are compared rather than texts, because an equal row may join lines that
                // differ in ways the default options ignore, such as spacing.
                ASSERT_EQ(DiffNormalizer::comparisonKey(left[*row.leftLine], DiffOptions::defaults()),
                          DiffNormalizer::comparisonKey(right[*row.rightLine], DiffOptions::defaults()));
            }
        }
    }
}
