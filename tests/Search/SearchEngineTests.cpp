/*
 * Checks the search engine against tables of texts, queries and expected ranges, and against
 * itself. A find on a plain string is set beside the same find on a storage snapshot, and pattern
 * searches are set beside a bare walk through ICU's matches. Replace-all, result rows, the line
 * index, cancellation and error messages get tests of their own. Offsets and lengths are in UTF-16
 * units. The tests share no fixture, so one that changes global state, such as the interface
 * language, has to put it back itself.
 */
#include "SearchTestSupport.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/CompiledRegex.h>
#include <Korvex/Search/LineIndex.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Korvex/Search/SearchEngine.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>

using Platform::TextRange;

namespace {

// The flags are positional, so a row reads as case-sensitive, regex, whole word, multi-line,
// scope. A row that needs a scope has to spell out the two flags before it, even when both are
// false.
FindOptions options(bool caseSensitive, bool regex, bool wholeWord = false, bool multiLine = false,
                    std::optional<TextRange> scope = std::nullopt)
{
    return FindOptions{caseSensitive, regex, wholeWord, multiLine, scope};
}

// One row of the find table. The truncated flag comes last and defaults to false, so only rows
// whose limit cuts the result short mention it.
struct FindCase {
    const char* name;
    QString text;
    QString query;
    FindOptions options;
    qsizetype limit;
    std::vector<TextRange> expected;
    bool truncated = false;
};

TEST(SearchEngineTests, FindsWhatEachOptionAllows)
{
    // Two rows worked out: in "cat scatter cat_ cat" the candidates start at 0, 5, 12 and 17, and
    // those at 5 and 12 touch a letter or an underscore, leaving 0 and 17. Scope {0, 5} ends
    // inside the second "cat" (4 to 7), so just the first counts. Eight matches under a limit of 8
    // are not truncated, while a limit of 3 is: the flag means that more matches existed, not that
    // the limit was met.
    const FindCase cases[] = {
        {"literal caseless", "Foo foo FOO", "foo", options(false, false), 100, ranges({{0, 3}, {4, 3}, {8, 3}})},
        {"literal case-sensitive", "Foo foo FOO", "foo", options(true, false), 100, ranges({{4, 3}})},
        {"whole word drops glued matches", "cat scatter cat_ cat", "cat", options(false, false, true), 100,
         ranges({{0, 3}, {17, 3}})},
        {"whole word finds an overlapping candidate", "aaa aa", "aa", options(false, false, true), 100,
         ranges({{4, 2}})},
        {"regex dot stops at a line break", "a\nb", "a.b", options(false, true), 100, {}},
        {"regex multi-line dot crosses it", "a\nb", "a.b", options(false, true, false, true), 100, ranges({{0, 3}})},
        {"regex anchors per line only with multi-line", "x\ny", "^y", options(false, true), 100, {}},
        {"regex multi-line anchors", "x\ny", "^y", options(false, true, false, true), 100, ranges({{2, 1}})},
        {"regex whole word", "cat scatter cat", "c\\w+", options(false, true, true), 100, ranges({{0, 3}, {12, 3}})},
        {"regex zero-length matches are skipped", "ab", "x*", options(false, true), 100, {}},
        {"regex Unicode word class", "日本 語", "\\w+", options(false, true), 100, ranges({{0, 2}, {3, 1}})},
        {"regex caseless", "ÄBC äbc", "äbc", options(false, true), 100, ranges({{0, 3}, {4, 3}})},
        {"limit reached exactly", "aaaaaaaa", "a", options(false, false), 8, ranges({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}})},
        {"limit truncates", "aaaaaaaa", "a", options(false, false), 3, ranges({{0, 1}, {1, 1}, {2, 1}}), true},
        {"regex limit truncates", "aaaa", "a", options(false, true), 2, ranges({{0, 1}, {1, 1}}), true},
        {"scope", "cat cat", "cat", options(false, false, false, false, TextRange{4, 3}), 100, ranges({{4, 3}})},
        {"scope cuts a match off", "cat cat", "cat", options(false, false, false, false, TextRange{0, 5}), 100,
         ranges({{0, 3}})},
        {"scope outside the text", "cat cat", "cat", options(false, false, false, false, TextRange{20, 5}), 100, {}},
        {"empty scope", "cat cat", "cat", options(false, false, false, false, TextRange{2, 0}), 100, {}},
        {"scope bounds anchor a regex", "abcabc", "^abc$", options(true, true, false, false, TextRange{3, 3}), 100,
         ranges({{3, 3}})},
        {"scope bounds stop look-ahead", "abcx", "abc(?=x)", options(true, true, false, false, TextRange{0, 3}), 100,
         {}},
        {"empty query", "abc", "", options(false, false), 100, {}},
        {"empty text", "", "a", options(false, true), 100, {}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FindOutcome outcome = SearchEngine::find(c.text, c.query, c.options, c.limit);
        EXPECT_EQ(outcome.ranges, c.expected);
        EXPECT_EQ(outcome.truncated, c.truncated);
        EXPECT_FALSE(outcome.cancelled);
        // Finding nothing is not an error, even for an empty query, an empty text or a scope
        // beyond the end. Those rows expect empty ranges with no error and no cancellation.
        EXPECT_FALSE(outcome.error.has_value());
        // A background reader's snapshot finds the same.
        const Platform::TextStorage storage(c.text);
        const FindOutcome fromSnapshot = SearchEngine::find(storage.snapshot(), c.query, c.options, c.limit);
        EXPECT_EQ(fromSnapshot.ranges, c.expected);
        EXPECT_EQ(fromSnapshot.truncated, c.truncated);
    }
}

TEST(SearchEngineTests, SnapshotSearchAgreesAcrossItsReadingWindows)
{
    // Over two million units, so literal search reads several windows, with
    // matches (some of changing length under case folding, some with combining
    // marks) spread over every window edge.
    QString text;
    text.reserve(2200000);
    const QStringList pieces{QStringLiteral("Straße "), QStringLiteral("STRASSE "), QStringLiteral("strasse\n"),
                             QStringLiteral("e\u0301 "), QStringLiteral("\u00E9 "), QStringLiteral("xx ")};
    // One round of the six pieces is 31 units long. That divides no round window size evenly, so
    // the pieces drift against the window edges instead of meeting them at the same place each
    // time.
    for (int i = 0; text.size() < 2100000; ++i)
        text += pieces[i % pieces.size()];
    Platform::TextStorage storage;
    storage.setText(text);
    // Edits make the storage a tree of many chunks.
    for (int i = 0; i < 50; ++i)
        (void)storage.replace(TextRange{qsizetype(i) * 40000, 0}, QStringLiteral("Strasse"));
    // Taken after the fifty insertions, so the plain search sees the same text as the snapshot.
    // Taken earlier, each range behind an insertion would be off by 7 units for every "Strasse"
    // put in before it.
    const QString flat = storage.text();
    struct Case {
        QString query;
        FindOptions options;
    };
    const std::vector<Case> cases{
        {QStringLiteral("strasse"), options(false, false)},
        {QStringLiteral("straße"), options(false, false, true)},
        {QStringLiteral("\u00E9"), options(false, false)},
        {QStringLiteral("e"), options(true, false)},
        {QStringLiteral("stra(ß|ss)e"), options(false, true)},
        {QStringLiteral("xx"), options(false, false, false, false, TextRange{1000000, 500000})},
    };
    // The plain-string result serves as the reference, so no offsets are written down. The scoped
    // "xx" row covers 500000 units, about 16000 rounds of the pieces, and therefore still has
    // plenty of matches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const FindOutcome expected = SearchEngine::find(flat, c.query, c.options, SearchEngine::noLimit);
        const FindOutcome actual = SearchEngine::find(storage.snapshot(), c.query, c.options, SearchEngine::noLimit);
        // Two empty results would agree as well, so this makes sure the comparison has something
        // to compare.
        EXPECT_GT(expected.ranges.size(), 1000u);
        EXPECT_EQ(actual.ranges, expected.ranges);
    }
}

TEST(SearchEngineTests, LongSnapshotSearchedInPartsAgreesWithOneSearch)
{
    // Long enough to be searched in parts at once; runs of "a" cross the parts'
    // edges, so the matches of one part depend on where the last one ended.
    const QString unit = QString(999, u'a') + QStringLiteral(" Needle\n");
    QString text;
    text.reserve(9100000);
    while (text.size() < 9000000)
        text += unit;
    // Puts the middle of the text 600 units into a run, inside a match.
    text += QString(1200, u'z');
    Platform::TextStorage storage;
    storage.setText(text);
    // A run of 999 holds three matches of 250 and leaves 249 over. A search that started in the
    // middle of a run would place its matches differently, which is what makes the query sensitive
    // to where a part begins.
    const QString run(250, u'a');
    const struct {
        QString query;
        FindOptions options;
        qsizetype limit;
    } cases[] = {
        {run, options(true, false), SearchEngine::noLimit},
        {run.left(99).toUpper(), options(false, false), SearchEngine::noLimit},
        {QStringLiteral("needle"), options(false, false, true), SearchEngine::noLimit},
        {run, options(true, false), 20000},
        {run, options(true, false, false, false, TextRange{2000001, 5000000}), SearchEngine::noLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.size());
        const FindOutcome expected = SearchEngine::find(text, c.query, c.options, c.limit);
        const FindOutcome actual = SearchEngine::find(storage.snapshot(), c.query, c.options, c.limit);
        // The "needle" row has the fewest matches, one per unit and so 8938, which is why the
        // bound sits just below that.
        EXPECT_GT(expected.ranges.size(), 8000u);
        EXPECT_EQ(actual.truncated, expected.truncated);
        EXPECT_EQ(actual.ranges, expected.ranges);
    }
}

TEST(SearchEngineTests, InvalidRegexReportsAnErrorAndReplacesNothing)
{
    const FindOutcome outcome = SearchEngine::find(u"a(b", u"(", options(false, true), 100);
    EXPECT_TRUE(outcome.ranges.empty());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_FALSE(outcome.error->isEmpty());

    // The missing text is what tells a caller to leave the document alone. An empty string would
    // instead be a valid result, the one an empty input gives.
    const auto replaced = SearchEngine::replaceAll(u"a(b", u"(", options(false, true), u"x", false, 100);
    EXPECT_FALSE(replaced.text.has_value());
    EXPECT_EQ(replaced.count, 0);
    EXPECT_EQ(replaced.error, outcome.error);
}

// Find Using Selection puts the selected text in as a pattern when regular
// expressions are on: escaped, it finds exactly that text.
TEST(SearchEngineTests, AnEscapedTextFindsItselfAsAPattern)
{
    const char16_t* texts[] = {
        u"_AttributeHolder, _ActionsContainer):",
        u"a.b*c+d?e|f^g$h",
        u"[x]{2,3}(y)\\d \\1 $1",
        u"日本語 (テスト) \U0001F600.",
        u"tab\tand\nbreak",
    };
    for (const char16_t* text : texts) {
        const QString literal = QString::fromUtf16(text);
        // "before " is 7 units long, hence the expected start of 7. The expected length also
        // counts units, so the emoji in the fourth text adds two.
        const QString haystack = QStringLiteral("before ") + literal + QStringLiteral(" after");
        const FindOutcome outcome = SearchEngine::find(haystack, CompiledRegex::escaped(literal),
                                                       options(true, true, false, true), 100);
        EXPECT_FALSE(outcome.error) << qPrintable(literal) << ": " << qPrintable(outcome.error.value_or(QString()));
        EXPECT_EQ(outcome.ranges, ranges({{7, literal.size()}})) << qPrintable(literal);
    }
}

TEST(SearchEngineTests, ABadPatternIsDescribedInWordsOfTheInterfaceLanguage)
{
    Localization::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});
    // A shared_ptr runs its deleter even when it holds a null pointer, so this works as a scope
    // guard. It resets the language on every way out, including the early return of a failed
    // ASSERT_TRUE in the loop below.
    const std::shared_ptr<void> restore(nullptr, [](void*) { Localization::setPreferredLanguagesForTesting(std::nullopt); });
    struct Case {
        const char16_t* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {u"_AttributeHolder, _ActionsContainer):", "Invalid regular expression: unbalanced parentheses (at character "},
        {u"[abc", "Invalid regular expression: a character set is missing its \u201C]\u201D"},
        {u"a{3,1}", "Invalid regular expression: badly written repetition count \u201C{}\u201D"},
    };
    for (const Case& c : cases) {
        const FindOutcome outcome = SearchEngine::find(u"text", QString::fromUtf16(c.pattern), options(false, true), 100);
        ASSERT_TRUE(outcome.error) << qPrintable(QString::fromUtf16(c.pattern));
        // Only the beginning is compared, since the first message goes on with a position that the
        // table leaves open.
        EXPECT_TRUE(outcome.error->startsWith(QString::fromUtf8(c.expected))) << qPrintable(*outcome.error);
        // ICU's error code names begin with "U_", so this catches a raw code leaking into the text
        // shown to the user.
        EXPECT_FALSE(outcome.error->contains(QStringLiteral("U_"))) << qPrintable(*outcome.error);
    }
}

TEST(SearchEngineTests, CancellationStopsEveryKindOfSearch)
{
    const auto always = [] { return true; };
    // The callback says stop from its first call, so not even the match at offset 0 is kept.
    // Cancelled and empty together mean "not known", unlike the plain empty result further down.
    const FindOutcome literal = SearchEngine::find(u"aaa", u"a", options(false, false), 100, always);
    EXPECT_TRUE(literal.cancelled);
    EXPECT_TRUE(literal.ranges.empty());

    const FindOutcome regex = SearchEngine::find(u"aaa", u"a", options(false, true), 100, always);
    EXPECT_TRUE(regex.cancelled);
    EXPECT_TRUE(regex.ranges.empty());

    // A short text without matches ends before anyone asks.
    const FindOutcome nothing = SearchEngine::find(u"bbb", u"a", options(false, true), 100, always);
    EXPECT_FALSE(nothing.cancelled);

    // A catastrophic expression that never matches still stops once cancelled.
    SearchCancellation cancellation;
    std::atomic<int> asked = 0;
    // No x follows the run, so the pattern can never match. Thirty a's can be split among the
    // nested repeats in 2^29 ways, so the search has to be interrupted while ICU is still
    // backtracking, not between matches.
    const QString text = QString(30, u'a') + u'!';
    // The first three calls answer no and the fourth sets the flag, which shows that the callback
    // is asked repeatedly during a single match attempt.
    const FindOutcome runaway = SearchEngine::find(text, u"(a+)+$x", options(true, true), 100, [&] {
        if (++asked > 3)
            cancellation.cancel();
        return cancellation.isCancelled();
    });
    EXPECT_TRUE(runaway.cancelled);
    EXPECT_TRUE(runaway.ranges.empty());

    // Matches found before the stop are kept.
    int calls = 0;
    // The callback lets two calls pass and stops at the third, so the matches at 0 and 2 stay and
    // those at 4 and 6 are missing.
    const FindOutcome partial = SearchEngine::find(u"a a a a", u"a", options(false, false), 100, [&] { return ++calls > 2; });
    EXPECT_TRUE(partial.cancelled);
    EXPECT_EQ(partial.ranges, ranges({{0, 1}, {2, 1}}));
}

// A text on which "(a+)+$" backtracks without end: every run of a's before the b.
QString runawayText()
{
    return QString(100000, u'a') + u'b';
}

TEST(SearchEngineTests, ARunawayExpressionIsStoppedWithAMessage)
{
    const QString text = runawayText();
    // Two ways of stopping must stay apart: when the engine gives up by itself the outcome carries
    // this message and is not cancelled, and when the caller stops it the outcome is cancelled and
    // carries no error.
    const QString message = RegexMatches::runawayMessage();
    const FindOutcome found = SearchEngine::find(text, u"(a+)+$", options(true, true), 100);
    EXPECT_EQ(found.error, message);
    EXPECT_TRUE(found.ranges.empty());
    EXPECT_FALSE(found.cancelled);

    // The storage is a temporary that is gone after this statement, so the search below also
    // relies on the snapshot keeping its text alive by itself.
    const Platform::TextSnapshot snapshot = Platform::TextStorage(text).snapshot();
    EXPECT_EQ(SearchEngine::find(snapshot, u"(a+)+$", options(true, true), 100).error, message);

    const auto replaced = SearchEngine::replaceAll(text, u"(a+)+$", options(true, true), u"x", false, 100);
    EXPECT_FALSE(replaced.text.has_value());
    EXPECT_EQ(replaced.error, message);

    // Stopped by its caller, a replace all reports that instead and changes nothing.
    std::atomic<int> asked = 0;
    const auto stopped = SearchEngine::replaceAll(text, u"(a+)+$", options(true, true), u"x", false, 100,
                                                  [&] { return ++asked > 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.text.has_value());
    EXPECT_FALSE(stopped.error.has_value());
    const auto literal = SearchEngine::replaceAll(u"aaa", u"a", options(true, false), u"x", false, 100,
                                                  [] { return true; });
    EXPECT_TRUE(literal.cancelled);
    EXPECT_FALSE(literal.text.has_value());
}

TEST(SearchEngineTests, CancellationFlagStaysSet)
{
    SearchCancellation cancellation;
    EXPECT_FALSE(cancellation.isCancelled());
    cancellation.cancel();
    // The second call checks that cancelling twice is harmless and does not switch the flag back.
    cancellation.cancel();
    EXPECT_TRUE(cancellation.isCancelled());
}

// One row of the replace table. An expected value of nullopt means that no text is returned, which
// differs from an empty text and from an unchanged one: an empty query gives nullopt, while a
// query without matches gives the text back with a count of 0.
struct ReplaceCase {
    const char* name;
    QString text;
    QString query;
    FindOptions options;
    QString replacementTemplate;
    bool preserveCase;
    qsizetype limit;
    std::optional<QString> expected;
    qsizetype count;
};

TEST(SearchEngineTests, ReplacesAllMatchesOrNothing)
{
    // In "$2\$1$" on "xy", $2 gives y, the escaped dollar stays a dollar followed by a plain 1,
    // and the last dollar has no digit and stands for itself: "y$1$". With eleven groups, $11 is
    // k, but $12 names no group and is read as $1 followed by 2, so "a2".
    const ReplaceCase cases[] = {
        {"preserve case", "foo FOO Foo", "foo", options(false, false), "bar", true, 100, "bar BAR Bar", 3},
        {"regex groups", "name: Alice\nname: Bob", "name: (\\w+)", options(false, true), "user: $1", false, 100,
         "user: Alice\nuser: Bob", 2},
        {"literal template is not expanded", "ab", "a", options(false, false), "$1\\n", false, 100, "$1\\nb", 1},
        {"$0 is the whole match", "ab", "a|b", options(false, true), "<$0>", false, 100, "<a><b>", 2},
        {"$ digits and escapes", "xy", "(x)(y)", options(true, true), "$2\\$1$", false, 100, "y$1$", 1},
        {"unset and missing groups are empty", "b", "(a)?b", options(true, true), "[$1$7]", false, 100, "[]", 1},
        {"two-digit group only when it exists", "abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
         options(true, true), "$11|$12", false, 100, "k|a2", 1},
        {"replacement of a different length", "a-a-a", "a", options(true, false), "xyz", false, 100, "xyz-xyz-xyz", 3},
        {"scope limits the replacement", "a a a", "a", options(true, false, false, false, TextRange{2, 3}), "b", false,
         100, "a b b", 2},
        {"whole word in a regex replace", "cat cats", "cat\\w*", options(false, true, true), "dog", false, 100,
         "dog dog", 2},
        {"no match keeps the text", "abc", "z", options(false, false), "y", false, 100, "abc", 0},
        {"empty query gives no text", "abc", "", options(false, false), "y", false, 100, std::nullopt, 0},
        {"empty text stays empty", "", "a", options(false, false), "y", false, 100, "", 0},
        {"canonical match replaced whole", "cafe\u0301!", "café", options(true, false), "tea", false, 100, "tea!", 1},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SearchEngine::replaceAll(c.text, c.query, c.options, c.replacementTemplate,
                                                     c.preserveCase, c.limit);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.count, c.count);
        EXPECT_FALSE(result.error.has_value());
    }
}

TEST(SearchEngineTests, OverLimitReplacesNothing)
{
    for (const bool regex : {false, true}) {
        const auto result = SearchEngine::replaceAll(u"aaaaaaaa", u"a", options(false, regex), u"b", false, 3);
        EXPECT_FALSE(result.text.has_value());
        EXPECT_EQ(result.count, 0);
        // The whole wording is compared, with the limit of 3 inside it. The text has eight
        // matches, and not even the first three are replaced.
        EXPECT_EQ(result.error, QStringLiteral("符合項目超過上限（3），未執行取代。"));
    }
    const auto exact = SearchEngine::replaceAll(u"aaa", u"a", options(false, false), u"b", false, 3);
    EXPECT_EQ(exact.text, QStringLiteral("bbb"));
}

TEST(SearchEngineTests, ApplyingCaseFollowsTheLetters)
{
    // All capitals give "BAR", a leading capital gives "Bar", and "fOO" gives neither. Digits
    // alone change nothing, whereas letters without case, as in "中文", count as capitals. Raising
    // "straße" to "STRASSE" makes it longer, so the result's length can differ from the
    // replacement's.
    const struct {
        QString replacement;
        QString matched;
        QString expected;
    } cases[] = {
        {"bar", "FOO", "BAR"},        {"Bar", "foo", "bar"},     {"bar", "Foo", "Bar"},
        {"bar", "fOO", "bar"},        {"bar", "中文", "BAR"},     {"bar", "123", "bar"},
        {"bar", "F1-oo", "Bar"},      {"", "Foo", ""},           {"straße", "ABC", "STRASSE"},
        {"éa", "Ab", "Éa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchEngine::applyingCase(c.replacement, c.matched), c.expected) << c.matched.toStdString();
}

TEST(SearchEngineTests, WholeWordTreatsSurrogatesAsBoundaries)
{
    // U+1D400 (a letter outside the BMP) next to the match does not glue to it.
    const QString text = QString::fromUcs4(U"\U0001D400cat\U0001D400");
    EXPECT_TRUE(SearchEngine::isWholeWord(TextRange{2, 3}, text));
    EXPECT_FALSE(SearchEngine::isWholeWord(TextRange{1, 2}, u"acat"));
    EXPECT_FALSE(SearchEngine::isWholeWord(TextRange{0, 1}, u"a\u0301"));  // a mark is a word unit
    EXPECT_TRUE(SearchEngine::isWholeWord(TextRange{0, 3}, u"cat"));
}

TEST(SearchEngineTests, RowsGiveLinesColumnsAndCutMatches)
{
    const QString text = QStringLiteral("foo foo\nbar\r\nxbaz\r");
    const FindOutcome found = SearchEngine::find(text, u"foo", options(false, false), 100);
    const auto rows = SearchEngine::rows(found, text, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SearchResultRow{TextRange{0, 3}, 1, 1, "foo foo", TextRange{0, 3}}));
    EXPECT_EQ(rows[1], (SearchResultRow{TextRange{4, 3}, 1, 5, "foo foo", TextRange{4, 3}}));

    FindOutcome spanning;
    // Range {9, 5} runs from the "a" of "bar" over the CRLF into "xbaz", and its row keeps just
    // the two units left on its first line. Range {15, 3} takes in the final CR, which is cut off
    // likewise. Line and column count from 1, but the range within the row's text counts from 0.
    spanning.ranges = ranges({{9, 5}, {15, 3}, {100, 1}});
    const auto cut = SearchEngine::rows(spanning, text, 100);
    ASSERT_EQ(cut.size(), 2u);  // the range outside the text gives no row
    EXPECT_EQ(cut[0], (SearchResultRow{TextRange{9, 5}, 2, 2, "bar", TextRange{1, 2}}));
    EXPECT_EQ(cut[1], (SearchResultRow{TextRange{15, 3}, 3, 3, "xbaz", TextRange{2, 2}}));

    EXPECT_EQ(SearchEngine::rows(found, text, 1).size(), 1u);
    EXPECT_TRUE(SearchEngine::rows(found, text, 0).empty());

    // From a snapshot (LF-only, as documents hold text) the rows are the same.
    const QString lfText = QStringLiteral("foo foo\nbar\nxbaz\n");
    const Platform::TextStorage storage(lfText);
    // These ranges were made for the CRLF text, so in the shorter LF text they fall elsewhere, and
    // {15, 3} even runs past the end. That does not matter here, since both sides get the same
    // ranges and only have to agree.
    for (const FindOutcome& outcome : {found, spanning}) {
        EXPECT_EQ(SearchEngine::rows(outcome, storage.snapshot(), 100), SearchEngine::rows(outcome, lfText, 100));
    }
}

TEST(SearchEngineTests, LineIndexFindsLines)
{
    // There is always a first line, even in an empty text, and a closing break opens one more
    // empty line: "a\n" has starts 0 and 2. A CRLF counts as one break, so the next line starts
    // behind both units.
    const struct {
        QString text;
        std::vector<qsizetype> starts;
    } cases[] = {{"", {0}}, {"a\nb", {0, 2}}, {"a\n", {0, 2}}, {"a\r\nb", {0, 3}}};
    for (const auto& c : cases) {
        const LineIndex index(c.text);
        EXPECT_EQ(index.lineStarts, c.starts);
        EXPECT_EQ(index.length, c.text.size());
    }
    const LineIndex index(u"a\nbc\n");
    EXPECT_EQ(index.line(-5), 0);
    EXPECT_EQ(index.line(1), 0);
    EXPECT_EQ(index.line(2), 1);
    EXPECT_EQ(index.line(5), 2);
    EXPECT_EQ(index.line(99), 2);
}

} // namespace

namespace {

// Every match of the expression as ICU reports it, without any shortcut.
std::vector<TextRange> icuMatches(const QString& text, const QString& pattern, bool multiLine)
{
    std::vector<TextRange> out;
    const auto regex = CompiledRegex::compile(pattern, true, multiLine);
    if (!regex)
        return out;
    RegexMatches matches(*regex, text, TextRange{0, text.size()});
    while (matches.next()) {
        // find() drops zero-length matches, so they are left out here too. Otherwise the two lists
        // could differ for a reason that has nothing to do with the shortcut.
        if (matches.range().length > 0)
            out.push_back(matches.range());
    }
    return out;
}

TEST(SearchEngineTests, RequiredPrefixShortcutAgreesWithICU)
{
    // The prefix must be text that any match is sure to begin with, so a wrong one would lose
    // matches, while a short or empty one is merely less useful. In "abc?d" the c may be absent,
    // which leaves "ab"; "abc+" needs at least one c and keeps "abc". Alternatives, inline flags,
    // sets, quoting and groups give an empty prefix here.
    const struct {
        QString pattern;
        QString prefix;
    } prefixes[] = {
        {"needle_\\w+", "needle_"}, {"abc?d", "ab"},   {"abc*", "ab"},     {"abc{2}", "ab"},
        {"abc+", "abc"},            {"a|needle", ""},  {"(?i)needle", ""}, {"[n]eedle", ""},
        {"ne.dle", "ne"},           {"日本語\\d", "日本語"}, {"\\Qa|b\\E", ""},  {"x(?:y)z", ""},
    };
    for (const auto& p : prefixes)
        EXPECT_EQ(CompiledRegex::requiredPrefix(p.pattern), p.prefix) << p.pattern.toStdString();

    // The texts include near misses: a prefix in the wrong case, one followed by a combining mark,
    // one whose next character does not fit, and a line break where "ne.dle" wants a character.
    const QStringList texts{"needle_one needle_two", "no match here", "NEEDLE_x", "abd abcd abccd",
                            "needle\u0301_x", "日本語1 日本語x", "ne\ndle neXdle", ""};
    const QStringList patterns{"needle_\\w+", "abc?d", "abc*d", "ab(c)+d", "日本語\\d", "ne.dle", "needle", "^needle"};
    for (const QString& pattern : patterns) {
        for (const QString& text : texts) {
            // Both modes are needed, as "ne.dle" crosses the line break in "ne\ndle" only with
            // multi-line on.
            for (const bool multiLine : {false, true}) {
                SCOPED_TRACE(pattern.toStdString() + " in " + text.toStdString());
                const FindOptions o{true, true, false, multiLine, std::nullopt};
                EXPECT_EQ(SearchEngine::find(text, pattern, o, SearchEngine::noLimit).ranges,
                          icuMatches(text, pattern, multiLine));
            }
        }
    }
}

} // namespace
