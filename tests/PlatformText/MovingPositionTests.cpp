/*
 * Checks how positions and ranges tied to a text storage follow its edits, and when the storage
 * reports those edits. Parameterised cases pin where a position lands, and a range test does the
 * same for its two edges. The lifetime test moves and destroys positions while the storage counts
 * them, then destroys the storage first. The transaction tests group edits and compare the single
 * reported change with the old and new text.
 */
#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Platform::MovingPosition;
using Platform::MovingRange;
using Platform::TextChange;
using Platform::TextRange;
using Platform::TextStorage;

namespace {

// One edit of the ten-unit text 0123456789 and the offsets it should leave. The edit is a location
// and a length, so length 0 inserts and an empty replacement deletes.
struct PositionCase {
    const char* name;
    TextRange edit;
    const char* replacement;
    qsizetype staysBefore; // where a StaysBefore position at 5 ends up
    qsizetype movesAfter;  // where a MovesAfter position at 5 ends up
};

class PositionsThroughEdits : public testing::TestWithParam<PositionCase> {};

} // namespace

// Both positions start at 5 in the same storage, so a single edit shows whether the two kinds part
// ways; in the table only the pure insertion at 5 separates them.
TEST_P(PositionsThroughEdits, LandWhereTheStickinessSays)
{
    const PositionCase& c = GetParam();
    TextStorage storage(QStringLiteral("0123456789"));
    MovingPosition before(storage, 5, MovingPosition::Insertion::StaysBefore);
    MovingPosition after(storage, 5, MovingPosition::Insertion::MovesAfter);
    ASSERT_TRUE(storage.replace(c.edit, QString::fromUtf8(c.replacement)).has_value());
    EXPECT_EQ(before.offset(), c.staysBefore);
    EXPECT_EQ(after.offset(), c.movesAfter);
}

// An edit around the position collapses it to the edit's start: replacing 3 to 7 gives 3, even
// with four new units. One ending at 5 puts it after the new text, 3 + 3 = 6. One that removes
// text starting at 5 leaves it there, even for MovesAfter. The case names become test name
// suffixes, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edits, PositionsThroughEdits,
    testing::Values(PositionCase{"insert_before", {2, 0}, "ab", 7, 7},
                    PositionCase{"insert_at", {5, 0}, "ab", 5, 7},
                    PositionCase{"insert_after", {6, 0}, "ab", 5, 5},
                    PositionCase{"delete_before", {1, 2}, "", 3, 3},
                    PositionCase{"delete_ending_at", {3, 2}, "", 3, 3},
                    PositionCase{"delete_starting_at", {5, 2}, "", 5, 5},
                    PositionCase{"delete_around", {3, 4}, "", 3, 3},
                    PositionCase{"delete_after", {7, 2}, "", 5, 5},
                    PositionCase{"replace_around", {3, 4}, "xyzw", 3, 3},
                    PositionCase{"replace_ending_at", {3, 2}, "xyz", 6, 6},
                    PositionCase{"replace_starting_at", {5, 2}, "xyz", 5, 5},
                    PositionCase{"replace_before", {0, 2}, "x", 4, 4}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(MovingRange, EdgesDecideWhetherInsertionsAtThemJoin)
{
    TextStorage storage(QStringLiteral("aa[bb]cc"));
    MovingRange exclusive(storage, TextRange{3, 2}, MovingRange::Edges::Exclusive);
    MovingRange expanding(storage, TextRange{3, 2}, MovingRange::Edges::Expand);
    // The end edge is edited first, so that offset 3 still names the start edge for the second
    // insertion. The expanding range takes in both marks and grows from 3..5 to 3..7; the
    // exclusive one is only pushed right, to 4..6.
    storage.replace(TextRange{5, 0}, QStringLiteral("<"));
    storage.replace(TextRange{3, 0}, QStringLiteral(">"));
    EXPECT_EQ(exclusive.range(), (TextRange{4, 2}));
    EXPECT_EQ(expanding.range(), (TextRange{3, 4}));
    // Removing all of it leaves it empty where the text was.
    storage.replace(TextRange{2, 6}, QString());
    EXPECT_EQ(exclusive.range(), (TextRange{2, 0}));
    EXPECT_EQ(expanding.range(), (TextRange{2, 0}));
}

TEST(MovingPosition, RegistrationFollowsMovesAndLifetimes)
{
    auto storage = std::make_unique<TextStorage>(QStringLiteral("abcdef"));
    std::vector<MovingPosition> positions;
    // Growing the vector may move positions already in it, so registration has to survive that as
    // well as the erase.
    for (qsizetype offset : {1, 3, 5})
        positions.emplace_back(*storage, offset);
    positions.erase(positions.begin()); // moves the others down in the vector
    EXPECT_EQ(storage->movingPositionCountForTesting(), 2);
    storage->replace(TextRange{0, 0}, QStringLiteral("xx"));
    EXPECT_EQ(positions[0].offset(), 5);
    EXPECT_EQ(positions[1].offset(), 7);
    {
        MovingPosition temporary(*storage, 2);
        EXPECT_EQ(storage->movingPositionCountForTesting(), 3);
    }
    EXPECT_EQ(storage->movingPositionCountForTesting(), 2);
    // A storage that goes first leaves its positions detached, not dangling.
    storage.reset();
    EXPECT_EQ(positions[0].storage(), nullptr);
    EXPECT_EQ(positions[1].offset(), 7);
}

TEST(TextStorageTransaction, AnnouncesOnceWithAChangeThatCoversEveryEdit)
{
    const QString before = QStringLiteral("one\ntwo\nthree\nfour\nfive\n");
    TextStorage storage(before);
    std::vector<TextChange> announced;
    int observed = 0;
    QObject::connect(&storage, &TextStorage::textChanged, [&](const TextChange& change) { announced.push_back(change); });
    storage.addLayoutObserver([&](const TextChange&) { ++observed; });
    MovingPosition caret(storage, 19);
    {
        TextStorage::Transaction transaction(storage);
        // Bottom first, as N carets edit.
        storage.replace(TextRange{19, 4}, QStringLiteral("5\n5"));
        // The caret stays at 19 through the edit that starts there, goes to 20 with this
        // insertion, and to 16 once the next edit removes four units.
        storage.replace(TextRange{8, 0}, QStringLiteral("3"));
        storage.replace(TextRange{4, 4}, QString());
        EXPECT_TRUE(announced.empty());
        EXPECT_EQ(caret.offset(), 16); // positions move with each edit
    }
    ASSERT_EQ(announced.size(), 1u);
    // Layout observers are told once per edit, not once per transaction.
    EXPECT_EQ(observed, 3);
    const TextChange& change = announced.front();
    // Applying the one change to the old text gives the new text.
    QString replayed = before;
    replayed.replace(change.location, change.removedLength, storage.substring(change.insertedRange()));
    EXPECT_EQ(replayed, storage.text());
    EXPECT_EQ(change.location, 4);
    EXPECT_EQ(change.firstLine, 1);
    // Counting the breaks in the texts themselves keeps this check valid however widely the change
    // covers the edits.
    EXPECT_EQ(change.removedLineBreaks, before.mid(change.location, change.removedLength).count(u'\n'));
    EXPECT_EQ(change.insertedLineBreaks, storage.substring(change.insertedRange()).count(u'\n'));
}

TEST(TextStorageTransaction, NestedTransactionsAnnounceAtTheOutermostEndAndEmptyOnesNotAtAll)
{
    TextStorage storage(QStringLiteral("abc"));
    int announcements = 0;
    QObject::connect(&storage, &TextStorage::textChanged, [&] { ++announcements; });
    storage.beginEditing();
    storage.endEditing();
    EXPECT_EQ(announcements, 0);
    // The inner endEditing must stay silent; the one that matches the first beginEditing reports
    // the edit.
    storage.beginEditing();
    storage.beginEditing();
    storage.replace(TextRange{0, 1}, QStringLiteral("x"));
    storage.endEditing();
    EXPECT_EQ(announcements, 0);
    storage.endEditing();
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(storage.text(), QStringLiteral("xbc"));
}
