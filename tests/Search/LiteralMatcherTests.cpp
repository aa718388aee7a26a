/*
 * Tests literal text search, mostly through SearchEngine::find and once on LiteralMatcher itself,
 * where the bounds matter. A table covers canonical equivalence and case folding, random ASCII
 * text is compared with a plain QString search, and padded text shifts non-ASCII matches through
 * the offsets of a block. Ranges count UTF-16 units of the searched text.
 */
#include "SearchTestSupport.h"

#include <Korvex/Search/LiteralMatcher.h>
#include <Korvex/Search/SearchEngine.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

using Platform::TextRange;

namespace {

std::vector<TextRange> allMatches(const QString& text, const QString& query, bool caseSensitive)
{
    // Only the case flag varies; the other switches stay off, and noLimit keeps the list from
    // being cut.
    const FindOptions options{caseSensitive, false, false, false, std::nullopt};
    return SearchEngine::find(text, query, options, SearchEngine::noLimit).ranges;
}

TEST(LiteralMatcherTests, MatchesCanonicalEquivalentsAndFoldedCase)
{
    // A range has the length of the text it covers, not of the query. In "Straße STRASSE" the
    // query "strasse" has seven units, but finds six at 0 and seven at 7. A character outside the
    // BMP counts as two units.
    const struct {
        const char* name;
        QString text;
        QString query;
        bool caseSensitive;
        std::vector<TextRange> expected;
    } cases[] = {
        {"precomposed query, decomposed text", "cafe\u0301 x", "café", true, ranges({{0, 5}})},
        {"decomposed query, precomposed text", "café x", "cafe\u0301", true, ranges({{0, 4}})},
        {"marks in another order", "q\u0323\u0307", "q\u0307\u0323", true, ranges({{0, 3}})},
        {"no match inside a combining sequence", "cafe\u0301", "cafe", true, {}},
        {"no match of the base alone", "é", "e", false, {}},
        {"case differs when sensitive", "Café", "café", true, {}},
        {"caseless", "CAFÉ café", "café", false, ranges({{0, 4}, {5, 4}})},
        {"full folding: sharp s", "Straße STRASSE", "strasse", false, ranges({{0, 6}, {7, 7}})},
        {"full folding: longer query than match", "ß", "ss", false, ranges({{0, 1}})},
        {"partial fold is no match", "ß", "s", false, {}},
        {"ligature folds to two letters", "\uFB01nd", "find", false, ranges({{0, 3}})},
        {"Kelvin sign is a K", "5\u212A", "5K", true, ranges({{0, 2}})},
        {"Kelvin sign caseless", "5\u212A", "5k", false, ranges({{0, 2}})},
        {"Greek question mark is a semicolon", "a\u037Eb", "a;b", true, ranges({{0, 3}})},
        {"Hangul syllable matches its jamo", "\u1100\u1161", "\uAC00", true, ranges({{0, 2}})},
        {"outside the BMP", QString::fromUcs4(U"x\U00010400y\U00010428"), QString::fromUcs4(U"\U00010428"), false,
         ranges({{1, 2}, {4, 2}})},
        {"CJK", "中文中文", "文中", true, ranges({{1, 2}})},
        {"lone surrogates stand for themselves", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         QString(QChar(0xD800)) + QStringLiteral("b"),
         true, ranges({{1, 2}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allMatches(c.text, c.query, c.caseSensitive), c.expected);
    }
}

TEST(LiteralMatcherTests, BoundsActAsSegmentEnds)
{
    const LiteralMatcher matcher(u"e", true);
    const QString text = QStringLiteral("e\u0301");
    // With both units in bounds the "e" belongs to a longer combining sequence and is no match.
    // Bounds of {0, 1} cut the accent off, so the same "e" stands alone and matches.
    EXPECT_FALSE(matcher.next(text, 0, TextRange{0, 2}).has_value());
    EXPECT_EQ(matcher.next(text, 0, TextRange{0, 1}), (TextRange{0, 1}));
}

// A slow reference for ASCII text: every non-overlapping occurrence, caseless
// folding being plain ASCII lower-casing there.
std::vector<TextRange> referenceMatches(const QString& text, const QString& query, bool caseSensitive)
{
    std::vector<TextRange> out;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Going on behind the match keeps occurrences apart: "aa" in "aaa" is found at 0 only. The
    // query must not be empty, or the position would never advance.
    for (qsizetype at = text.indexOf(query, 0, cs); at >= 0; at = text.indexOf(query, at + query.size(), cs))
        out.push_back(TextRange{at, query.size()});
    return out;
}

TEST(LiteralMatcherTests, BlockScanAgreesWithAPlainSearch)
{
    // The fixed seed gives the same texts and queries in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    const QString alphabet = QStringLiteral("abAB \n");
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = int(random.bounded(1, 90));
        for (int i = 0; i < length; ++i)
            text += alphabet[int(random.bounded(qsizetype(alphabet.size())))];
        QString query;
        const int queryLength = int(random.bounded(1, 4));
        // The bound of 4 is exclusive and picks from "abAB" only, so queries hold no blank or line
        // break while texts may.
        for (int i = 0; i < queryLength; ++i)
            query += alphabet[int(random.bounded(4))];
        for (const bool caseSensitive : {true, false}) {
            SCOPED_TRACE(text.toStdString() + " / " + query.toStdString());
            EXPECT_EQ(allMatches(text, query, caseSensitive), referenceMatches(text, query, caseSensitive));
        }
    }
}

TEST(LiteralMatcherTests, NonAsciiInsideLongAsciiRunsIsSeen)
{
    // Matches at every offset modulo the eight-unit block, after non-ASCII units.
    for (int pad = 0; pad < 17; ++pad) {
        // The "é" sits at pad, the word starting with the Kelvin sign at pad + 2 and the plain one
        // at pad + 9. The x and y runs contain no letter of either query.
        const QString text = QString(pad, u'x') + QStringLiteral("é \u212Aelvin KELVIN") + QString(9, u'y');
        SCOPED_TRACE(pad);
        EXPECT_EQ(allMatches(text, u"kelvin"_qs, false), ranges({{pad + 2, 6}, {pad + 9, 6}}));
        EXPECT_EQ(allMatches(text, u"É"_qs, false), ranges({{pad, 1}}));
    }
}

} // namespace
