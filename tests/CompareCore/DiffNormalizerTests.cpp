/*
 * Pins down how text is split into lines, joined again and reduced to the keys by which lines are
 * compared. The decoded QString path is checked against written-out results. It then serves as the
 * reference for the Latin-1 path, which works on raw bytes and has to give the same lines and
 * keys. Fixed cases cover known edge cases, and seeded random input covers line lengths and byte
 * positions that a hand-made list would miss.
 */
#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/Latin1Lines.h>

#include <gtest/gtest.h>

#include <random>

namespace {

DiffOptions optionsWith(WhitespaceMode whitespace, bool ignoreCase)
{
    DiffOptions options;
    options.whitespace = whitespace;
    options.ignoreCase = ignoreCase;
    return options;
}

} // namespace

TEST(DiffNormalizer, SplitLinesFoldsLineEndingsAndDropsOnlyTheFinalPiece)
{
    // A final break ends the last line instead of starting another, so one empty piece is dropped,
    // and only one: "a\n\n" gives "a" and an empty line. In "a\r\n\rb\r" the pair counts once and
    // the lone "\r" once more, which leaves an empty line between "a" and "b". U+2028 does not
    // break a line.
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\n\rb\r"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\u2028b"), {QStringLiteral("a\u2028b")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiffNormalizer::splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(DiffNormalizer, JoinLinesAddsTheTrailingEndingOnlyWhenAsked)
{
    const QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(DiffNormalizer::joinLines(lines, QStringLiteral("\r\n"), true), u"a\r\nb\r\n");
    EXPECT_EQ(DiffNormalizer::joinLines(lines, QStringLiteral("\n"), false), u"a\nb");
    // An empty list joins to empty text even when a trailing ending is asked for, while one empty
    // line joins to "\n". This keeps an empty file and a file of one line break apart on a round
    // trip.
    EXPECT_EQ(DiffNormalizer::joinLines({}, QStringLiteral("\n"), true), u"");
    EXPECT_EQ(DiffNormalizer::joinLines({QString()}, QStringLiteral("\n"), true), u"\n");
}

TEST(DiffNormalizer, ComparisonKeyFollowsTheWhitespaceAndCaseRules)
{
    // Traced through the modes: `amount` trims the ends and shrinks each inner run to one space,
    // `all` removes every space, `leadingTrailing` keeps the three inner spaces, and `none` keeps
    // the whole line.
    const QString spaced = QStringLiteral("  Foo   Bar  ");
    // Vertical tab, form feed, next line and the line and paragraph separators
    // are White_Space but not in the trimming set; the no-break space is in both.
    const QString unusual = QStringLiteral("\u2028\u00A0x\u000B\u000C\u0085y\u2029\u00A0");
    // Trimming leaves carriage returns and line feeds alone, as "\t x\r\n" shows. Lowercasing can
    // lengthen a key: U+0130 becomes "i" followed by a combining dot, so a key must not be assumed
    // to fit in the length of its line.
    const struct {
        QString line;
        WhitespaceMode whitespace;
        bool ignoreCase;
        QString key;
    } cases[] = {
        {spaced, WhitespaceMode::amount, true, QStringLiteral("foo bar")},
        {spaced, WhitespaceMode::all, false, QStringLiteral("FooBar")},
        {spaced, WhitespaceMode::leadingTrailing, false, QStringLiteral("Foo   Bar")},
        {spaced, WhitespaceMode::none, false, spaced},
        {spaced, WhitespaceMode::none, true, QStringLiteral("  foo   bar  ")},
        {spaced, WhitespaceMode::leadingTrailing, true, QStringLiteral("foo   bar")},
        {spaced, WhitespaceMode::all, true, QStringLiteral("foobar")},
        {QStringLiteral("\t x\r\n"), WhitespaceMode::leadingTrailing, false, QStringLiteral("x\r\n")},
        {QStringLiteral("a\u00A0b c"), WhitespaceMode::amount, true, QStringLiteral("a b c")},
        {QStringLiteral("\ta \t b\t"), WhitespaceMode::amount, false, QStringLiteral("a b")},
        {QStringLiteral(" \t "), WhitespaceMode::amount, false, QString()},
        {unusual, WhitespaceMode::all, false, QStringLiteral("xy")},
        {unusual, WhitespaceMode::amount, false, QStringLiteral("x y")},
        {unusual, WhitespaceMode::leadingTrailing, false, QStringLiteral("\u2028\u00A0x\u000B\u000C\u0085y\u2029")},
        {QStringLiteral("\u3000\u00A0x\u2003"), WhitespaceMode::leadingTrailing, false, QStringLiteral("x")},
        // A space carrying a combining mark is one whitespace character.
        {QStringLiteral("a \u0301b"), WhitespaceMode::all, false, QStringLiteral("ab")},
        {QStringLiteral("\u00C4RGER \u0130"), WhitespaceMode::none, true, QStringLiteral("\u00E4rger i\u0307")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiffNormalizer::comparisonKey(c.line, optionsWith(c.whitespace, c.ignoreCase)), c.key)
            << c.line.toStdString() << " / " << rawValue(c.whitespace).toStdString();
    }
}

TEST(DiffNormalizer, CanonicallyEquivalentLinesGetOneKey)
{
    // Both strings read the same, but the first holds each accented letter as one character and
    // the second as a letter plus a combining accent.
    const QString composed = QStringLiteral("caf\u00E9 ol\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301 ole\u0301");
    for (WhitespaceMode mode : allWhitespaceModes) {
        for (bool ignoreCase : {false, true}) {
            const DiffOptions options = optionsWith(mode, ignoreCase);
            EXPECT_EQ(DiffNormalizer::comparisonKey(composed, options),
                      DiffNormalizer::comparisonKey(decomposed, options))
                << rawValue(mode).toStdString() << ignoreCase;
        }
    }
    // Equivalence must not go as far as dropping accents. `composed.left(4)` is the whole accented
    // word, because its last letter is a single UTF-16 unit, and it has to differ from plain
    // "cafe".
    EXPECT_NE(DiffNormalizer::comparisonKey(QStringLiteral("cafe"), optionsWith(WhitespaceMode::none, false)),
              DiffNormalizer::comparisonKey(composed.left(4), optionsWith(WhitespaceMode::none, false)));
}

// Latin-1 bytes are split and keyed in place; any difference from the text
// they decode to would change rows.
TEST(DiffNormalizer, Latin1BytesSplitAndKeyAsTheirDecodedText)
{
    // "\r\r\n" holds a lone carriage return followed by a pair, so it has two breaks, not three.
    // The literal is cut before the "b" because a hex escape takes in every hex digit that follows
    // it.
    const QByteArray texts[] = {
        "", "\n", "a", "a\n", "a\r\nb", "\r\r\n", "a\rb\r", "\n\n", "x\r\n\r\n", "\r", "a\n\rb\r\n\n",
        "caf\xe9\r\n\xa0x\x85y\n\tT\xc0" "b \n",
    };
    for (const QByteArray& text : texts) {
        // The view does not own its bytes, so `text` has to outlive `lines`.
        const Latin1Lines lines{QLatin1StringView(text)};
        QStringList split;
        for (std::size_t i = 0; i < lines.size(); ++i)
            split.append(QString(lines[i]));
        // Bytes are printed in hex, since control characters would be unreadable in a failure
        // message.
        EXPECT_EQ(split, DiffNormalizer::splitLines(QString::fromLatin1(text))) << text.toHex().constData();
    }
    const QByteArray lines[] = {
        "  Foo   Bar  ", "\t x\r", "a\xa0" "b c", "\xa0\x85x\x0b\x0c y\xa0", " \t ", "\xc0RGER \xe9t\xe9", "",
        "plain",
    };
    for (const WhitespaceMode mode : allWhitespaceModes) {
        for (const bool ignoreCase : {false, true}) {
            // One builder makes the keys of all the lines in turn, so anything left over from an
            // earlier line, for instance before the empty one, would show up as a wrong key.
            DiffNormalizer::KeyBuilder builder(optionsWith(mode, ignoreCase));
            for (const QByteArray& line : lines) {
                EXPECT_EQ(builder.key(QLatin1StringView(line)).toString(),
                          DiffNormalizer::comparisonKey(QString::fromLatin1(line), optionsWith(mode, ignoreCase)))
                    << line.toHex().constData() << " / " << rawValue(mode).toStdString() << " / " << ignoreCase;
            }
        }
    }
}

// ASCII keys are made a word at a time; the whitespace bytes and their
// neighbours at every place of a word, in lines short and long (beyond the
// builder's own room), keep the keys of the text the bytes decode to.
TEST(DiffNormalizer, AsciiKeysOfLinesOfEveryLengthMatchTheirDecodedText)
{
    // Holds the space and the bytes 0x09 to 0x0D, along with 0x08, 0x0E, 0x1F and "!", which lie
    // just outside those ranges and must not be taken for whitespace. Letters of both cases
    // exercise the lowercasing.
    const char alphabet[] = {' ', '\t', '\n', '\v', '\f', '\r', '\x08', '\x0e', '\x1f', '!', 'a', 'Z', '~', '\x7f'};
    // A fixed seed repeats the same lines on each run with a given standard library. The generator
    // is shared by all the modes, so each mode gets different lines.
    std::mt19937 random(56);
    // Both bounds are inclusive, hence the minus one. The array is made from single characters and
    // has no terminating null that could be picked.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    // One draw in three forces a space. Together with the spaces picked from the alphabet that
    // makes about 38% of the bytes, so runs of spaces, which `amount` has to shrink, come up
    // often.
    std::uniform_int_distribution<int> spaceOdds(0, 2);
    for (const WhitespaceMode mode : allWhitespaceModes) {
        for (const bool ignoreCase : {false, true}) {
            DiffNormalizer::KeyBuilder builder(optionsWith(mode, ignoreCase));
            for (int length = 0; length <= 200; ++length) {
                QByteArray line;
                for (int i = 0; i < length; ++i)
                    line.append(spaceOdds(random) == 0 ? ' ' : alphabet[pick(random)]);
                // Stops at the first mismatch, as one fault would otherwise be reported for
                // hundreds of lines.
                ASSERT_EQ(builder.key(QLatin1StringView(line)).toString(),
                          DiffNormalizer::comparisonKey(QString::fromLatin1(line), optionsWith(mode, ignoreCase)))
                    << line.toHex().constData() << " / " << rawValue(mode).toStdString() << " / " << ignoreCase;
            }
        }
    }
}

// Line feeds are found a word at a time: texts of every length up to a few
// words, with line feeds at every place of a word, next to each other, first
// and last, and bytes that differ from a line feed in one bit, split as the
// text they decode to.
TEST(DiffNormalizer, Latin1TextsOfEveryLengthSplitAsTheirDecodedText)
{
    // The line feed is listed twice, so a quarter of the bytes are breaks and neighbouring breaks
    // are common. The bytes 0x0B, 0x8A, 0x0E and 0x02 are 0x0A with one bit flipped: the lowest,
    // the highest, and those worth 4 and 8.
    const char alphabet[] = {'\n', '\n', 'a', ' ', '\x0b', '\x8a', '\x0e', '\x02'};
    std::mt19937 random(5600);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    for (int length = 0; length <= 80; ++length) {
        // A single text puts its line feeds in only a few places of a word, so each length is
        // tried with eight.
        for (int sample = 0; sample < 8; ++sample) {
            QByteArray text;
            for (int i = 0; i < length; ++i)
                text.append(alphabet[pick(random)]);
            const Latin1Lines lines{QLatin1StringView(text)};
            QStringList split;
            for (std::size_t i = 0; i < lines.size(); ++i)
                split.append(QString(lines[i]));
            ASSERT_EQ(split, DiffNormalizer::splitLines(QString::fromLatin1(text))) << text.toHex().constData();
        }
    }
}
