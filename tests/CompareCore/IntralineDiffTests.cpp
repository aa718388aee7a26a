/*
 * Checks which parts of two differing lines get marked as changed. Lines are cut into tokens,
 * tokens without a partner on the other side become spans, and the expected results give each
 * span's side, start and length. The second test covers the limits on line length and token count,
 * beyond which no spans are made.
 */
#include <CompareCore/IntralineDiff.h>

#include <gtest/gtest.h>

namespace {

// Leaves out the row index, which `spansOf` checks by itself, and adds the printing that makes a
// failed comparison readable.
struct Span {
    DiffSide side;
    qsizetype location;
    qsizetype length;
    friend bool operator==(const Span&, const Span&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Span& s)
    {
        return out << (s.side == DiffSide::left ? "L(" : "R(") << s.location << "," << s.length << ")";
    }
};

std::vector<Span> spansOf(const QString& left, const QString& right, qint64 maxLength = 4000)
{
    std::vector<Span> result;
    // Row 7 is arbitrary; it shows that the index passed in comes back on each span.
    for (const IntralineSpan& span : IntralineDiff::spans(left, right, 7, maxLength)) {
        EXPECT_EQ(span.rowIndex, 7);
        result.push_back(Span{span.side, span.location, span.length});
    }
    return result;
}

constexpr DiffSide L = DiffSide::left;
constexpr DiffSide R = DiffSide::right;

} // namespace

TEST(IntralineDiff, UnmatchedTokensBecomeMergedSpans)
{
    // Positions count UTF-16 units. In the emoji case the second emoji starts at 1 + 2 = 3 and is
    // 2 long, and the ZWJ sequence measures 2 + 1 + 2 = 5. Changed words with one space between
    // them merge, so "old words" is a single span of 9, whereas " = " keeps the changes at 4 and 8
    // apart. Left spans come first, and the comparison depends on that order.
    const struct {
        const char* name;
        QString left;
        QString right;
        std::vector<Span> spans;
    } cases[] = {
        {"two separate tokens", QStringLiteral("let x = 1"), QStringLiteral("let y = 2"),
         {{L, 4, 1}, {L, 8, 1}, {R, 4, 1}, {R, 8, 1}}},
        {"two words around one space merge", QStringLiteral("keep old words end"), QStringLiteral("keep new terms end"),
         {{L, 5, 9}, {R, 5, 9}}},
        {"identical lines", QStringLiteral("same"), QStringLiteral("same"), {}},
        {"canonically equal lines", QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301"), {}},
        {"empty left", QString(), QStringLiteral("new line, here"), {{R, 0, 14}}},
        {"both empty", QString(), QString(), {}},
        {"a word with underscore and digit is one token", QStringLiteral("a_b1 c"), QStringLiteral("a_b2 c"),
         {{L, 0, 4}, {R, 0, 4}}},
        {"a full stop splits words", QStringLiteral("obj.name"), QStringLiteral("obj.size"), {{L, 4, 4}, {R, 4, 4}}},
        {"spaces and tabs are one token", QStringLiteral("a \t b"), QStringLiteral("a b"), {{L, 1, 3}, {R, 1, 1}}},
        {"a letter keeps its combining accent", QStringLiteral("e\u0301t\u00E9 x"), QStringLiteral("e\u0301t\u00E9 y"),
         {{L, 5, 1}, {R, 5, 1}}},
        {"emoji are tokens of their own", QStringLiteral("a\U0001F600\U0001F600b"),
         QStringLiteral("a\U0001F600\U0001F601b"), {{L, 3, 2}, {R, 3, 2}}},
        {"a flag after another emoji is marked whole", QStringLiteral("\U0001F600\U0001F1EF\U0001F1F5"),
         QStringLiteral("\U0001F600\U0001F1F5"), {{L, 2, 4}, {R, 2, 2}}},
        {"a ZWJ sequence is one token", QStringLiteral("x \U0001F468\u200D\U0001F469"),
         QStringLiteral("x \U0001F468"), {{L, 2, 5}, {R, 2, 2}}},
        {"canonically equal tokens match", QStringLiteral("caf\u00E9 1"), QStringLiteral("cafe\u0301 2"),
         {{L, 5, 1}, {R, 6, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spansOf(c.left, c.right), c.spans) << c.name;
}

TEST(IntralineDiff, LongLinesAndLinesWithTooManyTokensGetNoSpans)
{
    const QString longest(4000, u'a');
    EXPECT_FALSE(spansOf(longest, QStringLiteral("b")).empty()) << "a line of exactly the limit is processed";
    EXPECT_TRUE(spansOf(longest + u'a', QStringLiteral("b")).empty());
    EXPECT_TRUE(spansOf(QStringLiteral("b"), longest + u'a').empty());
    // The limit comes from the caller: three characters are already too many when it is 2.
    EXPECT_TRUE(spansOf(QStringLiteral("abc"), QStringLiteral("abd"), 2).empty());

    // "a," repeated: two tokens per repetition, plus one.
    const QString tokens2000 = QStringLiteral("a,").repeated(1000);
    // This has 2,001 characters, well under the 4,000 allowed, so it is the token count that rules
    // it out. With 2,000 tokens a line is still processed.
    const QString tokens2001 = tokens2000 + u'b';
    EXPECT_FALSE(spansOf(tokens2000, QStringLiteral("x")).empty());
    EXPECT_TRUE(spansOf(tokens2001, QStringLiteral("x")).empty());
    EXPECT_TRUE(spansOf(QStringLiteral("x"), tokens2001).empty());
}
