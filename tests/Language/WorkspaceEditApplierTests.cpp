/*
 * Checks how line and character positions become offsets into a text, and how a list of edits is
 * applied to it in one go or refused as a whole. Characters are counted in UTF-16 units, and the
 * edits come from the small helper at the top. The cases run from single positions over edit lists
 * to finding the word around an offset. The tests share no state, so they can run in any order.
 */
#include <Korvex/Language/WorkspaceEditApplier.h>

#include <gtest/gtest.h>

using Platform::TextRange;

namespace {

// The end position is exclusive: edit(0, 1, 0, 3, "x") on "abcdef" replaces "bc". Equal start and
// end make an insertion.
LSPTextEdit edit(qint64 l1, qint64 c1, qint64 l2, qint64 c2, const char* text)
{
    return {{l1, c1}, {l2, c2}, QString::fromUtf8(text)};
}

} // namespace

TEST(WorkspaceEditApplier, Offsets)
{
    const QString twoLines = QStringLiteral("ab\ncd");
    struct Case {
        LSPPosition position;
        // Empty for a negative line or character and for a line past the last one. A character
        // that is merely too large is clamped instead.
        std::optional<qsizetype> expected;
    };
    // A character past its line's end stands for that end: it never runs on
    // into the following line.
    const Case cases[] = {{{0, 2}, 2}, {{0, 3}, 2}, {{0, 4}, 2}, {{0, 6}, 2}, {{0, -1}, std::nullopt},
                          {{1, 2}, 5}, {{1, 9}, 5}, {{2, 0}, std::nullopt}, {{-1, 0}, std::nullopt},
                          {{0, std::numeric_limits<qint64>::max()}, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(WorkspaceEditApplier::offset(c.position, twoLines), c.expected) << c.position.line << ":" << c.position.character;
    // A CR LF ends its line as one break.
    EXPECT_EQ(WorkspaceEditApplier::offset({0, 1}, u"a\r\nb"), 1);
    // Character 2 would fall between CR and LF. It stops before the CR, so an edit there cannot
    // tear the break apart.
    EXPECT_EQ(WorkspaceEditApplier::offset({0, 2}, u"a\r\nb"), 1);
    EXPECT_EQ(WorkspaceEditApplier::offset({0, 0}, u"\r\nb"), 0);
    EXPECT_EQ(WorkspaceEditApplier::offset({0, 1}, u"\r\r\nb"), 1);
    // An edit reaching past its line's end stops at that end.
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 1, 0, 99, "x")}, QStringLiteral("ab\r\ncd")), QStringLiteral("ax\r\ncd"));
    EXPECT_EQ(WorkspaceEditApplier::offset({1, 0}, u"a\n"), 2);
    EXPECT_EQ(WorkspaceEditApplier::offset({2, 0}, u"a\n"), std::nullopt);
}

TEST(WorkspaceEditApplier, AppliesAgainstTheUneditedText)
{
    const QString text = QStringLiteral("let greeter = Greeter()\nprint(greeter.hello())\n");
    const QString expected = QStringLiteral("let person = Greeter()\nprint(person.hello())\n");
    // "person" is one character shorter than "greeter", so every offset after this edit moves by
    // one. The second edit still has to land where the unedited text has it.
    const LSPTextEdit first = edit(0, 4, 0, 11, "person");
    const LSPTextEdit second = edit(1, 6, 1, 13, "person");
    EXPECT_EQ(WorkspaceEditApplier::apply({first, second}, text), expected);
    EXPECT_EQ(WorkspaceEditApplier::apply({second, first}, text), expected);
    EXPECT_EQ(WorkspaceEditApplier::apply({}, text), text);
}

TEST(WorkspaceEditApplier, RefusesWholeListsItCannotPlace)
{
    const QString text = QStringLiteral("abcdef\n");
    // Most lists here begin with an edit that could be placed alone. One bad entry refuses the
    // list, so a caller gets no half-edited text.
    const QList<QList<LSPTextEdit>> refused = {
        {edit(0, 0, 0, 1, "x"), edit(0, 4, 0, 2, "y")},                 // ends before it starts
        {edit(0, 0, 0, 1, "x"), edit(5, 0, 5, 0, "y")},                 // no such line
        {edit(0, 1, 0, 4, "x"), edit(0, 3, 0, 5, "y")},                 // overlapping replacements
        {edit(0, 1, 0, 4, "x"), edit(0, 2, 0, 2, "y")},                 // an insertion inside a replacement
        {edit(0, 1, 0, 3, "x"), edit(0, 1, 0, 2, "y")},                 // two replacements from one place
    };
    for (const auto& edits : refused)
        EXPECT_FALSE(WorkspaceEditApplier::apply(edits, text)) << edits.size();
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 1, 0, 3, "x"), edit(0, 3, 0, 4, "y")}, text), QStringLiteral("axyef\n"))
        << "touching edits are fine";
}

TEST(WorkspaceEditApplier, InsertionsAtOnePlaceKeepListOrder)
{
    const QString text = QStringLiteral("ab");
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 1, 0, 1, "1"), edit(0, 1, 0, 1, "2"), edit(0, 1, 0, 1, "3")}, text),
              QStringLiteral("a123b"));
    // Two edits may start at one place when one of them is empty, unlike the two replacements
    // refused above.
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 1, 0, 1, "<"), edit(0, 1, 0, 2, "B")}, text), QStringLiteral("a<B"))
        << "an insertion where a replacement starts goes before it";
}

TEST(WorkspaceEditApplier, NeverSplitsACharacter)
{
    const QString emoji = QStringLiteral("a\U0001F600b");             // a surrogate pair at 1..3
    const QString combining = QStringLiteral("xe\u0301y");            // e + combining acute at 1..3
    EXPECT_FALSE(WorkspaceEditApplier::apply({edit(0, 2, 0, 2, "!")}, emoji));
    // A range is refused when either of its ends cuts the pair, here the end at 2.
    EXPECT_FALSE(WorkspaceEditApplier::apply({edit(0, 0, 0, 2, "")}, emoji));
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 1, 0, 3, "")}, emoji), QStringLiteral("ab"));
    // Offset 2 lies between two whole code points, but the accent belongs to the "e" before it, so
    // this counts as a split too.
    EXPECT_FALSE(WorkspaceEditApplier::apply({edit(0, 2, 0, 2, "!")}, combining));
    EXPECT_EQ(WorkspaceEditApplier::apply({edit(0, 3, 0, 3, "!")}, combining), QStringLiteral("xe\u0301!y"));
}

TEST(WorkspaceEditApplier, WordRange)
{
    struct Case {
        QString text;
        qint64 offset;
        // Start and length, not start and end: {4, 3} is "def" in "abc def".
        TextRange expected;
    };
    // An offset just behind a word still belongs to it, so 3 finds "abc". Offsets outside the text
    // are clamped, 100 to the end and -2 to the start. With no word touching the offset the range
    // is empty and stays there, as {2, 0} between two spaces. Letters beyond ASCII, digits and "_"
    // are word characters; an emoji ends the word.
    const Case cases[] = {
        {QStringLiteral("let greeter = Greeter()\n"), 8, {4, 7}},
        {QStringLiteral("abc def"), 3, {0, 3}},
        {QStringLiteral("abc def"), 100, {4, 3}},
        {QStringLiteral("abc def"), -2, {0, 3}},
        {QStringLiteral("a  b"), 2, {2, 0}},
        {QStringLiteral("a_1B"), 2, {0, 4}},
        {QString(), 5, {0, 0}},
        {QStringLiteral("x\U0001F600y"), 0, {0, 1}},
        {QStringLiteral("caf\u00E9s"), 0, {0, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkspaceEditApplier::wordRange(c.offset, c.text), c.expected) << qPrintable(c.text) << " @" << c.offset;
}
