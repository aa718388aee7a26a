#include <Korvex/Highlighting/HighlightOverlayWriter.h>
#include <Korvex/Highlighting/LuaPattern.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Platform/Text/OverlayLayers.h>

#include <gtest/gtest.h>

#include <map>

namespace {

// One distinct colour per token key, so a unit's final colour names its token.
const ThemeColors theme = {
    {"foreground", "#000001"}, {"keyword", "#000002"},   {"controlKeyword", "#000003"}, {"string", "#000004"},
    {"comment", "#000005"},    {"function", "#000006"},  {"type", "#000007"},           {"variable", "#000008"},
    {"constant", "#000009"},   {"number", "#00000a"},    {"property", "#00000b"},       {"attribute", "#00000c"},
    {"preprocessor", "#00000d"}, {"decorator", "#00000e"}, {"tag", "#00000f"},          {"operator", "#000010"},
};

QString keyOf(const QColor& color)
{
    for (auto it = theme.cbegin(); it != theme.cend(); ++it) {
        if (QColor(it.value()) == color)
            return it.key();
    }
    return color.name();
}

// What a view shows after the pass: the last run over each unit wins.
QStringList painted(const QString& text, const QString& language, const ThemeColors& colors = theme,
                    std::optional<Platform::TextRange> range = std::nullopt)
{
    QStringList units(text.size());
    const auto pass = SyntaxHighlighter::highlight(text, language, colors, range);
    if (!pass)
        return units;
    for (const ColorRun& run : pass->runs) {
        for (qsizetype i = run.range.location; i < run.range.end(); ++i)
            units[i] = keyOf(run.color);
    }
    return units;
}

QString at(const QString& text, const QString& language, const QString& word, int occurrence = 0)
{
    qsizetype index = -1;
    for (int i = 0; i <= occurrence; ++i)
        index = text.indexOf(word, index + 1);
    return painted(text, language).value(index);
}

TEST(SyntaxHighlighter, KeysWithoutTablesGetTheDefaultColourOnly)
{
    const auto pass = SyntaxHighlighter::highlight("def f(): pass", "txt", theme);
    ASSERT_TRUE(pass.has_value());
    ASSERT_EQ(pass->runs.size(), 1u);
    EXPECT_EQ(pass->runs[0], (ColorRun{{0, 13}, QColor("#000001")}));
    // Keys are compared exactly: upper-case keys have no table.
    EXPECT_EQ(SyntaxHighlighter::highlight("def f(): pass", "PY", theme)->runs.size(), 1u);
    EXPECT_TRUE(SyntaxHighlighter::rules("TS").empty());
}

// A long text is coloured around what is shown from a copy of that piece
// alone: the piece must give the runs that the whole text gives for its range,
// wherever the piece starts (inside a comment, a string, a word).
TEST(SyntaxHighlighter, APieceOfALongTextColoursAsTheWholeTextDoes)
{
    QString text;
    for (int i = 0; text.size() <= SyntaxHighlighter::semanticLimit; ++i)
        text += QStringLiteral("/* note %1 */ int value%1 = \"s%1\"; // tail\n#define X%1 0x%1\n").arg(i);
    const qsizetype middle = text.size() / 2;
    const Platform::TextRange windows[] = {
        {0, 3'000}, {middle, 4'000}, {middle + 3, 1'000}, {middle + 17, 2'500}, {text.size() - 1'500, 1'500}};
    for (const Platform::TextRange window : windows) {
        const auto whole = SyntaxHighlighter::highlight(text, "c", theme, window);
        const auto piece =
            SyntaxHighlighter::highlightPiece(text.mid(window.location, window.length), window.location, text.size(), "c", theme);
        ASSERT_TRUE(whole && piece) << window.location;
        EXPECT_EQ(piece->range, whole->range) << window.location;
        EXPECT_EQ(piece->runs, whole->runs) << window.location;
    }
    // The whole of a short text still gets its declared names.
    const QString shortText = QStringLiteral("struct Point { int x; };\nPoint p;\n");
    EXPECT_EQ(SyntaxHighlighter::highlightPiece(shortText, 0, shortText.size(), "c", theme)->runs,
              SyntaxHighlighter::highlight(shortText, "c", theme)->runs);
}

TEST(SyntaxHighlighter, EmptyTextsAndRangesOutsideTheTextPaintNothing)
{
    EXPECT_FALSE(SyntaxHighlighter::highlight("", "py", theme).has_value());
    EXPECT_FALSE(SyntaxHighlighter::highlight("abc", "py", theme, Platform::TextRange{10, 5}).has_value());
    const auto clipped = SyntaxHighlighter::highlight("abcdef", "py", theme, Platform::TextRange{4, 10});
    ASSERT_TRUE(clipped.has_value());
    EXPECT_EQ(clipped->range, (Platform::TextRange{4, 2}));
}

TEST(SyntaxHighlighter, StringsAndCommentsWinOverEverythingElse)
{
    struct Case {
        const char* language;
        const char* text;
        const char* word;
        int occurrence;
        const char* token;
    };
    const Case cases[] = {
        {"js", "let s = \"if return\";", "if", 0, "string"},
        {"js", "// if true\nx", "true", 0, "comment"},
        {"js", "if (x) {}", "if", 0, "controlKeyword"},     // over the function-call rule
        {"js", "x = true;", "true", 0, "constant"},         // constants come after control words
        {"c", "s = \"a // b\"; int x;", "b", 0, "comment"}, // "//" in a string starts a comment
        {"c", "s = \"a // b\";\nint x;", "int", 0, "keyword"},
        {"py", "s = \"# not\"  # yes", "not", 0, "comment"}, // the comment rule comes last
        {"rb", "s = \"# inside\" # after", "inside", 0, "string"}, // Ruby's comment rule comes first
        {"rb", "s = \"# inside\" # after", "after", 0, "comment"},
        {"sql", "select * FROM t -- note", "select", 0, "keyword"},
        {"sql", "select * FROM t -- note", "FROM", 0, "type"},     // capitalised, not a keyword
        {"sql", "select * FROM t -- note", "note", 0, "comment"},
        {"h", "  #include <a.h>\n", "#include", 0, "preprocessor"},
        {"json", "{\"key\": 1}", "key", 0, "string"},        // attribute first, then the string rule
        {"html", "<!-- a\n\"q\" -->", "a", 0, "comment"},
        {"html", "<!-- a\n\"q\" -->", "q", 0, "string"},
        {"md", "# Title\n> quote", "Title", 0, "keyword"},
        {"ini", "[section]\nkey = on ; x\n", "section", 0, "type"},
        {"ini", "[section]\nkey = on\n", "key", 0, "attribute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.text, c.language, c.word, c.occurrence), QString(c.token)) << c.language << ": " << c.text;
}

TEST(SyntaxHighlighter, DeclaredNamesAreColouredWhereverTheyOccur)
{
    const QString text = "def compute(x):\n    pass\ny = compute(1)\nz = 'compute'\n";
    EXPECT_EQ(at(text, "py", "compute", 1), "function");
    EXPECT_EQ(at(text, "py", "compute", 2), "string");
    // A later line assigning to the name turns it into a variable everywhere.
    const QString reassigned = text + "compute = 2\n";
    EXPECT_EQ(at(reassigned, "py", "compute", 1), "variable");
    // One-letter names are never recoloured.
    EXPECT_EQ(at("q = 1\nprint(q)\n", "py", "q", 1), "foreground");
    // The PHP variable pattern declares the name without its dollar sign.
    EXPECT_EQ(SyntaxHighlighter::semanticSymbols("$count = 1;", "php").value("count"), "variable");
    EXPECT_TRUE(SyntaxHighlighter::semanticSymbols("def long_name(): pass", "json").isEmpty());
}

// Declared names are found only as whole words, where `\bname\b` would
// find them: not inside longer words of any script, not before a combining
// mark, but next to punctuation, digits' edges and the text's ends.
TEST(SyntaxHighlighter, DeclaredNamesMatchWholeWordsOnly)
{
    const struct {
        const char* text;
        const char* word;
        int occurrence;
        bool declared;
    } cases[] = {
        {"def total_2(): pass\nx = total_2+1", "total_2", 1, true},
        {"def total_2(): pass\nx = total_2x", "total_2", 1, false},
        {"def total(): pass\nx = _total", "total", 1, false},
        {"def name(): pass\nx = \u03a9name", "name", 1, false},
        {"def name(): pass\nx = name\u00e9", "name", 1, false},
        {"def go(): pass\nx = go\u0301 + 1", "go", 1, false},
        {"def go(): pass\nx = (go)", "go", 1, true},
        {"def go(): pass\ngo", "go", 1, true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(at(text, "py", QString::fromUtf8(c.word), c.occurrence) == "function", c.declared) << c.text;
    }
}

TEST(SyntaxHighlighter, LargeTextsGetNoDeclaredNames)
{
    QString text = "def compute(): pass\ncompute\n";
    const qsizetype second = text.lastIndexOf("compute");
    text += QString(SyntaxHighlighter::semanticLimit + 1 - text.size(), QLatin1Char(' '));
    const auto units = painted(text, "py", theme, Platform::TextRange{0, 40});
    EXPECT_EQ(units[second], "foreground");
    EXPECT_EQ(units[0], "keyword");
}

TEST(SyntaxHighlighter, ColourFallbacksFollowTheTheme)
{
    const QString text = "if x";
    EXPECT_EQ(painted(text, "py", {{"foreground", "#123456"}}).value(0), "#123456");
    EXPECT_EQ(painted(text, "py", {}).value(0), "#d4d4d4");
    // A malformed colour falls back to the pass's default colour.
    EXPECT_EQ(painted(text, "py", {{"foreground", "#123456"}, {"controlKeyword", "oops"}}).value(0), "#123456");
}

TEST(SyntaxHighlighter, EveryTableRuleCompiles)
{
    // The tables are written out rule by rule; a rule that did not compile
    // would silently disappear.
    const std::pair<const char*, size_t> tables[] = {
        {"swift", 18}, {"js", 17}, {"py", 15}, {"c", 17}, {"java", 17}, {"sh", 15}, {"sql", 16}, {"json", 4},
        {"html", 6},   {"css", 6}, {"md", 6},  {"rb", 7}, {"php", 6},   {"lua", 7}, {"r", 6},    {"yaml", 6},
        {"toml", 7},
    };
    for (const auto& [key, count] : tables)
        EXPECT_EQ(SyntaxHighlighter::rules(key).size(), count) << key;
}

TEST(LuaPattern, TranslatesClassesAnchorsAndSets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"^%u", "^[A-Z]"},
        {"^[%u_]+$", "^[A-Z\\x{5f}]+$"},
        {"%d+%.%d*", "[0-9]+\\x{2e}[0-9]*"},
        {"a.-b", "a[\\s\\S]*?b"},
        {"%S", "[^\\t\\n\\x{0B}\\f\\r ]"},
    };
    for (const auto& [lua, icu] : cases)
        EXPECT_EQ(luaPatternToIcu(lua), QString(icu)) << lua;
    EXPECT_EQ(luaPatternToIcu("%b()"), std::nullopt);
    EXPECT_EQ(luaPatternToIcu("[abc"), std::nullopt);
}

// Stands for a view's overlay layers.
struct FakeView {
    std::vector<std::string> calls;
    void replaceOverlays(int layer, Platform::TextRange cleared, const std::vector<Platform::Overlay>& runs)
    {
        QString call = QStringLiteral("replace %1 ").arg(layer);
        call += cleared.isValid() ? QStringLiteral("%1+%2").arg(cleared.location).arg(cleared.length) : QStringLiteral("all");
        for (const Platform::Overlay& run : runs)
            call += QStringLiteral(" %1+%2 %3").arg(run.range.location).arg(run.range.length).arg(run.style.foreground.name());
        calls.push_back(call.toStdString());
    }
};

TEST(HighlightOverlayWriter, ReplacesOnlyItsOwnLayerInOneCall)
{
    FakeView view;
    const ColorRuns runs = {{{0, 2}, QColor("#ff0000")}, {{1, 3}, QColor("#00ff00")}};
    HighlightOverlayWriter::write(view, 7, runs, Platform::TextRange{0, 10});
    HighlightOverlayWriter::write(view, 8, runs);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"replace 7 0+10 0+2 #ff0000 1+3 #00ff00",
                                                    "replace 8 all 0+2 #ff0000 1+3 #00ff00"}));
}

// A view's overlay layers as the editor keeps them.
struct LayersView {
    Platform::OverlayLayers layers;
    void replaceOverlays(int layer, Platform::TextRange cleared, std::vector<Platform::Overlay> runs)
    {
        layers.replace(layer, cleared, std::move(runs));
    }
    std::vector<Platform::Overlay> overlaysInRange(int layer, Platform::TextRange range) const
    {
        return layers.inRange(layer, range);
    }
    std::vector<Platform::Overlay> overlays(int layer) const { return layers.runs(layer); }
    // The colour on each unit of the first `length`.
    QStringList units(int layer, qsizetype length) const
    {
        QStringList colours(length);
        for (const Platform::Overlay& run : layers.runs(layer)) {
            for (qsizetype i = run.range.location; i < run.range.end() && i < length; ++i)
                colours[i] = run.style.foreground.name();
        }
        return colours;
    }
};

// A pass over a changed range tells which units it painted differently, so
// that only their lines are painted again: never fewer than the units whose
// colour changed, and nothing when the pass gave back the same colours.
TEST(HighlightOverlayWriter, TellsWhereAPassChangedThePainting)
{
    const QColor red("#ff0000"), green("#00ff00"), blue("#0000ff");
    const ColorRuns shown = {{{0, 4}, red}, {{6, 3}, green}, {{12, 5}, blue}, {{20, 2}, red}, {{30, 4}, green}};
    struct Case {
        const char* name;
        Platform::TextRange cleared;
        ColorRuns runs;
        std::optional<Platform::TextRange> changed;
    };
    const Case cases[] = {
        {"the same colours again", {5, 20}, {{{6, 3}, green}, {{12, 5}, blue}, {{20, 2}, red}}, std::nullopt},
        {"the same colours, runs painted over each other", {5, 20}, {{{6, 3}, red}, {{6, 3}, green}, {{12, 5}, blue}, {{20, 2}, red}}, std::nullopt},
        {"one colour changed", {5, 20}, {{{6, 3}, green}, {{12, 5}, red}, {{20, 2}, red}}, Platform::TextRange{12, 5}},
        {"a run shortened", {5, 20}, {{{6, 3}, green}, {{12, 4}, blue}, {{20, 2}, red}}, Platform::TextRange{12, 5}},
        {"a run added in a gap", {5, 20}, {{{6, 3}, green}, {{10, 1}, red}, {{12, 5}, blue}, {{20, 2}, red}}, Platform::TextRange{10, 1}},
        {"a run removed", {5, 20}, {{{6, 3}, green}, {{20, 2}, red}}, Platform::TextRange{12, 5}},
        {"everything removed", {5, 20}, {}, Platform::TextRange{6, 16}},
        {"a run reaching past the cleared range", {5, 20}, {{{6, 3}, green}, {{12, 5}, blue}, {{20, 12}, red}}, Platform::TextRange{20, 12}},
        {"a cleared range cutting two runs", {2, 5}, {{{2, 2}, red}}, Platform::TextRange{6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayersView view;
        HighlightOverlayWriter::write(view, 3, shown);
        const QStringList before = view.units(3, 40);
        const auto changed = HighlightOverlayWriter::writeChanges(view, 3, c.runs, c.cleared);
        EXPECT_EQ(changed, c.changed);
        const QStringList after = view.units(3, 40);
        for (qsizetype i = 0; i < 40; ++i) {
            if (!changed || !changed->contains(i)) {
                EXPECT_EQ(before[i], after[i]) << "unit " << i << " changed outside " << (changed ? changed->location : -1);
            }
        }
    }
}

// A language server's tokens replace the whole layer: the answer that repeats
// what is shown repaints nothing, one that differs in one token only that token.
TEST(HighlightOverlayWriter, TellsWhereAWholeLayerChangedThePainting)
{
    const QColor red("#ff0000"), green("#00ff00");
    const auto overlays = [](std::initializer_list<std::pair<Platform::TextRange, QColor>> runs) {
        std::vector<Platform::Overlay> made;
        for (const auto& [range, colour] : runs) {
            Platform::OverlayStyle style;
            style.foreground = colour;
            made.push_back({range, style});
        }
        return made;
    };
    struct Case {
        const char* name;
        std::vector<Platform::Overlay> answer;
        std::optional<Platform::TextRange> changed;
    };
    const Case cases[] = {
        {"the same tokens", overlays({{{0, 4}, red}, {{10, 3}, green}, {{40, 5}, red}}), std::nullopt},
        {"one token's colour", overlays({{{0, 4}, red}, {{10, 3}, red}, {{40, 5}, red}}), Platform::TextRange{10, 3}},
        {"a token more", overlays({{{0, 4}, red}, {{10, 3}, green}, {{20, 2}, green}, {{40, 5}, red}}), Platform::TextRange{20, 2}},
        {"no tokens", {}, Platform::TextRange{0, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayersView view;
        view.replaceOverlays(5, Platform::TextRange::none(), overlays({{{0, 4}, red}, {{10, 3}, green}, {{40, 5}, red}}));
        EXPECT_EQ(HighlightOverlayWriter::replaceLayerChanges(view, 5, c.answer), c.changed);
        EXPECT_EQ(view.overlays(5), c.answer);
    }

    // Generated layers and answers (runs recoloured, shortened and dropped):
    // the layer ends up as a whole replacement leaves it, and every unit whose
    // colour changed lies in the span returned.
    const QColor palette[] = {red, green, QColor("#0000ff")};
    quint32 seed = 7;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    const auto generated = [&](qsizetype length) {
        std::vector<Platform::Overlay> runs;
        for (qsizetype at = next(4); at < length; at += 1 + next(6)) {
            Platform::OverlayStyle style;
            style.foreground = palette[next(3)];
            const qsizetype end = std::min<qsizetype>(length, at + 1 + next(5));
            runs.push_back({Platform::TextRange::fromBounds(at, end), style});
            at = end;
        }
        return runs;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Platform::Overlay> shown = generated(300);
        std::vector<Platform::Overlay> answer = shown;
        const int changes = int(next(4));
        for (int change = 0; change < changes && !answer.empty(); ++change) {
            const size_t at = next(quint32(answer.size()));
            switch (next(3)) {
            case 0: answer[at].style.foreground = palette[next(3)]; break;
            case 1: answer.erase(answer.begin() + qsizetype(at)); break;
            default: answer[at].range.length = std::max<qsizetype>(1, answer[at].range.length - 1); break;
            }
        }
        LayersView partly, whole;
        partly.replaceOverlays(5, Platform::TextRange::none(), shown);
        whole.replaceOverlays(5, Platform::TextRange::none(), shown);
        const QStringList before = partly.units(5, 300);
        const auto changed = HighlightOverlayWriter::replaceLayerChanges(partly, 5, answer);
        whole.replaceOverlays(5, Platform::TextRange::none(), answer);
        ASSERT_EQ(partly.overlays(5), whole.overlays(5));
        const QStringList after = partly.units(5, 300);
        for (qsizetype i = 0; i < 300; ++i) {
            if (before[i] != after[i]) {
                ASSERT_TRUE(changed && changed->contains(i)) << "unit " << i;
            }
        }
    }
}

} // namespace
