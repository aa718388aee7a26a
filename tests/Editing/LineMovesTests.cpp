// Deleting and moving the lines under a selection.

#include "CaretMarks.h"

#include <Korvex/Editing/LineMoves.h>

#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

namespace {

// The text after the edit with its caret marked "|", or the text unchanged
// when there is no edit.
QString applied(const char* marked, const std::function<std::optional<LineMoves::Edit>(const Platform::TextStorage&, Platform::TextRange)>& edit)
{
    const auto [text, caret] = withCaret(marked);
    Platform::TextStorage storage(text);
    const std::optional<LineMoves::Edit> result = edit(storage, Platform::TextRange{caret, 0});
    if (!result)
        return QStringLiteral("unchanged");
    EXPECT_TRUE(storage.replace(result->range, result->replacement).has_value());
    QString after = storage.text();
    after.insert(result->selection.location, u'|');
    return after;
}

} // namespace

TEST(LineMoves, DeleteRemovesTheLinesAndKeepsTheLastLineWithoutItsLineFeed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb|\nc", "a\n|c"},
        {"a\nb|", "a|"},            // the last line takes the LF before it
        {"a\nb|\n", "a\n|"},       // a final LF stays
        {"on|ly", "|"},
        {"a\n|", "unchanged"},      // the empty last line
        {"|", "unchanged"},
    };
    for (const auto& [marked, expected] : cases)
        EXPECT_EQ(applied(marked, LineMoves::deleteLines), QString::fromUtf8(expected)) << marked;
}

TEST(LineMoves, MovesSwapWithTheNeighbourAndNeverMergeTwoLines)
{
    const auto up = [](const Platform::TextStorage& storage, Platform::TextRange selection) {
        return LineMoves::moveLines(storage, selection, true);
    };
    const auto down = [](const Platform::TextStorage& storage, Platform::TextRange selection) {
        return LineMoves::moveLines(storage, selection, false);
    };
    struct Case {
        const char* marked;
        bool up;
        const char* expected;
    };
    const Case cases[] = {
        // The caret travels with its line, at the same column.
        {"a\nxb|y\nc", true, "xb|y\na\nc"},
        {"a|\nb\nc", true, "unchanged"},
        // The last line without a final LF: an LF goes between, none at the end.
        {"a\nb\ncd|", true, "a\ncd|\nb"},
        {"a\nb\n|c\n", true, "a\n|c\nb\n"},
        {"xa|y\nb\nc", false, "b\nxa|y\nc"},
        {"a\nb|\nc", false, "a\nc\nb|"},
        {"a\nb\nc|", false, "unchanged"},
        {"a\nb\nc\n|", false, "unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applied(c.marked, c.up ? std::function(up) : std::function(down)), QString::fromUtf8(c.expected)) << c.marked;
}

TEST(LineMoves, ABlockOfSeveralLinesMovesAsAWhole)
{
    Platform::TextStorage storage(QStringLiteral("a\nb\nc\nd\n"));
    // "b" and "c" selected, the selection ending right after c's LF.
    const std::optional<LineMoves::Edit> edit = LineMoves::moveLines(storage, Platform::TextRange{2, 4}, true);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(storage.replace(edit->range, edit->replacement).has_value());
    EXPECT_EQ(storage.text(), QStringLiteral("b\nc\na\nd\n"));
    // The selection still covers the moved lines, so a second move takes both.
    EXPECT_EQ(edit->selection.location, 0);
    EXPECT_EQ(edit->selection.length, 4);
}

TEST(LineMoves, TwoMovesUpCarryTheSameLineTwoLinesUp)
{
    const auto [text, caret] = withCaret("a\nb\nc|\nd");
    Platform::TextStorage storage(text);
    Platform::TextRange selection{caret, 0};
    for (int move = 0; move < 2; ++move) {
        const std::optional<LineMoves::Edit> edit = LineMoves::moveLines(storage, selection, true);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(storage.replace(edit->range, edit->replacement).has_value());
        selection = edit->selection;
    }
    ASSERT_TRUE(storage.replace(selection, QStringLiteral("T")).has_value());
    EXPECT_EQ(storage.text(), QStringLiteral("cT\na\nb\nd"));
}
