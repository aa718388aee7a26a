/*
 * Checks the rope behind TextStorage against plain strings: its contents, line lookups, chunk
 * shapes, balance and sharing between snapshots. The random tests apply the same edit to a storage
 * and to a QString, then read snapshots through several paths and compare, including old snapshots
 * that must still hold their earlier text. The other tests cover typing in one spot, reading on a
 * second thread, surrogate pairs at chunk edges, and a builder fed pieces, whose chunk starts must
 * equal those of a rope built from the whole text. The random cases are repeatable because a fixed
 * number starts the generator, and the checking helper draws from that same generator, so adding a
 * draw changes the edits that follow.
 */
#include <Platform/Text/Storage/TextStorage.h>

#include "RandomText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <thread>
#include <vector>

using Platform::TextRange;
using Platform::TextRope;
using Platform::TextSnapshot;
using Platform::TextStorage;

namespace {


// Reads a snapshot through every path a reader has and compares with the text
// it should hold.
void expectSnapshotHolds(const TextSnapshot& snapshot, const QString& expected, QRandomGenerator& random)
{
    // A failed ASSERT leaves only this helper, not the calling test, so the caller goes on with
    // its next edit or snapshot.
    ASSERT_EQ(snapshot.length(), expected.size());
    ASSERT_EQ(snapshot.text(), expected);
    QString chunked;
    snapshot.forEachChunk(TextRange{0, snapshot.length()}, [&chunked](QStringView piece) {
        chunked.append(piece);
        // Returning true asks for the next piece; the comparison below needs the whole text.
        return true;
    });
    ASSERT_EQ(chunked, expected);
    ASSERT_EQ(snapshot.lineCount(), expected.count(u'\n') + 1);
    const QStringList lines = expected.split(u'\n');
    const qsizetype firstLine = random.bounded(qint64(lines.size()));
    const qsizetype lastLine = firstLine + random.bounded(qint64(lines.size() - firstLine));
    const std::vector<qsizetype> lengths = snapshot.lineContentLengths(firstLine, lastLine);
    ASSERT_EQ(qsizetype(lengths.size()), lastLine - firstLine + 1);
    for (qsizetype line = firstLine; line <= lastLine; ++line)
        ASSERT_EQ(lengths[std::size_t(line - firstLine)], lines[line].size()) << "line " << line;
    for (int probe = 0; probe < 20 && !expected.isEmpty(); ++probe) {
        const qsizetype offset = random.bounded(qint64(expected.size()));
        ASSERT_EQ(snapshot.characterAt(offset), expected[offset]);
        const qsizetype line = expected.first(offset).count(u'\n');
        ASSERT_EQ(snapshot.lineForOffset(offset), line) << "offset " << offset;
        const qsizetype start = line == 0 ? 0 : expected.lastIndexOf(u'\n', offset - 1) + 1;
        ASSERT_EQ(snapshot.lineStart(line), start) << "line " << line;
        // The added 1 lets the length reach the end of the text, and 0 is possible as well, so
        // empty substrings are read too.
        const qsizetype length = random.bounded(qint64(expected.size() - offset) + 1);
        ASSERT_EQ(snapshot.substring(TextRange{offset, length}), expected.mid(offset, length));
    }
}

// One random run. The removal limit is inclusive, and the run cuts a removal short where the text
// ends.
struct RopeEditCase {
    const char* name;
    quint32 randomStart;
    int initialLength;
    int edits;
    int maxRemoved;
    int maxInserted;
};

class RopeAgainstPlainString : public testing::TestWithParam<RopeEditCase> {};

} // namespace

TEST_P(RopeAgainstPlainString, EditsAndSnapshotsMatch)
{
    const RopeEditCase& c = GetParam();
    QRandomGenerator random(c.randomStart);
    QString plain = randomText(random, c.initialLength);
    TextStorage storage(plain);
    std::vector<std::pair<TextSnapshot, QString>> held;

    for (int edit = 0; edit < c.edits; ++edit) {
        // The location may equal the size, which appends. The removal is then cut to what is left:
        // with 10 units and location 8, at most 2 are removed, so the range is valid and replace()
        // must succeed.
        const qsizetype location = random.bounded(qint64(plain.size()) + 1);
        const qsizetype removed = std::min<qsizetype>(random.bounded(c.maxRemoved + 1), plain.size() - location);
        const QString inserted = randomText(random, c.maxInserted);
        ASSERT_TRUE(storage.replace(TextRange{location, removed}, inserted).has_value());
        // The plain string gets the same edit right after the storage, before any comparison; the
        // two must stay in step for the rest of the run.
        plain.replace(location, removed, inserted);
        // A run of 3000 edits holds 60 snapshots, from edits 0, 50 and so on to 2950, each paired
        // with a copy of the text at that moment.
        if (edit % 50 == 0)
            held.emplace_back(storage.snapshot(), plain);
        // The full check reads the text several times over, so it runs on one edit in 97 and once
        // more after the loop.
        if (edit % 97 == 0) {
            expectSnapshotHolds(storage.snapshot(), plain, random);
            ASSERT_TRUE(storage.snapshot().rope().isBalancedForTesting());
        }
    }
    expectSnapshotHolds(storage.snapshot(), plain, random);
    EXPECT_EQ(storage.text(), plain);
    EXPECT_TRUE(storage.snapshot().rope().isBalancedForTesting());
    // Snapshots taken along the way still hold the text of their time.
    for (const auto& [snapshot, text] : held)
        expectSnapshotHolds(snapshot, text, random);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RopeAgainstPlainString,
    testing::Values(RopeEditCase{"small_edits_in_small_text", 11, 50, 3000, 4, 4},
                    RopeEditCase{"small_edits_in_large_text", 12, 200'000, 3000, 4, 4},
                    RopeEditCase{"large_edits_in_large_text", 13, 200'000, 600, 9000, 9000},
                    RopeEditCase{"mixed_edits_from_empty", 14, 0, 2000, 3000, 2500}),
    [](const testing::TestParamInfo<RopeEditCase>& info) { return std::string(info.param.name); });

TEST(TextRope, TypingInOnePlaceKeepsChunksWholeAndTheTreeShallow)
{
    TextStorage storage(QStringLiteral("line of text\n").repeated(100'000));
    const qsizetype chunksBefore = storage.snapshot().rope().chunkCountForTesting();
    // The text is 1,300,000 units long, so the keys go in at its middle, each right after the one
    // before, as a moving caret would place them.
    for (int key = 0; key < 20'000; ++key)
        storage.replace(TextRange{650'000 + key, 0}, QStringLiteral("x"));
    const TextSnapshot snapshot = storage.snapshot();
    const TextRope& rope = snapshot.rope();
    // Typed text fills chunks instead of adding one per key.
    EXPECT_LE(rope.chunkCountForTesting(), chunksBefore + 20'000 / 1024 + 2);
    EXPECT_TRUE(rope.isBalancedForTesting());
}

TEST(TextRope, SnapshotReadOnAnotherThreadWhileTheOwnerEdits)
{
    const QString original = QStringLiteral("alpha beta\ngamma\n").repeated(20'000);
    TextStorage storage(original);
    const TextSnapshot snapshot = storage.snapshot();
    bool readerSawOriginal = false;
    // The reader touches only the snapshot and its own flag, never the storage, which the main
    // thread is editing meanwhile.
    std::thread reader([&] {
        QString read;
        for (int pass = 0; pass < 5; ++pass) {
            read.clear();
            snapshot.forEachChunk(TextRange{0, snapshot.length()}, [&read](QStringView piece) {
                read.append(piece);
                return true;
            });
        }
        readerSawOriginal = read == original;
    });
    // The text starts with 340,000 units and each edit adds 2 net. The largest location is 4999 *
    // 37 = 184,963, so the three removed units lie within the text throughout.
    for (int edit = 0; edit < 5000; ++edit)
        storage.replace(TextRange{qsizetype(edit * 37) % storage.length(), 3}, QStringLiteral("edit\n"));
    // The flag is a plain bool, so it may be read only after join(), which makes the reader's
    // write visible here.
    reader.join();
    EXPECT_TRUE(readerSawOriginal);
    EXPECT_EQ(snapshot.text(), original);
}

TEST(TextRope, SurrogatePairsStayWholeInChunksBuiltFromText)
{
    const QString text = QStringLiteral("😀").repeated(5000);
    const TextRope rope(text);
    // The emoji takes two units, so the rope has 10,000 and the loop looks up chunks at ten
    // offsets.
    for (qsizetype offset = 0; offset < rope.length(); offset += 1000) {
        const TextRope::Chunk chunk = rope.chunkAt(offset);
        EXPECT_FALSE(chunk.text.front().isLowSurrogate());
        EXPECT_FALSE(chunk.text.back().isHighSurrogate());
    }
}

// The chunk starts of a rope, which tell its whole shape.
std::vector<qsizetype> chunkStarts(const TextRope& rope)
{
    std::vector<qsizetype> starts;
    // Each step jumps to the end of the chunk just found, so the walk ends only if chunks are not
    // empty. An empty rope gives an empty list.
    for (qsizetype offset = 0; offset < rope.length(); offset = rope.chunkAt(offset).end())
        starts.push_back(offset);
    return starts;
}

// Text handed over in pieces, wherever they are cut, makes the rope the whole text
// makes: the same text, lines and chunks, and no surrogate pair parted.
TEST(TextRope, ABuilderFedPiecesMakesTheRopeOfTheWholeText)
{
    const QString pairs = QStringLiteral("a😀b\n").repeated(900) + QStringLiteral("😀").repeated(1500);
    const QString ascii = QStringLiteral("line\n").repeated(1000);
    struct Case {
        const char* label;
        QString text;
        std::vector<qsizetype> cuts;  // where the pieces end, in order
        int batch = 1;                // pieces per append()
    };
    const Case cases[] = {
        {"empty", QString(), {0, 0}},
        {"one short piece", QStringLiteral("abc\ndef"), {7}},
        {"cuts around a chunk edge", ascii, {1023, 1024, 1025, 2047, 2049, 5000}},
        {"single units", ascii.first(3000), {1, 2, 3, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 3000}},
        {"a pair parted by every cut", pairs, {1, 1023, 1025, 2047, 3001, 4097, 5001, 7500}},
        {"pieces at chunk edges with pairs across them", QStringLiteral("😀").repeated(3000),
         {1023, 2047, 2048, 3071, 3072, 6000}},
        {"empty pieces between", ascii, {0, 10, 10, 10, 2000, 2000, 5000}},
        {"several pieces per batch", pairs, {3, 700, 1023, 1500, 2047, 2500, 4000, 6001, 7500}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<QStringView> pieces;
        qsizetype from = 0;
        for (const qsizetype cut : c.cuts) {
            // Pieces are views into the case's text, which outlives the builder. A cut equal to
            // the previous one makes an empty piece, so the cuts must not decrease.
            pieces.push_back(QStringView(c.text).sliced(from, cut - from));
            from = cut;
        }
        // The last cut has to be the text's length; otherwise the built rope would lack the tail
        // and the comparisons would fail for the wrong reason.
        ASSERT_EQ(from, c.text.size());
        TextRope::Builder builder;
        // The last batch may be smaller. With 9 pieces and a batch of 3 there are three append()
        // calls; with a batch of 1 there is one per piece.
        for (std::size_t i = 0; i < pieces.size(); i += std::size_t(c.batch))
            builder.append(std::span(pieces).subspan(i, std::min(std::size_t(c.batch), pieces.size() - i)));
        const TextRope built = builder.finish();
        const TextRope whole(c.text);
        EXPECT_EQ(built.toString(), c.text);
        EXPECT_EQ(built.lineBreakCount(), c.text.count(u'\n'));
        EXPECT_EQ(chunkStarts(built), chunkStarts(whole));
        EXPECT_TRUE(built.isBalancedForTesting());
        // The builder starts over.
        EXPECT_TRUE(builder.finish().isEmpty());
    }
}

// A large batch makes its chunks on several threads: still in order.
TEST(TextRope, ALargeBatchOfPiecesKeepsItsOrder)
{
    // The running number makes the stretches differ, so chunks put together in the wrong order
    // would change the text.
    QString text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += QString::number(i) + (i % 3 ? QStringLiteral(" 今天 ") : QStringLiteral(" 😀\n"));
    std::vector<QStringView> pieces;
    // The text has at least 3,000,000 units, which makes 12 or more pieces, all handed over in a
    // single append().
    for (qsizetype from = 0; from < text.size(); from += 262'000)
        pieces.push_back(QStringView(text).sliced(from, std::min<qsizetype>(262'000, text.size() - from)));
    TextRope::Builder builder;
    builder.append(pieces);
    const TextRope built = builder.finish();
    EXPECT_EQ(built.toString(), text);
    EXPECT_EQ(chunkStarts(built), chunkStarts(TextRope(text)));
}

// A snapshot held by a reader shares the text with the storage: an edit copies
// the chunk it touches, never the rest.
TEST(TextRope, AnEditWithASnapshotHeldCopiesOnlyTheChunkItTouches)
{
    TextStorage storage(QStringLiteral("shared text\n").repeated(100'000));
    const TextSnapshot held = storage.snapshot();
    storage.replace(TextRange{600'000, 0}, QStringLiteral("typed"));
    // Both snapshots stay alive to the end, so the addresses compared below belong to live text
    // and cannot have been reused.
    const TextSnapshot current = storage.snapshot();
    const TextRope& now = current.rope();
    // Five units went in at 600,000, so offset 1,100,000 now was 1,099,995 in the held rope. The
    // comparison relies on both falling in the same chunk.
    for (const qsizetype offset : {qsizetype(0), qsizetype(300'000), qsizetype(1'100'000)})
        EXPECT_EQ(now.chunkAt(offset).text.data(), held.rope().chunkAt(offset).text.data()) << offset;
    EXPECT_NE(now.chunkAt(600'000).text.data(), held.rope().chunkAt(600'000).text.data());
}
