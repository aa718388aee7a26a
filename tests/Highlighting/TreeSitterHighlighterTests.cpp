/*
 * Checks the tree-sitter highlighter: token names and colours, the edit between two texts,
 * sessions that keep a tree and tokens between calls, embedded languages, query predicates and
 * long texts handled in pieces. Nearly all the tests of incremental work have one shape: a session
 * sees a text, the text is edited, and the session's answer must equal that of a call without a
 * session. Since equal tokens do not show that anything was reused, counters are read before and
 * after as well. The tests share one highlighter whose counters run on, so they compare
 * differences, and each takes fresh session names.
 */
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Highlighting/TopLevelRegions.h>
#include <Korvex/Highlighting/TreeSitterQuery.h>

#include "PaintedUnits.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

// Readable failures: "12+3 keyword".
void PrintTo(const TreeSitterToken& token, std::ostream* out)
{
    *out << token.range.location << "+" << token.range.length << " " << token.token.toStdString();
}

namespace {

using Tokens = std::vector<TreeSitterToken>;

// The shared instance keeps its sessions and counters from one test to the next.
TreeSitterHighlighter& highlighter() { return TreeSitterHighlighter::shared(); }

// A new name for each use, so a session left by another test cannot lend its tree or tokens.
QString uniqueSession() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Names the token painted on the first unit of a word, where occurrence 0 is the first match. An
// empty string means that the unit has no token.
QString tokenAt(const Tokens& tokens, const QString& text, const QString& word, int occurrence = 0)
{
    // Starting at -1 makes the first search begin at 0; each further one begins a unit after the
    // last match.
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i)
        at = text.indexOf(word, at + 1);
    return paintedUnits(tokens, text.size()).value(at);
}

TEST(TokenNames, FollowTheOrderedSubstringRule)
{
    // The order of the rules decides when a name holds several known words. "string.escape" is an
    // escape and not a string, "keyword.function" a function and not a keyword, "constant.macro" a
    // function and not a constant, and "tag.attribute" a decorator and not a tag. Reordering the
    // rules would change these pairs first.
    const std::pair<const char*, const char*> cases[] = {
        {"string.escape", "escape"},   {"string.regexp", "string"},    {"comment.documentation", "comment"},
        {"number.float", "number"},    {"float", "number"},            {"variable.parameter", "parameter"},
        {"label", "parameter"},        {"variable.member", "variable"}, {"property", "property"},
        {"field", "property"},         {"keyword.function", "function"}, {"function.method.call", "function"},
        {"constant.macro", "function"}, {"keyword.type", "type"},       {"constructor", "type"},
        {"_type", "type"},             {"boolean", "constant"},         {"constant.builtin", "constant"},
        {"keyword.return", "keyword"}, {"operator", "operator"},        {"tag.attribute", "decorator"},
        {"annotation", "decorator"},   {"module", "module"},            {"namespace", "module"},
        {"tag", "tag"},                {"preproc", "preprocessor"},     {"punctuation.bracket", "punctuation"},
        {"variable", "variable"},
    };
    for (const auto& [capture, token] : cases)
        EXPECT_EQ(TreeSitterHighlighter::tokenName(capture), QString(token)) << capture;
    // A name that no rule matches has no token at all, which differs from a token without a
    // colour.
    for (const char* dropped : {"markup.heading", "spell", "none", "conditional"})
        EXPECT_EQ(TreeSitterHighlighter::tokenName(dropped), std::nullopt) << dropped;
}

TEST(TokenColors, MapTokensToThemeKeysWithFallbacks)
{
    // The theme has no "keyword" and gives "comment" a value that is no colour, so a missing key
    // and a malformed one can be told apart below: the first falls back to the foreground, the
    // second gives nothing.
    const ThemeColors theme = {{"namespace", "#112233"}, {"foreground", "#445566"}, {"string", "#abcdef"},
                               {"comment", "not a colour"}};
    // The "module" token looks up the key "namespace"; the other tokens tried here use a key of
    // their own name.
    EXPECT_EQ(TreeSitterHighlighter::color("module", theme), QColor("#112233"));
    EXPECT_EQ(TreeSitterHighlighter::color("string", theme), QColor("#abcdef"));
    EXPECT_EQ(TreeSitterHighlighter::color("keyword", theme), QColor("#445566")); // missing key: foreground
    EXPECT_EQ(TreeSitterHighlighter::color("unknown", theme), QColor("#445566"));
    EXPECT_EQ(TreeSitterHighlighter::color("comment", theme), std::nullopt);      // malformed
    // With neither the key nor a foreground in the theme, a built-in colour is the last resort.
    EXPECT_EQ(TreeSitterHighlighter::color("keyword", ThemeColors{}), QColor("#d4d4d4"));
    // Eight digits are read as red, green, blue and alpha, so 80 at the end is the alpha. QColor's
    // own reading of such a string takes the alpha first and would give another colour.
    EXPECT_EQ(TreeSitterHighlighter::color("keyword", ThemeColors{{"keyword", "#11223380"}}),
              QColor::fromRgb(0x11, 0x22, 0x33, 0x80));
}

TEST(TokenColors, RunsKeepTokensThatMeetTheWindowAndFitTheText)
{
    const Tokens tokens = {{{0, 3}, "keyword"}, {{10, 5}, "string"}, {{18, 4}, "comment"}, {{2, 2}, "bogus"}};
    const ThemeColors theme = {{"keyword", "#010203"}, {"string", "#040506"}, {"foreground", "bad"}};
    // The window covers units 1 to 12. The keyword on units 0 to 2 and the string on 10 to 14 each
    // reach outside it and still count, because overlapping is enough. "bogus" lies inside the
    // window, so its lack of a colour is what drops it.
    const auto runs = TreeSitterHighlighter::colorRuns(tokens, 20, {1, 12}, theme);
    // The comment ends past the text; "bogus" has no colour; the string is kept whole.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (ColorRun{{0, 3}, QColor("#010203")}));
    EXPECT_EQ(runs[1], (ColorRun{{10, 5}, QColor("#040506")}));
}

TEST(InputEdit, FindsTheChangedSpanFromBothEnds)
{
    struct Case {
        const char16_t* before;
        const char16_t* after;
        uint32_t start, oldEnd, newEnd;
    };
    // Offsets are bytes, two for each unit. For "abc" to "ac" the common prefix is one unit and
    // the common suffix one, so the edit starts at 2 and ends at (3 - 1) * 2 = 4 in the old text
    // and (2 - 1) * 2 = 2 in the new. For "aaa" to "aaaa" the prefix takes all three old units and
    // leaves none for the suffix: 6, 6 and 8.
    const Case cases[] = {
        {u"abc", u"abXc", 4, 4, 6},     // one unit inserted at 2
        {u"abc", u"ac", 2, 4, 2},       // one removed
        {u"aaa", u"aaaa", 6, 6, 8},     // prefix and suffix never overlap
        {u"", u"x", 0, 0, 2},
        {u"ab\ncd", u"ab\nXd", 6, 8, 8}, // replaced on the second line
    };
    for (const auto& c : cases) {
        const auto edit = TreeSitterHighlighter::inputEdit(QStringView(c.before), QStringView(c.after));
        ASSERT_TRUE(edit.has_value());
        EXPECT_EQ(edit->start_byte, c.start);
        EXPECT_EQ(edit->old_end_byte, c.oldEnd);
        EXPECT_EQ(edit->new_end_byte, c.newEnd);
    }
    EXPECT_FALSE(TreeSitterHighlighter::inputEdit(u"same", u"same").has_value());

    // Long texts are compared a block at a time: a difference at or beside a
    // block's edge, from either end, is found where a unit-by-unit walk finds it.
    QString base;
    for (int i = 0; base.size() < 2000; ++i)
        base += QStringLiteral("line %1;\n").arg(i);
    // The places lie at 0 and the end, and on both sides of 256 and 512 units from the start and
    // 256 from the end. They mix insertions, removals and replacements, so the two texts are often
    // shifted against each other when compared from the end.
    const struct {
        qsizetype at, removed;
        QString inserted;
    } edits[] = {
        {0, 0, QStringLiteral("x")},   {255, 1, QStringLiteral("y")}, {256, 0, QStringLiteral("z")},
        {257, 3, QString()},           {511, 2, QStringLiteral("ab")}, {1000, 0, QStringLiteral("\n")},
        {base.size() - 256, 1, QString()}, {base.size() - 257, 0, QStringLiteral("w")},
        {base.size() - 1, 1, QStringLiteral("v")}, {base.size(), 0, QStringLiteral("u")},
    };
    for (const auto& e : edits) {
        QString after = base;
        after.replace(e.at, e.removed, e.inserted);
        // The plain walk that serves as the reference: first the common prefix, then the common
        // suffix.
        const qsizetype n = std::min(base.size(), after.size());
        qsizetype prefix = 0;
        while (prefix < n && base[prefix] == after[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // The suffix may use only what the prefix left of the shorter text. Without that bound the
        // two could overlap in repeated text, and an end would fall before the start.
        while (suffix < n - prefix && base[base.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        const auto edit = TreeSitterHighlighter::inputEdit(base, after);
        ASSERT_TRUE(edit.has_value()) << e.at;
        EXPECT_EQ(edit->start_byte, uint32_t(prefix * 2)) << e.at;
        EXPECT_EQ(edit->old_end_byte, uint32_t((base.size() - suffix) * 2)) << e.at;
        EXPECT_EQ(edit->new_end_byte, uint32_t((after.size() - suffix) * 2)) << e.at;
    }
    EXPECT_FALSE(TreeSitterHighlighter::inputEdit(base, QString(base)).has_value());

    // Points: rows are line feeds before the offset, columns the bytes after
    // the last one, as tree-sitter's lexer counts them: two per UTF-16 unit.
    const struct {
        // In the second case the new text has "a\nb\n\n" before the common "c", so its end is at
        // row 3, column 0, while the old end is after "b" at row 1, column 2. In the last case the
        // accented letter is one unit and so two bytes, which puts the start after two letters at
        // column 4.
        const char16_t* before;
        const char16_t* after;
        TSPoint start, oldEnd, newEnd;
    } points[] = {
        {u"ab\ncd", u"ab\nXd", {1, 0}, {1, 2}, {1, 2}},
        {u"a\nbc", u"a\nb\n\nc", {1, 2}, {1, 2}, {3, 0}},
        {u"x\ny\nz", u"xz", {0, 2}, {2, 0}, {0, 2}},
        {u"\u00e9a = 1", u"\u00e9ab = 1", {0, 4}, {0, 4}, {0, 6}},
    };
    for (const auto& p : points) {
        const auto e = TreeSitterHighlighter::inputEdit(QStringView(p.before), QStringView(p.after));
        ASSERT_TRUE(e.has_value());
        for (const auto& [got, want] : {std::pair{e->start_point, p.start}, std::pair{e->old_end_point, p.oldEnd},
                                        std::pair{e->new_end_point, p.newEnd}}) {
            EXPECT_EQ(got.row, want.row);
            EXPECT_EQ(got.column, want.column);
        }
    }
    // An offset past the end counts as the end: one line feed gives row 1, and the two units after
    // it give column 4.
    const TSPoint past = TreeSitterHighlighter::point(99, u"a\n\u00e9z");
    EXPECT_EQ(past.row, 1u);
    EXPECT_EQ(past.column, 4u);
}

TEST(Highlight, UnknownLanguagesAndLimitsGiveShortLists)
{
    // An unknown or empty extension gives an empty list rather than an error, and so does a limit
    // of zero or less.
    EXPECT_TRUE(highlighter().highlight("plain words", "txt", std::nullopt, 100).empty());
    EXPECT_TRUE(highlighter().highlight("x = 1", "", std::nullopt, 100).empty());
    EXPECT_TRUE(highlighter().highlight("fn main() {}", "rs", std::nullopt, 0).empty());
    EXPECT_TRUE(highlighter().highlight("def f(): pass", "py", std::nullopt, -3).empty());
    // The text has more than five tokens, so the size shows the limit being reached exactly.
    EXPECT_EQ(highlighter().highlight("def f(a, b):\n    return a + b\n", "py", std::nullopt, 5).size(), 5u);
}

TEST(Highlight, OffsetsAreUtf16UnitsAcrossNonAsciiText)
{
    // "é" is one unit, "😀" two; the string and the number must land exactly.
    const QString text = QString::fromUtf8("s = \"é😀\"\nn = 42\n");
    const auto tokens = highlighter().highlight(text, "py", std::nullopt, 1000);
    const auto string = std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "string"; });
    ASSERT_NE(string, tokens.end());
    // The string is five units long: two quotes, one unit for the letter and two for the emoji.
    EXPECT_EQ(text.mid(string->range.location, string->range.length), QString::fromUtf8("\"é😀\""));
    // The number starts at unit 14. Counted in UTF-8 bytes it would start at 17, so a mix-up of
    // the two shows here even if the string came out right.
    EXPECT_EQ(tokenAt(tokens, text, "42"), "number");
}

TEST(Highlight, LaterPatternsWinOnTheSameNode)
{
    // The Python text captures every identifier as a variable first and
    // capitalised ones as types later; function names later still.
    const QString text = "class Foo:\n    pass\ndef bar():\n    x = Foo\n";
    const auto tokens = highlighter().highlight(text, "py", std::nullopt, 1000);
    // Occurrence 1 is the "Foo" on the last line, a use and not the class's own name.
    EXPECT_EQ(tokenAt(tokens, text, "Foo", 1), "type");
    EXPECT_EQ(tokenAt(tokens, text, "bar"), "function");
    EXPECT_EQ(tokenAt(tokens, text, "x"), "variable");
}

TEST(Highlight, LocalsComeFirstAndMarkParameters)
{
    const QString text = "def f(alpha):\n    return alpha\n";
    const auto tokens = highlighter().highlight(text, "py", std::nullopt, 1000);
    ASSERT_FALSE(tokens.empty());
    // Searching for "f(" finds the function's name at 4; "f" alone would find the last letter of
    // "def".
    EXPECT_EQ(tokens.front().range, (Platform::TextRange{text.indexOf("f("), 1})); // a local definition
    const auto parameter = std::find_if(tokens.begin(), tokens.end(), [&](const auto& t) {
        return t.token == "parameter" && t.range.location == text.indexOf("alpha");
    });
    EXPECT_NE(parameter, tokens.end());
}

TEST(Sessions, SameTextParsesOnceAndEditsMatchAFreshParse)
{
    const QString id = uniqueSession();
    const QString before = "def f(a):\n    return a + 1\n";
    const QString after = "def f(a):\n    return a + 12\n";
    const int parses = highlighter().sessionParseCountForTesting();
    const auto first = highlighter().highlight(before, "py", id, 10'000);
    const auto again = highlighter().highlight(before, "py", id, 10'000);
    // The two calls together add one parse, so the second was answered from the session.
    EXPECT_EQ(highlighter().sessionParseCountForTesting(), parses + 1);
    EXPECT_EQ(first, again);

    // The session parses this text from its earlier tree; the call without a session on the next
    // line parses from nothing and is the reference.
    const auto edited = highlighter().highlight(after, "py", id, 10'000);
    EXPECT_EQ(edited, highlighter().highlight(after, "py", std::nullopt, 10'000));
    highlighter().clearSession(id);
}

TEST(Sessions, TheOutlineReadsTheSessionsTreeInsteadOfParsingAgain)
{
    const QString shown = "class A:\n    def run(self):\n        return 1\n\ndef helper(x):\n    return x\n";
    struct Case {
        const char* name;
        QString text;       // what the outline is asked for
        int treeParses;     // parses made on a copy of the session's tree
    };
    // For the same text the outline reads the kept tree without parsing. For a changed text it
    // parses once on a copy of that tree, which leaves the session's own tree on the shown text.
    const Case cases[] = {
        {"the session's own text", shown, 0},
        {"typed on since", QString(shown).replace("helper", "helper_two"), 1},
        {"a new function added", shown + "\ndef later():\n    pass\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = uniqueSession();
        highlighter().highlight(shown, "py", id, 10'000);
        // Two separate counters: one for parses that move a session to a new text, one for parses
        // on a copy of its tree. The first must stand still while the second rises.
        const int sessionParses = highlighter().sessionParseCountForTesting();
        const int treeParses = highlighter().sessionTreeParseCountForTesting();
        const auto fromSession = highlighter().symbols(c.text, "py", id);
        EXPECT_EQ(highlighter().sessionTreeParseCountForTesting() - treeParses, c.treeParses);
        // Guards against two empty outlines passing as equal.
        EXPECT_FALSE(fromSession.empty());
        EXPECT_EQ(fromSession, highlighter().symbols(c.text, "py"));
        // The session itself is left on its text: its next call reuses its tokens.
        EXPECT_EQ(highlighter().sessionParseCountForTesting(), sessionParses);
        const int reused = highlighter().reusedResultCountForTesting();
        highlighter().highlight(shown, "py", id, 10'000);
        // Had the outline moved the session to the other text, this call could not have reused the
        // kept tokens as they were.
        EXPECT_EQ(highlighter().reusedResultCountForTesting(), reused + 1);
        highlighter().clearSession(id);
    }
    // No session, or one of another language: a parse of its own.
    const QString other = uniqueSession();
    // Python text asked of a session that holds a C tree: the outline must not read that tree.
    highlighter().highlight("int main() { return 0; }\n", "c", other, 10'000);
    EXPECT_EQ(highlighter().symbols(shown, "py", other), highlighter().symbols(shown, "py"));
    EXPECT_EQ(highlighter().symbols(shown, "py", uniqueSession()), highlighter().symbols(shown, "py"));
    highlighter().clearSession(other);
}

// The first `count` tokens of a list, as a call with that limit would return.
Tokens firstTokens(Tokens tokens, qsizetype count)
{
    // Taking the smaller size keeps resize from padding a short list with default tokens when the
    // limit is above its length.
    tokens.resize(std::min<size_t>(tokens.size(), size_t(count)));
    return tokens;
}

QString firstDifference(const Tokens& a, const Tokens& b)
{
    // Where one list is the start of the other, the index reported is the shorter one's size.
    size_t i = 0;
    while (i < std::min(a.size(), b.size()) && a[i] == b[i])
        ++i;
    return QStringLiteral("sizes %1 and %2, first difference at %3").arg(a.size()).arg(b.size()).arg(i);
}

// Edits re-query only the nodes around them and keep the session's other
// tokens. Whatever the edit, the answer must equal a full query of the same
// (incrementally parsed) tree and, while the text parses without errors, a
// fresh highlight of the text. (With errors, tree-sitter's recovery may build
// a different tree incrementally than from scratch.)
TEST(Sessions, RandomEditsGiveTheTokensOfAFullQuery)
{
    struct Language {
        const char* extension;
        QString text;
    };
    QString cpp, python, js, json = QStringLiteral("[\n");
    for (int i = 0; i < 40; ++i) {
        json += QStringLiteral("  {\"id\": %1, \"name\": \"n%1\", \"tags\": [true, null, 1.5]},\n").arg(i);
        cpp += QStringLiteral("// note %1\nint f%1(int a) {\n  if (a > %1) { return a * 2; }\n  const char* s = \"x%1\";\n  return 0;\n}\n\n").arg(i);
        python += QStringLiteral("class C%1(Base):\n    def run(self, v=%1):\n        return f\"{v}\" + 'x'  # c\n\n").arg(i);
        js += QStringLiteral("function g%1(a, b) { const t = `v${a}`; return a + %1; }\n/* c */\n").arg(i);
    }
    const Language languages[] = {{"cpp", cpp}, {"py", python}, {"js", js}, {"json", json + QStringLiteral("  {}\n]\n")}};
    // Mostly characters that open or close strings, comments and brackets, so that one typed
    // character often changes how the text after it is parsed.
    const QString alphabet = QStringLiteral("a1 \n\"'{}()/*#;:=-`$");
    // Fixed random starts repeat the same edits on each run; the start and step in a failure
    // message are enough to reach it again.
    for (const unsigned randomStart : {11u, 4u}) {
        std::mt19937 random(randomStart);
        for (const auto& language : languages) {
            const QString id = uniqueSession();
            QString text = language.text;
            // JavaScript runs with a limit that stops its highlights stage
            // halfway through the text, so that stopped lists are spliced too.
            const qsizetype limit = QLatin1String(language.extension) == QLatin1String("js")
                ? qsizetype(highlighter().highlight(text, "js", std::nullopt, 200'000).size() / 2)
                : 200'000;
            highlighter().highlight(text, language.extension, id, limit);
            int spliced = 0;
            for (int step = 0; step < 150; ++step) {
                // The size itself is a valid place, for typing at the end; a removal is not tried
                // there.
                const auto at = qsizetype(random() % (text.size() + 1));
                if (random() % 3 == 0 && at < text.size())
                    text.remove(at, qsizetype(1 + random() % 3));
                else
                    text.insert(at, alphabet[qsizetype(random() % alphabet.size())]);
                // Read right around the incremental call, so that the extra calls below, which may
                // reuse tokens too, do not count as splices.
                const int reusedBefore = highlighter().reusedResultCountForTesting();
                const auto incremental = highlighter().highlight(text, language.extension, id, limit);
                spliced += highlighter().reusedResultCountForTesting() - reusedBefore;
                // Another limit makes the same session query its whole tree;
                // the call after it restores the kept tokens for this limit.
                const auto full = firstTokens(highlighter().highlight(text, language.extension, id, limit + 1), limit);
                highlighter().highlight(text, language.extension, id, limit);
                // Compared as a bool, so that a failure prints where the lists part and not two
                // lists of thousands of tokens.
                ASSERT_TRUE(incremental == full) << language.extension << " random start " << randomStart << " step " << step << ": "
                                                 << firstDifference(incremental, full).toStdString();
                const QString tree = highlighter().parseDescription(text, language.extension);
                // While the text has an error, the comparison with the full query of the session's
                // own tree still holds the step to account.
                if (!tree.contains(QLatin1String("ERROR")) && !tree.contains(QLatin1String("MISSING"))) {
                    const auto fresh = highlighter().highlight(text, language.extension, std::nullopt, limit);
                    ASSERT_TRUE(incremental == fresh) << language.extension << " random start " << randomStart << " step " << step
                                                      << ": " << firstDifference(incremental, fresh).toStdString();
                }
            }
            // Most edits stay inside a few nodes of one level.
            EXPECT_GT(spliced, 40) << language.extension << " random start " << randomStart;
            highlighter().clearSession(id);
        }
    }
}

// A list stopped at its limit keeps its tokens after an edit past the stop:
// the captures before the edit are the same, so only the locals around the
// edit are queried again. The answer is a fresh highlight's wherever the edit
// falls; only an edit that frees room past the stop needs the whole query.
TEST(Sessions, AStoppedListIsKeptAfterAnEditPastItsStop)
{
    QString base;
    for (int i = 0; i < 200; ++i)
        base += QStringLiteral("function g%1(a, b) { const t = a * b; return t + %1; }\n").arg(i);
    const qsizetype whole = qsizetype(highlighter().highlight(base, "js", std::nullopt, 200'000).size());
    // Half of the full count makes the list stop inside the text, so that functions near the
    // beginning lie before the stop and those numbered 170 and up past it.
    const qsizetype limit = whole / 2;
    const auto at = [](const QString& text, const QString& needle) { return text.indexOf(needle); };
    struct Case {
        const char* name;
        std::function<QString(QString)> apply;
        bool reused;
    };
    // Adding 4 steps over "t + ", so 7 typed before 3 gives 73. The 17 units removed in the last
    // case are exactly "const t = a * b; ". With that declaration gone the locals take fewer
    // places, and the highlights must reach further than the kept list went.
    const Case cases[] = {
        {"a digit typed before the stop", [&](QString t) { return t.insert(at(t, "t + 3;") + 4, u'7'); }, true},
        {"a digit typed past the stop", [&](QString t) { return t.insert(at(t, "t + 170;") + 4, u'7'); }, true},
        {"names added past the stop", [&](QString t) { return t.insert(at(t, "return t + 190;"), QStringLiteral("x = y; ")); }, true},
        {"names removed past the stop, which frees room", [&](QString t) { return t.remove(at(t, "const t = a * b; return t + 180;"), 17); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = uniqueSession();
        highlighter().highlight(base, "js", id, limit);
        const QString text = c.apply(base);
        ASSERT_NE(text, base);
        const int reused = highlighter().reusedResultCountForTesting();
        const auto incremental = highlighter().highlight(text, "js", id, limit);
        // One more reuse, or none where the whole query is needed; the comparison with a fresh
        // list below must hold in both situations.
        EXPECT_EQ(highlighter().reusedResultCountForTesting() - reused, c.reused ? 1 : 0);
        const auto fresh = highlighter().highlight(text, "js", std::nullopt, limit);
        EXPECT_TRUE(incremental == fresh) << firstDifference(incremental, fresh).toStdString();
        highlighter().clearSession(id);
    }
}

// A long text runs its locals and highlights queries at once; whatever the
// limit, the list is the start of the whole one, as when they run in turn:
// locals first, then highlights in the room the locals leave.
TEST(Highlight, ALongTextStopsAtItsLimitAsTheWholeListDoes)
{
    QString text;
    // The size so far serves as each function's number, so the names all differ.
    while (text.size() < 100'000)
        text += QStringLiteral("function g%1(a, b) { const t = a * b; return t + \"%1\"; }\n").arg(text.size());
    const Tokens whole = highlighter().highlight(text, "js", std::nullopt, 1'000'000);
    // Only used to choose limits near the place where locals give way to highlights. The
    // expectation compares with the start of the whole list, so it does not depend on this count
    // being exact.
    const qsizetype locals = qsizetype(std::ranges::count_if(whole, [](const TreeSitterToken& token) {
        return token.token == QLatin1String("variable") || token.token == QLatin1String("parameter");
    }));
    ASSERT_GT(locals, 0);
    ASSERT_LT(locals, qsizetype(whole.size()));
    // The limits fall inside the locals, at their count and one past it, halfway through the rest,
    // at the full size and one above. With 600 locals among 1000 tokens the middle one is 500 +
    // 300 = 800.
    for (const qsizetype limit : {qsizetype(10), locals / 2, locals, locals + 1, qsizetype(whole.size()) / 2 + locals / 2,
                                  qsizetype(whole.size()), qsizetype(whole.size()) + 1}) {
        SCOPED_TRACE(limit);
        const Tokens stopped = highlighter().highlight(text, "js", std::nullopt, limit);
        EXPECT_TRUE(stopped == firstTokens(whole, limit)) << firstDifference(stopped, firstTokens(whole, limit)).toStdString();
    }
}

TEST(Sessions, AtMostTwoAreKeptLeastRecentlyUsedFirst)
{
    const QString a = uniqueSession(), b = uniqueSession(), c = uniqueSession();
    highlighter().highlight("x = 1", "py", a, 10);
    highlighter().highlight("x = 1", "py", b, 10);
    highlighter().highlight("x = 1", "py", c, 10);
    // The third session pushes out the first. The order runs from the least to the most recently
    // used, so the front is the next to go.
    EXPECT_EQ(highlighter().sessionOrderForTesting(), (QStringList{b, c}));
    // Using a session again moves it to the back, even though its text is new.
    highlighter().highlight("x = 2", "py", b, 10);
    EXPECT_EQ(highlighter().sessionOrderForTesting(), (QStringList{c, b}));

    // Clearing an unknown name must neither fail nor disturb the order.
    highlighter().clearSession("unknown");
    EXPECT_EQ(highlighter().sessionOrderForTesting(), (QStringList{c, b}));
    highlighter().clearSession(c);
    highlighter().clearSession(b);
    // Empty is the right answer even if earlier tests left sessions behind, since three new ones
    // have pushed those out.
    EXPECT_TRUE(highlighter().sessionOrderForTesting().isEmpty());
}

TEST(Sessions, AnotherLanguageReplacesTheSession)
{
    const QString id = uniqueSession();
    const QString text = "x = 1\n";
    highlighter().highlight(text, "py", id, 100);
    // The same text as TOML: a session of another language is not reused.
    EXPECT_EQ(highlighter().highlight(text, "toml", id, 100), highlighter().highlight(text, "toml", std::nullopt, 100));
    highlighter().clearSession(id);
}

TEST(Sessions, OverlappingCallsOfOneSessionStayConsistent)
{
    // Each call queries its own copy of the tree, so a parse editing the
    // session's tree never disturbs another call's query stage.
    const QString id = uniqueSession();
    QString base;
    for (int i = 0; i < 300; ++i)
        base += QStringLiteral("def f%1(a):\n    return a + %1\n").arg(i);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own slot and no growth moves the slots
    // under it.
    std::vector<Tokens> results(4);
    std::vector<QString> texts(4);
    for (int t = 0; t < 4; ++t) {
        texts[t] = base + QStringLiteral("x%1 = %1\n").arg(t);
        // The index is captured by value because the loop changes it while the thread runs; the
        // vectors are shared by reference.
        threads.emplace_back([&, t] { results[t] = highlighter().highlight(texts[t], "py", id, 100'000); });
    }
    // All threads must have ended before the results are read.
    for (auto& thread : threads)
        thread.join();
    // Whichever order the calls ran in, each must get the tokens of its own text and not those of
    // another caller's.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[t], highlighter().highlight(texts[t], "py", std::nullopt, 100'000)) << t;
    highlighter().clearSession(id);
}

TEST(Injections, HtmlStyleAndScriptBlocksAreHighlighted)
{
    const QString text = "<style>p { color: red; }</style>\n<script>let x = 1;</script>\n";
    const auto tokens = highlighter().highlight(text, "html", std::nullopt, 10'000);
    EXPECT_EQ(tokenAt(tokens, text, "color"), "property");
    EXPECT_EQ(tokenAt(tokens, text, "let"), "keyword");
    EXPECT_EQ(tokenAt(tokens, text, "1"), "number");

    // Only the exact lower-case extensions get embedded code.
    const auto upper = highlighter().injectionTokens(text, "HTML", 10'000);
    EXPECT_TRUE(upper.empty());
}

TEST(Injections, HtmlBlocksStopAfterThirtyTwoPlusTheFirstScript)
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += "<style>a{}</style>\n";
    // The script comes after forty styles, well past the limit on blocks, and must still be found.
    text += "<script>1</script>\n";
    const auto tokens = highlighter().injectionTokens(text, "html", 100'000);
    // The styles yield no numbers; the single script still counts.
    const auto numbers = std::count_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "number"; });
    EXPECT_EQ(numbers, 1);
    // The 33rd style element is never highlighted.
    const qsizetype thirtyThird = text.indexOf("a{}", 32 * 19);
    EXPECT_TRUE(std::none_of(tokens.begin(), tokens.end(), [&](const auto& t) { return t.range.location == thirtyThird; }));
}

TEST(Injections, MarkdownFencesChooseTheirLanguageByWord)
{
    // Each digit occurs once in the text, so tokenAt finds the one in the intended fence.
    const QString text = "# T\n\n```c++\nint x = 1;\n```\n\n```\nint y = 2;\n```\n\n```brainfuck\n+ 3\n```\n";
    const auto tokens = highlighter().injectionTokens(text, "md", 10'000);
    EXPECT_EQ(tokenAt(tokens, text, "1"), "number");
    EXPECT_EQ(tokenAt(tokens, text, "int"), "type");
    EXPECT_EQ(tokenAt(tokens, text, "2"), "");  // no fence word
    EXPECT_EQ(tokenAt(tokens, text, "3"), "");  // unknown fence word
}

TEST(Predicates, AreEvaluatedAgainstTheCapturedText)
{
    const TSLanguage* python = TreeSitterHighlighter::language("py");
    // Four identifiers that differ in case, first letter and last letter, so each predicate keeps
    // a set of its own. "GAMMA" ends in a capital, which is why it alone passes the test against a
    // final "a".
    const QString text = "Alpha = beta\nGAMMA = delta\n";
    struct Case {
        const char* predicate;
        QStringList captured;
    };
    // The last two are no filters on the text: they must be accepted and let all four identifiers
    // through. The Lua pattern wants capitals or underscores to the end, so "Alpha" fails at its
    // second letter.
    const Case cases[] = {
        {"(#eq? @x \"beta\")", {"beta"}},
        {"(#not-eq? @x \"beta\")", {"Alpha", "GAMMA", "delta"}},
        {"(#match? @x \"^[A-Z]\")", {"Alpha", "GAMMA"}},
        {"(#not-match? @x \"a$\")", {"GAMMA"}},
        {"(#any-of? @x \"beta\" \"delta\")", {"beta", "delta"}},
        {"(#not-any-of? @x \"beta\" \"delta\")", {"Alpha", "GAMMA"}},
        {"(#lua-match? @x \"^%u[%u_]*$\")", {"GAMMA"}},
        {"(#not-lua-match? @x \"^%l\")", {"Alpha", "GAMMA"}},
        {"(#is-not? local)", {"Alpha", "beta", "GAMMA", "delta"}},
        {"(#set! priority 90)", {"Alpha", "beta", "GAMMA", "delta"}},
    };
    for (const auto& c : cases) {
        const auto query = TreeSitterQuery::compile(python, QStringLiteral("((identifier) @x %1)").arg(c.predicate));
        // Ends the test if the query did not compile, since it is dereferenced below; the message
        // carries the compiler's error.
        ASSERT_TRUE(query.has_value()) << c.predicate << ": " << query.error().toStdString();
        Tokens parsed = highlighter().highlight(text, "py", std::nullopt, 0); // no tokens, just a warm grammar
        QStringList captured;
        TSParser* parser = ts_parser_new();
        ts_parser_set_language(parser, python);
        // tree-sitter takes the length in bytes, so it is twice the number of units. The null
        // argument means that there is no earlier tree to start from.
        TSTree* tree = ts_parser_parse_string_encoding(parser, nullptr, reinterpret_cast<const char*>(text.utf16()),
                                                       static_cast<uint32_t>(text.size() * 2), TSInputEncodingUTF16LE);
        (*query)->forEachMatch(ts_tree_root_node(tree), text, [&](const auto& captures) {
            for (const auto& capture : captures)
                captured.append(text.mid(capture.range.location, capture.range.length));
            // Returning true lets the walk go on to the next match.
            return true;
        });
        // The tree must live until the walk over its nodes has ended. The captured words are
        // strings of their own, so they can be compared after it is gone.
        ts_tree_delete(tree);
        ts_parser_delete(parser);
        EXPECT_EQ(captured, c.captured) << c.predicate;
    }
}

TEST(Predicates, ABadPatternMakesTheWholeQueryUnusable)
{
    const TSLanguage* python = TreeSitterHighlighter::language("py");
    // Three ways to fail: a regular expression that does not compile, a node name the grammar does
    // not have, and a Lua pattern item that is not supported. Each must be reported when
    // compiling, not passed over when matching.
    EXPECT_FALSE(TreeSitterQuery::compile(python, "((identifier) @x (#match? @x \"[unclosed\"))").has_value());
    EXPECT_FALSE(TreeSitterQuery::compile(python, "(no_such_node) @x").has_value());
    EXPECT_FALSE(TreeSitterQuery::compile(python, "((identifier) @x (#lua-match? @x \"%b()\"))").has_value());
    // A query without patterns is valid and must not be taken for a failed one.
    EXPECT_TRUE(TreeSitterQuery::compile(python, "; only a comment\n").has_value());
}

} // namespace

// A long C file is parsed region by region between top-level items, and an
// edit parses and queries again only the regions it touched. Whatever the
// edit does to the cuts (adds one, removes one, comments half the file out),
// the tokens must be a fresh highlight's, and those outside the changed range
// the previous call's moved by the edit.
struct RegionEdit {
    const char* name;
    // Gets the base text and returns the edited one. The result must differ from the base, which
    // the check below asserts.
    std::function<QString(const QString&)> apply;
    bool reusesRegions; // whether the session keeps other regions' tokens
};

void checkRegionEdits(const char* extension, const QString& base, const std::vector<RegionEdit>& edits)
{
    for (const RegionEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const QString id = uniqueSession();
        // Fills the session with the base text and keeps its tokens for the comparison of what was
        // moved.
        const Tokens before = highlighter().highlight(base, extension, id, 200'000);
        const QString text = edit.apply(base);
        ASSERT_NE(text, base);
        const int reused = highlighter().reusedResultCountForTesting();
        Platform::TextRange changed;
        // The list shares its pieces with the session; flattened() joins them into the plain list
        // the comparisons need. The range is filled in by the call and tells what has to be
        // painted again.
        const TreeSitterTokenList list = highlighter().tokenList(text, extension, id, 200'000, &changed);
        const Tokens after = list.flattened();
        EXPECT_EQ(highlighter().reusedResultCountForTesting() - reused, edit.reusesRegions ? 1 : 0);
        ASSERT_TRUE(after == highlighter().highlight(text, extension, std::nullopt, 200'000))
            << firstDifference(after, highlighter().highlight(text, extension, std::nullopt, 200'000)).toStdString();
        // The colours of any window, read from the shared pieces, are those of the whole list.
        const ThemeColors theme = {{"keyword", "#010203"}, {"type", "#040506"}, {"comment", "#070809"},
                                   {"function", "#0a0b0c"}, {"number", "#0d0e0f"}, {"property", "#101112"}};
        // Besides the changed range, the windows include the whole text, an empty one and the last
        // unit, where a search through the pieces could go one too far.
        std::vector<Platform::TextRange> windows = {changed, {0, text.size()}, {0, 0}, {text.size() - 1, 1}};
        // Steps of a seventh of the text plus one give at most seven windows: 48,000 units give
        // steps of 6,858.
        for (qsizetype from = 0; from < text.size(); from += text.size() / 7 + 1)
            windows.push_back(Platform::TextRange{from, 137}.clampedTo(text.size()));
        for (const Platform::TextRange window : windows) {
            EXPECT_EQ(TreeSitterHighlighter::colorRuns(list, text.size(), window, theme),
                      TreeSitterHighlighter::colorRuns(after, text.size(), window, theme))
                << window.location << "+" << window.length;
        }

        // Outside the changed range, the previous painting moved by the edit.
        const auto edited = TreeSitterHighlighter::inputEdit(base, text);
        ASSERT_TRUE(edited.has_value());
        // The earlier painting, a token name for each unit, is carried over to the new text: the
        // replaced units are taken out and empty entries put in for the new ones. One character
        // typed at unit 100 removes nothing, inserts one entry there and moves the old unit 100 to
        // 101.
        QStringList moved = paintedUnits(before, base.size());
        const qsizetype start = edited->start_byte / 2;
        moved.remove(start, edited->old_end_byte / 2 - start);
        for (qsizetype i = start; i < qsizetype(edited->new_end_byte / 2); ++i)
            moved.insert(i, QString());
        const QStringList painted = paintedUnits(after, text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A unit that changed its colour outside the range would stay wrongly painted for a
            // caller that repaints only that range, so this is the promise such a caller relies
            // on.
            if (!changed.contains(i)) {
                ASSERT_EQ(painted[i], moved[i]) << "unit " << i << " outside the changed range " << changed.location << "+"
                                                << changed.length;
            }
        }
        if (edit.reusesRegions) {
            // A range covering the whole text would meet the check above trivially; after a reuse
            // it has to be small as well.
            EXPECT_LT(changed.length, text.size() / 4);
        }
        highlighter().clearSession(id);
    }
}

TEST(Sessions, RegionEditsGiveTheTokensOfAFreshHighlight)
{
    QString base;
    for (int i = 0; base.size() < 48'000; ++i)
        base += QStringLiteral("/* load %1 */\nstruct load_%1 {\n\tunsigned long weight;\n};\n\n"
                               "static int update_%1(struct rq *rq, int flags)\n{\n\tint ret = %1;\n\n"
                               "\tif (flags & 2)\n\t\treturn -1;\n\treturn ret + rq->nr;\n}\n\n"
                               "EXPORT_SYMBOL(update_%1);\n\n").arg(i);
    const auto at = [](const QString& text, const QString& needle) { return text.indexOf(needle); };
    // The offsets pick exact places: adding 6 steps over "ret = " and turns 7 into 17, and adding
    // 1 to the place of the brace removes one of the two line feeds after it, so that two regions
    // join.
    checkRegionEdits("c", base, {
        {"a character typed inside a function", [&](QString t) { return t.insert(at(t, "ret = 7;") + 6, u'1'); }, true},
        {"a line typed between two functions",
         [&](QString t) { return t.insert(at(t, "EXPORT_SYMBOL(update_9)"), QStringLiteral("int extra;\n\n")); }, true},
        {"the blank line that cuts removed", [&](QString t) { return t.remove(at(t, "}\n\nEXPORT_SYMBOL(update_3)") + 1, 1); }, true},
        {"a region's first line indented", [&](QString t) { return t.insert(at(t, "static int update_5("), u'\t'); }, true},
        {"a closing line typed inside a function",
         [&](QString t) { return t.insert(at(t, "\tif (flags & 2)\n\t\treturn -1;\n\treturn ret + rq->nr;\n}\n\nEXPORT_SYMBOL(update_4)"),
                                          QStringLiteral("}\n\nint split;\n")); }, true},
        {"a whole region deleted",
         [&](QString t) {
             const auto from = at(t, "/* load 6 */");
             return t.remove(from, at(t, "/* load 7 */") - from);
         }, true},
        {"a comment opened over two regions", [&](QString t) { return t.insert(at(t, "/* load 2 */"), QStringLiteral("/* open\n")); }, true},
        {"the middle made one long function, which the whole tree serves",
         [&](QString t) {
             // Half the text is replaced by a function with a tenth as many lines of 6 units. For
             // 48,000 units that is about 28,800 in a text of 52,800, more than half in one piece,
             // so nothing is kept.
             const qsizetype from = at(t, "static int update_20(");
             return t.replace(from, t.size() / 2, QStringLiteral("void g(void)\n{\n") + QStringLiteral("\tx++;\n").repeated(t.size() / 10));
         }, false},
        {"the last character deleted", [&](QString t) { return t.chopped(1); }, true},
    });
}

// Keys typed one after another inside one function: each edit splices the
// region's previous tokens around the part it queries again, also while a
// comment or a string is open and colours everything after it to the
// function's end, and when it closes again.
TEST(Sessions, KeysTypedInsideARegionGiveTheTokensOfAFreshHighlight)
{
    QString text;
    for (int i = 0; text.size() < 48'000; ++i)
        text += QStringLiteral("static int update_%1(struct rq *rq, int flags)\n{\n\tint ret = %1;\n\n"
                               "\tif (flags & 2)\n\t\treturn -1;\n\treturn ret + rq->nr;\n}\n\n").arg(i);
    // Typed one key at a time, this passes through an open comment, a string that holds a brace,
    // an open block and a line comment. Most of the texts on the way are incomplete code.
    const QString typed = QStringLiteral("/* x */ y = \"a}\"; if (z) {\n\t\tk++; } // w\n");
    struct Edit {
        const char* name;
        QString anchor;
        qsizetype removed;
    };
    // The functions' bodies are alike, so the first anchor runs on into the header of function 30
    // to pick the statement in function 29.
    const Edit edits[] = {
        {"typed before a statement", QStringLiteral("\tif (flags & 2)\n\t\treturn -1;\n\treturn ret + rq->nr;\n}\n\nstatic int update_30("), 0},
        {"typed over a function's first statement", QStringLiteral("\tint ret = 40;"), 3},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const QString id = uniqueSession();
        QString now = text;
        qsizetype at = now.indexOf(edit.anchor);
        // A missing anchor would give -1, which the removal and insertions below must not get.
        ASSERT_GE(at, 0);
        now.remove(at, edit.removed);
        // The session starts on the text before the removal, so the first key reaches it as one
        // edit that replaces the removed units.
        highlighter().highlight(text, "c", id, 200'000);
        const int reused = highlighter().reusedResultCountForTesting();
        for (const QChar key : typed) {
            now.insert(at++, key);
            const Tokens after = highlighter().highlight(now, "c", id, 200'000);
            const Tokens fresh = highlighter().highlight(now, "c", std::nullopt, 200'000);
            ASSERT_TRUE(after == fresh) << "after " << at << ": " << firstDifference(after, fresh).toStdString();
        }
        // Asks that tokens were reused at least once along the way, not for each key: some keys
        // may change too much to keep any.
        EXPECT_GT(highlighter().reusedResultCountForTesting(), reused);
        highlighter().clearSession(id);
    }
}

TEST(Sessions, JsonArrayEditsGiveTheTokensOfAFreshHighlight)
{
    // Each numbered item ends in a comma, so an empty object closes the list and the text is valid
    // JSON for any count.
    const auto items = [](int count) {
        QString text = QStringLiteral("[\n");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("  {\"id\": %1, \"name\": \"item \\\"%1\\\"\", \"tags\": [\"a\", {\"k\": null}], \"ok\": true},\n").arg(i);
        return text + QStringLiteral("  {}\n]\n");
    };
    const QString base = items(800);
    ASSERT_GT(base.size(), 48'000);
    const auto at = [](const QString& text, const QString& needle) { return text.indexOf(needle); };
    // Subtracting 2 from the start of item 41's line steps back over the line feed to the comma
    // after item 40. Dropping the last two units removes the closing bracket and its line feed. In
    // the last case the array is no longer the top level, so there are no regions to keep.
    checkRegionEdits("json", base, {
        {"a digit typed in a value", [&](QString t) { return t.insert(at(t, "\"id\": 77,") + 7, u'1'); }, true},
        {"an item added", [&](QString t) { return t.insert(at(t, "  {\"id\": 300,"), QStringLiteral("  [1, 2],\n")); }, true},
        {"the comma after an item removed", [&](QString t) { return t.remove(at(t, "  {\"id\": 41,") - 2, 1); }, true},
        {"a quote that opens a string to the line's end", [&](QString t) { return t.insert(at(t, "\"ok\": true},\n  {\"id\": 50,"), u'"'); }, true},
        {"the closing bracket deleted", [&](QString t) { return t.chopped(2); }, true},
        {"the array made an object's value", [&](QString t) { return t.prepend(QStringLiteral("{\"all\": ")); }, false},
    });

    // The pieces colour each item as the whole tree does: a text too short to
    // be cut is painted as the same text's start.
    const QString shortText = items(40);
    ASSERT_FALSE(TopLevelRegions::cut(QStringLiteral("json"), shortText).has_value());
    // The two texts agree up to the place where the short one ends its list and the long one goes
    // on with item 40, so only that part is compared.
    const qsizetype common = shortText.indexOf(QStringLiteral("  {}\n]"));
    const QStringList whole = paintedUnits(highlighter().highlight(shortText, "json", std::nullopt, 200'000), common);
    const QStringList pieces = paintedUnits(highlighter().highlight(base, "json", std::nullopt, 200'000), common);
    EXPECT_EQ(pieces, whole);
}

// A long text that is not cut into regions is queried in pieces between
// top-level nodes on several cores; joined, the pieces must give the list of
// one pass over the whole tree, also where a limit stops it before the last
// pieces, whatever spans the pieces' bounds: strings and brackets over many
// lines, decorators, nested definitions, a top-level node longer than a piece,
// an error in the middle.
TEST(Highlight, ALongTextQueriedInPiecesGivesTheOnePassList)
{
    const auto repeated = [](const QString& unit, qsizetype length) {
        QString text;
        // A fresh copy of the unit for each round, because replace changes the string it is called
        // on. The unit is never split, so the text may run a little over the length asked for.
        for (int i = 0; text.size() < length; ++i)
            text += QString(unit).replace(QStringLiteral("%1"), QString::number(i));
        return text;
    };
    // Built to mislead a division by lines: the docstring and the bracketed table hold lines at
    // column 0 that look like definitions or comments but lie inside a larger node.
    const QString functions = QStringLiteral(
        "@cache\n@register(name=\"f%1\",\n          kind=KIND)\ndef f%1(a, b=%1, *args, **kw):\n"
        "    \"\"\"Doc of f%1.\n\ndef not_code(x):\n    return x\n\"\"\"\n"
        "    def inner(c):\n        return c + a  # inner %1\n"
        "    total = a + \\\n        b\n    return inner(total), f\"{a!r:>%1}\"\n\n"
        "class Point%1(Base):\n    X_MAX = %1\n\n    @property\n    def x(self):\n        return self._x\n\n"
        "TABLE_%1 = [\n    1, 2,\n# a comment at column 0 inside brackets\ndef_like = 3,\n]\n"
        "print(len(TABLE_%1), 'x%1', None, True)\n\n");
    // At least 60,000 units in one top-level node, set between ordinary functions, so that a piece
    // has to hold it whole with others on both sides.
    const QString bigDict = QStringLiteral("CONFIG = {\n")
        + repeated(QStringLiteral("    \"key%1\": (%1, 'v%1', [None, %1.5]),\n"), 60'000) + QStringLiteral("}\n\n");
    const QString head = repeated(functions, 30'000);
    const QString tail = repeated(functions, 90'000);
    const struct {
        const char* name;
        const char* extension;
        QString text;
    } cases[] = {
        {"definitions, decorators, strings and brackets over lines", "py", repeated(functions, 450'000)},
        {"a top-level literal longer than a piece", "py", head + bigDict + tail},
        {"a module docstring holding code-like lines", "py",
         QStringLiteral("\"\"\"Module.\n\nclass Fake:\n    pass\n\"\"\"\n\n") + repeated(functions, 120'000)},
        {"an unclosed bracket in the middle", "py", head + QStringLiteral("broken = (1,\n\n") + tail},
        {"everything inside one class", "py",
         QStringLiteral("class All:\n")
             + repeated(QStringLiteral("    def m%1(self, a):\n        return a + %1\n\n"), 100'000)},
        {"a minified script on one line", "js",
         repeated(QStringLiteral("var a%1=function(b,c){return b+c*%1},s%1=\"x%1\";if(a%1(1,2)>%1){s%1+='y'}"), 150'000)},
        // Locals on every line: the locals take much of a limit, the highlights the room left.
        {"minified functions declaring locals", "js",
         repeated(QStringLiteral("function f%1(a,b){var c=a+b*%1;if(c>10){return \"s%1\"+c}else{return[a,b,{k:%1}]}};"),
                  150'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), 64 * 1024);
        const Tokens whole = TreeSitterHighlighter::onePassTokensForTesting(c.text, c.extension, 400'000);
        // More than 1000 tokens make sure that the limits of a half, a third and 700 below all
        // stop the list early.
        ASSERT_GT(whole.size(), 1000u);
        for (const qsizetype limit :
             {qsizetype(400'000), qsizetype(whole.size() / 2), qsizetype(whole.size() / 3), qsizetype(700)}) {
            SCOPED_TRACE(limit);
            const Tokens pieces = highlighter().highlight(c.text, c.extension, std::nullopt, limit);
            // The one-pass list is asked for again at each limit and not cut from the whole one,
            // so both sides apply the limit themselves.
            const Tokens onePass = TreeSitterHighlighter::onePassTokensForTesting(c.text, c.extension, limit);
            ASSERT_TRUE(pieces == onePass) << firstDifference(pieces, onePass).toStdString();
        }
    }
}
