/*
 * Checks where composedSequenceEnds puts the boundaries between characters as a reader sees them.
 * Every text is joined from a list of whole characters, and the running length after each one
 * gives the end offset the function must return for it.
 */
#include <CompareCore/UnicodeText.h>

#include <gtest/gtest.h>

// Each case lists its characters; the ends must fall exactly between them.
TEST(UnicodeText, ComposedSequencesKeepWholeGraphemes)
{
    const struct {
        const char* name;
        std::vector<QString> characters;
    } cases[] = {
        {"plain ASCII", {u"a"_qs, u"b"_qs, u" "_qs}},
        {"CR LF is one character", {u"x"_qs, u"\r\n"_qs, u"y"_qs}},
        {"a flag after another emoji", {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F1EF\U0001F1F5")}},
        {"two flags in a row", {QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F1F9\U0001F1FC")}},
        {"an odd regional indicator stands alone after a flag",
         {QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F1F5"), u"a"_qs}},
        {"a ZWJ family", {u"a"_qs, QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), u"b"_qs}},
        {"a skin tone stays on its hand", {QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("\U0001F44D")}},
        {"combining marks stay on their letter", {u"e\u0301\u0323"_qs, u"x"_qs, u"\u0915\u094D"_qs}},
        {"a keycap", {QStringLiteral("1\uFE0F\u20E3"), u"2"_qs}},
        {"Hangul jamo make one syllable", {u"\u1100\u1161\u11A8"_qs, u"a"_qs}},
        {"a lone surrogate is a character of its own", {QString(QChar(0xD800)), u"a"_qs}},
    };
    for (const auto& c : cases) {
        QString text;
        // Offsets count UTF-16 units, as QString::size() does. Each flag takes four units, so two
        // flags in a row must end at 4 and 8, and the last end is the text's length.
        std::vector<qsizetype> expected;
        for (const QString& character : c.characters) {
            text += character;
            expected.push_back(text.size());
        }
        EXPECT_EQ(UnicodeText::composedSequenceEnds(text), expected) << c.name;
    }
    // No characters means no ends, rather than a single end at 0.
    EXPECT_TRUE(UnicodeText::composedSequenceEnds(QString()).empty());
}
