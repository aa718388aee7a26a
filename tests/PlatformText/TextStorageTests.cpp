/*
 * Checks the storage's line index, line-break conversion, change reports and range errors, mostly
 * on small texts with worked offsets. The random tests apply edits and compare the line lookups
 * with a table made by scanning the whole text again, so the index is judged against a method that
 * keeps no state between edits. The others read the result of replace(), the textChanged signal or
 * the line ranges directly. A last test takes TextChange alone and maps offsets of the old text to
 * the new one.
 */
#include <Platform/Text/Storage/TextStorage.h>

#include "RandomText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using Platform::TextChange;
using Platform::TextRange;
using Platform::TextStorage;

namespace {

// Line starts are 0 and the place after each line feed: "ab\n\ncd\n" gives 0, 3, 4 and 7. A final
// line feed thus starts an empty last line, and empty text still has one line.
std::vector<qsizetype> rescannedLineStarts(const QString& text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            starts.push_back(i + 1);
    }
    return starts;
}

void expectIndexMatchesRescan(const TextStorage& storage, QRandomGenerator& random)
{
    const std::vector<qsizetype> expected = rescannedLineStarts(storage.text());
    ASSERT_EQ(storage.lineCount(), qsizetype(expected.size()));
    for (std::size_t line = 0; line < expected.size(); ++line)
        ASSERT_EQ(storage.lineStart(qsizetype(line)), expected[line]) << "line " << line;
    for (int probe = 0; probe < 200; ++probe) {
        // The offset may equal the length, so the caret position after the last character is
        // probed too.
        const qsizetype offset = random.bounded(qint64(storage.length()) + 1);
        // upper_bound finds the first line starting after the offset; the line before it holds the
        // offset. With starts 0, 3, 4, 7 and offset 3 it stops at index 2, so the line is 1. The
        // leading 0 keeps the result from going below 0.
        const auto it = std::upper_bound(expected.begin(), expected.end(), offset);
        ASSERT_EQ(storage.lineForOffset(offset), qsizetype(it - expected.begin()) - 1) << "offset " << offset;
    }
}


// One random run. The number of edits between checks is larger for the big texts, where scanning
// everything after each edit would be slow.
struct RandomEditCase {
    const char* name;
    quint32 randomSeed;
    qsizetype initialLines;
    int edits;
    int checkEvery;
    bool localized; // edits cluster around one place, as typing does
};

class LineIndexAfterEdits : public testing::TestWithParam<RandomEditCase> {};

} // namespace

TEST_P(LineIndexAfterEdits, MatchesAFullRescan)
{
    const RandomEditCase& c = GetParam();
    QRandomGenerator random(c.randomSeed);
    QString initial;
    for (qsizetype line = 0; line < c.initialLines; ++line)
        initial += QStringLiteral("line %1 of some source text;\n").arg(line);
    // Keeps the large cases large: if the line pattern or the count were shortened, they would
    // otherwise go on passing at a smaller size.
    if (c.initialLines >= 40000) {
        ASSERT_GT(initial.size(), 1'000'000);
    }
    TextStorage storage(initial);

    qsizetype cursor = storage.length() / 2;
    for (int edit = 0; edit < c.edits; ++edit) {
        const qsizetype length = storage.length();
        // A localized edit lands within 20 units of the end of the last insertion, on either side;
        // the clamp keeps it in the text near both ends and after removals. A scattered one may
        // land anywhere, the end included.
        qsizetype location = c.localized ? std::clamp<qsizetype>(cursor + random.bounded(41) - 20, 0, length)
                                         : random.bounded(qint64(length) + 1);
        // bounded() excludes its limit, so a localized edit removes 0 to 2 units and a scattered
        // one 0 to 59, less where the text ends sooner.
        const qsizetype removed = std::min<qsizetype>(random.bounded(c.localized ? 3 : 60), length - location);
        const QString inserted = randomText(random, c.localized ? 3 : 40);
        const auto change = storage.replace(TextRange{location, removed}, inserted);
        ASSERT_TRUE(change.has_value());
        // The next localized edit starts from the end of this insertion, where a typist's caret
        // would be.
        cursor = location + inserted.size();
        if (edit % c.checkEvery == 0)
            expectIndexMatchesRescan(storage, random);
    }
    expectIndexMatchesRescan(storage, random);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LineIndexAfterEdits,
    testing::Values(RandomEditCase{"empty_start", 1, 0, 600, 1, false},
                    RandomEditCase{"small_scattered", 2, 40, 2000, 1, false},
                    RandomEditCase{"small_typing", 3, 40, 2000, 1, true},
                    // Above 1,000,000 units: 40,000 lines of 29 units.
                    RandomEditCase{"large_scattered", 4, 40000, 3000, 250, false},
                    RandomEditCase{"large_typing", 5, 40000, 3000, 250, true}),
    [](const testing::TestParamInfo<RandomEditCase>& info) { return std::string(info.param.name); });

TEST(TextStorage, LineBreaksComeInAsLineFeeds)
{
    TextStorage storage(QStringLiteral("a\r\nb\rc"));
    EXPECT_EQ(storage.text(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(storage.lineCount(), 3);

    const auto change = storage.replace(TextRange{1, 0}, QStringLiteral("x\r\ny"));
    ASSERT_TRUE(change.has_value());
    // The length is counted after conversion: the four units passed in become three, x, line feed
    // and y. Observers that shift offsets by it depend on this.
    EXPECT_EQ(change->insertedLength, 3);
    EXPECT_EQ(storage.text(), QStringLiteral("ax\ny\nb\nc"));
    EXPECT_EQ(storage.lineCount(), 4);
}

// The flat copy text() makes is let go by the next edit (a long one on the
// pool): a copy a caller took keeps the old text, text() gives the new one.
TEST(TextStorage, AnEditLetsTheFlatCopyGoWithoutTouchingCallersCopies)
{
    for (const qsizetype length : {qsizetype(10), qsizetype(3'000'000)}) {
        SCOPED_TRACE(length);
        Platform::TextStorage storage(QString(length, u'a'));
        // This is a copy, unlike the reference taken in the loop, and it must keep the first text
        // through all three edits.
        const QString before = storage.text();
        for (int edit = 0; edit < 3; ++edit) {
            ASSERT_TRUE(storage.replace(Platform::TextRange{0, 1}, QStringLiteral("b")));
            // The reference is taken anew after each edit and is not used past the next one,
            // because an edit lets the flat copy go.
            const QString& now = storage.text();
            EXPECT_EQ(now.size(), length);
            EXPECT_EQ(now.front(), u'b');
        }
        EXPECT_EQ(before, QString(length, u'a'));
    }
}

TEST(TextStorage, NotifiesAfterTheChangeWithRangeLinesAndDelta)
{
    TextStorage storage(QStringLiteral("one\ntwo\nthree\nfour"));
    std::vector<TextChange> changes;
    QString textSeenBySlot;
    QObject::connect(&storage, &TextStorage::textChanged, [&](const TextChange& change) {
        changes.push_back(change);
        // Reading the storage inside the slot shows that the text is already the new one when the
        // signal arrives.
        textSeenBySlot = storage.text();
    });

    // "two\nth" (offset 4, length 6) becomes "2\n2\n2".
    ASSERT_TRUE(storage.replace(TextRange{4, 6}, QStringLiteral("2\n2\n2")).has_value());
    ASSERT_EQ(changes.size(), 1u);
    // This refers into the vector, and a later signal may make the vector reallocate. It is not
    // used after setText() below, where back() is called instead.
    const TextChange& change = changes.front();
    EXPECT_EQ(change.location, 4);
    EXPECT_EQ(change.removedLength, 6);
    EXPECT_EQ(change.insertedLength, 5);
    EXPECT_EQ(change.delta(), -1);
    EXPECT_EQ(change.firstLine, 1);
    EXPECT_EQ(change.removedLineBreaks, 1);
    EXPECT_EQ(change.insertedLineBreaks, 2);
    EXPECT_EQ(textSeenBySlot, QStringLiteral("one\n2\n2\n2ree\nfour"));

    // Nothing replaced by nothing is no change.
    ASSERT_TRUE(storage.replace(TextRange{3, 0}, QString()).has_value());
    EXPECT_EQ(changes.size(), 1u);

    // setText() is reported as one replacement of everything: the 18 units lost one in the edit
    // above, so 17 units with 4 line breaks go and 3 units with 1 break come.
    storage.setText(QStringLiteral("a\nb"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back().removedLength, 17);
    EXPECT_EQ(changes.back().removedLineBreaks, 4);
    EXPECT_EQ(changes.back().insertedLength, 3);
    EXPECT_EQ(changes.back().insertedLineBreaks, 1);
}

TEST(TextStorage, RangeOutsideTheTextIsAnErrorAndChangesNothing)
{
    TextStorage storage(QStringLiteral("abc"));
    int notifications = 0;
    QObject::connect(&storage, &TextStorage::textChanged, [&](const TextChange&) { ++notifications; });
    const quint64 revision = storage.revision();

    // With three units, the first range ends at 4, the second starts past the end, and the last
    // two have a negative location and a negative length.
    for (const TextRange range : {TextRange{2, 2}, TextRange{4, 0}, TextRange{-1, 1}, TextRange{1, -1}}) {
        const auto result = storage.replace(range, QStringLiteral("x"));
        EXPECT_FALSE(result.has_value()) << range.location << "+" << range.length;
    }
    EXPECT_EQ(storage.text(), QStringLiteral("abc"));
    EXPECT_EQ(notifications, 0);
    // The revision must stand still as well, so that a refused edit does not look like a change.
    EXPECT_EQ(storage.revision(), revision);
}

TEST(TextStorage, LinesAndLineRanges)
{
    TextStorage storage(QStringLiteral("ab\n\ncd\n"));
    ASSERT_EQ(storage.lineCount(), 4); // a final LF starts an empty last line
    EXPECT_EQ(storage.lineContentRange(0), (TextRange{0, 2}));
    EXPECT_EQ(storage.lineRange(0), (TextRange{0, 3}));
    EXPECT_EQ(storage.lineContentRange(1), (TextRange{3, 0}));
    EXPECT_EQ(storage.lineRange(3), (TextRange{7, 0}));
    EXPECT_EQ(storage.lineForOffset(2), 0);
    EXPECT_EQ(storage.lineForOffset(3), 1);
    EXPECT_EQ(storage.lineForOffset(7), 3);

    struct Case {
        TextRange range;
        TextRange lines;
    };
    const Case cases[] = {
        {{1, 0}, {0, 3}},  // caret inside a line
        {{1, 3}, {0, 4}},  // into the empty line
        {{0, 3}, {0, 3}},  // ends right after an LF: that line only
        {{4, 3}, {4, 3}},  // a whole last line with its LF
        {{7, 0}, {7, 0}},  // the empty line after a final LF
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage.lineRangeForRange(c.range), c.lines) << c.range.location << "+" << c.range.length;

    EXPECT_EQ(TextStorage().lineCount(), 1);
}

TEST(TextChange, MapsOffsetsOfTheOldText)
{
    // Offsets up to 10 stay, those inside the removed part fall back to its start, and those from
    // its end on move by the difference of -3, so 15 becomes 12 and 20 becomes 17.
    const TextChange change{10, 5, 2, 0, 0, 0}; // [10, 15) became 2 units
    EXPECT_EQ(change.mapOffset(3), 3);
    EXPECT_EQ(change.mapOffset(10), 10);
    EXPECT_EQ(change.mapOffset(12), 10);
    EXPECT_EQ(change.mapOffset(15), 12);
    EXPECT_EQ(change.mapOffset(20), 17);
}
