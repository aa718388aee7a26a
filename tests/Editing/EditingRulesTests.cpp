// The pure editing rules the editor text view applies, case by case.

#include "CaretMarks.h"

#include <Korvex/Editing/AutoIndent.h>
#include <Korvex/Editing/BlockIndent.h>
#include <Korvex/Editing/BracketPair.h>
#include <Korvex/Editing/CaretPlacement.h>
#include <Korvex/Editing/ColumnSelection.h>
#include <Korvex/Editing/MarkdownListContinuation.h>
#include <Korvex/Editing/WhitespaceRuns.h>

#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

using Platform::TextRange;

TEST(AutoIndentRules, NewlineKeepsIndentAddsUnitAfterOpenerAndSplitsBeforeCloser)
{
    struct Case {
        const char* text;
        bool softTabs;
        const char* inserted;
        qsizetype caretOffset;
    };
    const Case cases[] = {
        {"if true {|", true, "\n    ", 5},
        {"  {|}", true, "\n      \n  ", 7},
        {"  {|}", false, "\n  \t\n  ", 4},
        {"call(x|)", true, "\n\n", 1},          // closer without an opener: empty middle line
        {"\t  foo|", true, "\n\t  ", 4},
        {"  |  code", true, "\n  ", 3},        // caret inside the blanks: only those before it
        {"x = [  |", true, "\n    ", 5},        // blanks after the opener are trimmed away
        {"plain|", true, "\n", 1},
        {"|", true, "\n", 1},
    };
    for (const Case& c : cases) {
        const auto [text, caret] = withCaret(c.text);
        const AutoIndent::Insertion insertion = AutoIndent::newlineInsertion(text, caret, 4, c.softTabs);
        EXPECT_EQ(insertion.text, QString::fromUtf8(c.inserted)) << c.text;
        EXPECT_EQ(insertion.caretOffset, c.caretOffset) << c.text;
    }
}

TEST(MarkdownListRules, ContinuesItemsAndEndsEmptyOnes)
{
    struct Case {
        const char* text;
        MarkdownListContinuation::Action action;
        const char* insertion;
    };
    using A = MarkdownListContinuation::Action;
    const Case cases[] = {
        {"- item|", A::Continue, "\n- "},
        {"* item|", A::Continue, "\n* "},
        {"+ it|em", A::Continue, "\n+ "},
        {"- [x] done|", A::Continue, "\n- [ ] "},
        {"- [ ] open|", A::Continue, "\n- [ ] "},
        {"  12. twelve|", A::Continue, "\n  12. "},
        {"first\n\t- nested|\nlast", A::Continue, "\n\t- "},
        {"plain text|", A::NotHandled, ""},
        {"-no space|", A::NotHandled, ""},
        {"12) item|", A::NotHandled, ""},
        {"- |", A::EndList, ""},
        {"  3. |", A::EndList, ""},
        {"- [ ] |", A::EndList, ""},
    };
    for (const Case& c : cases) {
        const auto [text, caret] = withCaret(c.text);
        const MarkdownListContinuation::Result result = MarkdownListContinuation::forCaret(text, caret);
        EXPECT_EQ(result.action, c.action) << c.text;
        EXPECT_EQ(result.insertion, QString::fromUtf8(c.insertion)) << c.text;
    }
}

TEST(MarkdownListRules, EndingAListEmptiesTheLineToItsIndent)
{
    const auto [text, caret] = withCaret("- a\n  - |\nnext");
    const MarkdownListContinuation::Result result = MarkdownListContinuation::forCaret(text, caret);
    ASSERT_EQ(result.action, MarkdownListContinuation::Action::EndList);
    EXPECT_EQ(result.lineContent, (TextRange{4, 4}));
    EXPECT_EQ(result.indent, QStringLiteral("  "));
}

TEST(BlockIndentRules, IndentsEveryLineAndOutdentsOneLevel)
{
    struct Case {
        const char* block;
        bool outdent;
        bool softTabs;
        const char* result;
    };
    const Case cases[] = {
        {"a\n\nb\n", false, true, "    a\n    \n    b\n"},
        {"a\nb", false, false, "\ta\n\tb"},
        {"\ta\n      b\n  c\nd\n", true, true, "a\n  b\nc\nd\n"},
        {"\t\tx", true, false, "\tx"},
        {"  \tx", true, true, "\tx"}, // spaces first: the tab stays
        {"", false, true, "    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockIndent::shifted(QString::fromUtf8(c.block), c.outdent, 4, c.softTabs),
                  QString::fromUtf8(c.result))
            << c.block;
}

TEST(BracketPairRules, CharacterBeforeTheCaretWinsAndUnmatchedGivesNothing)
{
    using Pair = BracketPair::Pair;
    struct Case {
        const char* text;
        std::optional<Pair> pair;
    };
    const Case cases[] = {
        {"f(|a[1])", Pair{1, 6}},
        {"f(a[1]|)", Pair{3, 5}},
        {"f(a[1])|", Pair{1, 6}},
        {"|{ { } }", Pair{0, 6}},
        {"{ { } }|", Pair{0, 6}},
        {"( [ ) ]|", Pair{2, 6}},   // other kinds are ignored while scanning
        {"f(|a", std::nullopt},
        {"abc|", std::nullopt},
        {"|)", std::nullopt},       // a closer at 0 has nothing before it
    };
    for (const Case& c : cases) {
        const auto [text, caret] = withCaret(c.text);
        EXPECT_EQ(BracketPair::atCaret(Platform::TextRope(text), caret), c.pair) << c.text;
    }
}

TEST(WhitespaceRunRules, MaximalRunsRememberTabs)
{
    const QString text = QStringLiteral("a \t b") + QChar(0x00A0) + QStringLiteral("c  d\t");
    const std::vector<WhitespaceRuns::Run> runs = WhitespaceRuns::inRange(text, TextRange{0, text.size()});
    const std::vector<WhitespaceRuns::Run> expected = {
        {TextRange{1, 3}, true},
        {TextRange{5, 1}, false},
        {TextRange{7, 2}, false},
        {TextRange{10, 1}, true},
    };
    EXPECT_EQ(runs, expected);
    // A scan range cuts runs at its edges.
    const std::vector<WhitespaceRuns::Run> part = WhitespaceRuns::inRange(text, TextRange{2, 6});
    ASSERT_EQ(part.size(), 3u);
    EXPECT_EQ(part[0].range, (TextRange{2, 2}));
    EXPECT_EQ(part[2].range, (TextRange{7, 1}));
}

TEST(ColumnSelectionRules, SameColumnsOnEveryLongEnoughLine)
{
    // Content lengths 10, 10, 2, 10, 10 on lines 1 to 5.
    const Platform::TextStorage storage(QStringLiteral("0123456789\n0123456789\nab\n0123456789\n0123456789"));
    const auto starts = [&](qsizetype line) { return storage.lineStart(line - 1); };
    for (const auto& [from, to] : {std::pair{ColumnSelection::LineColumn{2, 4}, ColumnSelection::LineColumn{5, 8}},
                                   std::pair{ColumnSelection::LineColumn{5, 8}, ColumnSelection::LineColumn{2, 4}},
                                   std::pair{ColumnSelection::LineColumn{2, 8}, ColumnSelection::LineColumn{5, 4}}}) {
        const auto result = ColumnSelection::between(storage, from, to);
        ASSERT_TRUE(result);
        const std::vector<TextRange> expected = {TextRange{starts(2) + 4, 4}, TextRange{starts(4) + 4, 4},
                                                 TextRange{starts(5) + 4, 4}};
        EXPECT_EQ(result->ranges, expected);
    }
    const auto zeroWidth = ColumnSelection::between(storage, {1, 3}, {4, 3});
    ASSERT_TRUE(zeroWidth);
    EXPECT_TRUE(zeroWidth->ranges.empty());
    EXPECT_EQ(zeroWidth->caret, 3);
    const auto shortFirst = ColumnSelection::between(storage, {3, 5}, {3, 5});
    ASSERT_TRUE(shortFirst);
    EXPECT_EQ(shortFirst->caret, starts(3) + 2); // clamped to the short line
    EXPECT_FALSE(ColumnSelection::between(storage, {0, 1}, {2, 2}));
    EXPECT_FALSE(ColumnSelection::between(storage, {2, 1}, {6, 2}));
}

TEST(CaretPlacementRules, AdjacentLineKeepsColumnOrEndsShortLines)
{
    const Platform::TextStorage storage(QStringLiteral("first line\nab\nthird line\n"));
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 14 + 6, true), 13);   // onto "ab": its end
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 6, false), 13);
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 12, true), 1);       // column 1 of "ab"
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 4, true), std::nullopt);
    // The line before the final LF runs to the end: no caret on the empty last line.
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 16, false), std::nullopt);
    EXPECT_EQ(CaretPlacement::adjacentLine(storage, 999, true), 14);     // clamped reference
}
