/*
 * Tests the fold ranges and the symbol outline that the shared highlighter derives from a text.
 * The first half runs small samples per language and compares complete, ordered results. The
 * second half follows editing sessions: a session's outline has to equal that of a fresh parse,
 * while counters show how much parsing and querying it took. Since the highlighter and its
 * counters are shared by all tests, counts are compared as differences, session ids are unique,
 * and each session is cleared at the end.
 */
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <gtest/gtest.h>

#include <QUuid>

#include <functional>

namespace {

using Platform::TextRange;

TreeSitterHighlighter& highlighter() { return TreeSitterHighlighter::shared(); }

// Cuts each range out of the text in the order the highlighter returns it. Nested folds therefore
// repeat their text: an inner block appears within its parent's string and again as its own entry.
QStringList foldTexts(const QString& text, const QString& extension)
{
    QStringList texts;
    for (const TextRange range : highlighter().foldRanges(text, extension))
        texts.append(text.mid(range.location, range.length));
    return texts;
}

struct FoldCase {
    const char* extension;
    const char* text;
    QStringList folds; // the folded texts, sorted by start
};

// GoogleTest finds this overload by the argument's type and uses it to name the parameter in
// messages, in place of a dump of the struct's bytes.
void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.extension; }

class Folds : public testing::TestWithParam<FoldCase> {};

TEST_P(Folds, CaptureTheLanguagesBlocks)
{
    EXPECT_EQ(foldTexts(QString::fromUtf8(GetParam().text), GetParam().extension), GetParam().folds);
}

// A parent comes before its child because it starts earlier: in the HTML sample the div starts at
// 0 and the p at 5. Whether the last newline belongs to a fold differs by language: the Python
// function ends before it, the TOML table after it. An empty list is a result too and fails as
// soon as a fold appears.
INSTANTIATE_TEST_SUITE_P(
    Languages, Folds,
    testing::Values(
        // The function, then the nested compound statement; the outer body is
        // no fold of its own.
        FoldCase{"c", "int f(void) {\n  { int x; }\n}\n", {"int f(void) {\n  { int x; }\n}", "{ int x; }"}},
        FoldCase{"c", "#include <a.h>\n#include <b.h>\n", {"#include <a.h>\n", "#include <b.h>\n"}},
        FoldCase{"py", "def f(a):\n    return a\n", {"def f(a):\n    return a", "(a)"}},
        FoldCase{"js", "function f() {\n  return 1;\n}\n", {}},
        FoldCase{"ts", "interface A {\n  x: number;\n}\nfunction f() {}\n", {"interface A {\n  x: number;\n}"}},
        FoldCase{"tsx", "enum E { A }\n", {"enum E { A }"}},
        FoldCase{"java", "class A {\n  A() { f(1); }\n}\n", {"{\n  A() { f(1); }\n}", "A() { f(1); }", "(1)"}},
        FoldCase{"lua", "local t = {\n  1\n}\n", {"{\n  1\n}"}},
        FoldCase{"toml", "[a]\nb = [1, 2]\n", {"[a]\nb = [1, 2]\n", "[1, 2]"}},
        FoldCase{"yaml", "a:\n  - 1\n", {"a:\n  - 1\n", "- 1"}},
        FoldCase{"html", "<div><p>x</p></div>\n", {"<div><p>x</p></div>", "<p>x</p>"}},
        FoldCase{"xml", "<a><!-- c --></a>\n", {"<a><!-- c --></a>", "<!-- c -->"}},
        FoldCase{"rb", "def f\n  1\nend\n", {"def f\n  1\nend"}},
        FoldCase{"sh", "f() {\n  echo 1\n}\n", {"f() {\n  echo 1\n}"}},
        FoldCase{"sql", "SELECT 1;\n", {"SELECT 1"}},
        FoldCase{"kt", "class A {\n  fun f() {}\n}\n", {"{\n  fun f() {}\n}", "{}"}},
        FoldCase{"cs", "class A {\n  void F() {}\n}\n", {"{\n  void F() {}\n}", "{}"}},
        FoldCase{"md", "# T\n\n```\ncode\n```\n", {"# T\n\n```\ncode\n```\n", "```\ncode\n```\n"}},
        FoldCase{"scss", "a { b { c: d; } }\n", {}},
        FoldCase{"go", "func f() {}\n", {}},    // no folds text
        FoldCase{"txt", "anything\n", {}}),
    [](const testing::TestParamInfo<FoldCase>& info) {
        // Test names must be unique within the suite and c occurs twice, so the index is appended:
        // c0 and c1.
        return std::string(info.param.extension) + std::to_string(info.index);
    });

struct SymbolCase {
    const char* extension;
    const char* text;
    std::vector<std::pair<QString, QString>> symbols; // name, kind
};

void PrintTo(const SymbolCase& c, std::ostream* out) { *out << c.extension; }

class Symbols : public testing::TestWithParam<SymbolCase> {};

// The vectors are compared whole, so the order of the symbols and repeated entries count as well
// as names and kinds.
TEST_P(Symbols, NameDefinitionsWithTheirKinds)
{
    std::vector<std::pair<QString, QString>> found;
    for (const auto& symbol : highlighter().symbols(QString::fromUtf8(GetParam().text), GetParam().extension))
        found.emplace_back(symbol.name, symbol.kind);
    EXPECT_EQ(found, GetParam().symbols);
}

// A definition may be reported twice when its name is captured on its own as well: the Ruby sample
// gives A as class and as name, then m as method and as name, four entries for two definitions.
INSTANTIATE_TEST_SUITE_P(
    Languages, Symbols,
    testing::Values(
        SymbolCase{"py", "class A:\n    def m(self): pass\n", {{"A", "class"}, {"m", "function"}}},
        // A reference has no definition capture: its kind comes from the name capture.
        SymbolCase{"js", "function f() {}\ng();\n", {{"f", "function"}, {"g", "name"}}},
        SymbolCase{"c", "struct S { int x; };\nint main(void) { return 0; }\n", {{"S", "class"}, {"main", "function"}}},
        SymbolCase{"go", "package p\nfunc F() {}\n", {{"p", "name"}, {"F", "function"}}},
        SymbolCase{"java", "class A { void m() {} }\n", {{"A", "class"}, {"m", "method"}}},
        SymbolCase{"rs", "fn main() {}\nstruct S;\n", {{"main", "function"}, {"S", "class"}}},
        SymbolCase{"kt", "class A\nfun f() = g()\n", {{"A", "class"}, {"f", "function"}, {"g", "name"}}},
        SymbolCase{"rb", "class A\n  def m; end\nend\n", {{"A", "class"}, {"A", "name"}, {"m", "method"}, {"m", "name"}}},
        SymbolCase{"json", "{}\n", {}},
        SymbolCase{"sh", "f() { :; }\n", {}}),
    [](const testing::TestParamInfo<SymbolCase>& info) {
        return std::string(info.param.extension) + std::to_string(info.index);
    });

TEST(Symbols, RangeIsTheDefinitionsAndStopsAtTheLimit)
{
    const QString text = "def f():\n    pass\n";
    const auto symbols = highlighter().symbols(text, "py");
    ASSERT_EQ(symbols.size(), 1u);
    // The range covers the whole definition and not just the name: "pass" starts at 13, so the
    // length is 17 and the final newline stays outside.
    EXPECT_EQ(symbols[0].range, (TextRange{0, text.indexOf("pass") + 4}));

    QString many;
    // Each line defines one function, so the text holds 50 symbols more than the limit and the
    // result has to be cut to exactly the limit.
    for (int i = 0; i < TreeSitterHighlighter::symbolLimit + 50; ++i)
        many += QStringLiteral("def f%1(): pass\n").arg(i);
    EXPECT_EQ(highlighter().symbols(many, "py").size(), size_t(TreeSitterHighlighter::symbolLimit));
}

TEST(Diagnostics, ReportParsesAndQueries)
{
    auto& h = highlighter();
    EXPECT_EQ(h.parseDescription("x", "txt"), "<no language>");
    EXPECT_EQ(h.parseDescription("x = 1\n", "py"),
              "(module (expression_statement (assignment left: (identifier) right: (integer))))");
    // An unknown extension and a known language without a query give the same answer; nullopt is
    // kept for a query that compiles.
    EXPECT_EQ(h.highlightQueryError("txt"), "no query");
    EXPECT_EQ(h.highlightQueryError("ini"), "no query");
    EXPECT_EQ(h.highlightQueryError("py"), std::nullopt);
    // With no query the count is -1, which sets it apart from a query that matched nothing. The
    // local count below has no such mark and gives 0.
    EXPECT_EQ(h.queryTokenCount("x", "txt"), -1);
    // The highlighter's tokens are those of the query plus those of the locals, so the query's
    // share is the total minus the local count. The limit of 1000 is far above what this short
    // line yields, so nothing is cut from the total.
    EXPECT_EQ(h.queryTokenCount("x = 1\n", "py"),
              int(h.highlight("x = 1\n", "py", std::nullopt, 1000).size()) - h.localTokenCount("x = 1\n", "py"));
    EXPECT_EQ(h.localTokenCount("x", "txt"), 0);
    EXPECT_GT(h.localTokenCount("def f(a): return a\n", "py"), 0);
}

} // namespace

namespace {

// A fresh id keeps a test from meeting trees that another test left in the shared highlighter.
QString uniqueSession() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A long C text the colouring parses region by region. Its macro lines without
// a semicolon make the whole text's tree an ERROR root.
QString regionCText(int items, bool errors)
{
    QString text = QStringLiteral("#include <linux/sched.h>\n\n");
    // Item i brings a macro, struct load_i and function update_i, so the outline gets at least two
    // symbols from it. The number in each name lets an edit find one item exactly.
    for (int i = 0; i < items; ++i) {
        text += QStringLiteral("/* load %1 */\n#define SHIFT_%1 (BASE + %1)\nstruct load_%1 {\n\tunsigned long weight;\n};\n\n"
                               "static int update_%1(struct rq *rq, int flags)\n{\n\tint ret = %1;\n\n"
                               "\tif (flags & 2)\n\t\treturn -1;\n\treturn ret + rq->nr;\n}\n\n").arg(i);
        text += errors ? QStringLiteral("SCHED_WARN_ON(load_%1)\n\n").arg(i) : QStringLiteral("EXPORT_SYMBOL(update_%1);\n\n").arg(i);
    }
    return text;
}

// One step of an editing session. The function receives the text as the previous edits left it and
// returns the new one, so the steps of a case build on each other and their order matters.
struct OutlineEdit {
    const char* name;
    std::function<QString(QString)> apply;
    int regionQueries; // regions the outline queries again after the edit; -1: not region by region
};

struct OutlineCase {
    const char* name;
    const char* extension;
    QString text;
    std::vector<OutlineEdit> edits;
};

// Inserts at a distance from the first occurrence of the anchor: for "helper", 6 and "_two" the
// name becomes helper_two. The anchor has to occur in the text, because indexOf gives -1 otherwise
// and the insertion would land elsewhere.
QString insertedAt(QString text, const QString& anchor, qsizetype past, const QString& typed)
{
    return text.insert(text.indexOf(anchor) + past, typed);
}

// The outline of a document is a fresh parse's, text after text as the user
// edits, and the whole text is parsed once at most: with colours, from the
// colouring's trees (a text parsed region by region queries only the regions
// an edit changed); without, from a tree of its own parsed again incrementally.
TEST(OutlineSessions, GiveAFreshParsesSymbolsAfterEachEdit)
{
    const QString py = QStringLiteral("class A:\n    def run(self):\n        return 1\n\ndef helper(x):\n    return x\n");
    const QString js = QStringLiteral("function f(a) { return g(a); }\nclass K { m() {} }\nconst h = () => 1;\n");
    // The 19 characters removed in the script case are the class line together with its newline.
    const OutlineCase cases[] = {
        {"python", "py", py,
         {{"typed in a name", [](QString t) { return insertedAt(t, "helper", 6, "_two"); }, -1},
          {"a function added", [](QString t) { return t + "\ndef later():\n    pass\n"; }, -1}}},
        {"script", "js", js,
         {{"a class removed", [](QString t) { return t.remove(t.indexOf("class K"), 19); }, -1},
          {"a call typed", [](QString t) { return insertedAt(t, "return g(a)", 0, "k(); "); }, -1}}},
        {"short C", "c", "int main(void) { return 0; }\n",
         {{"a struct added", [](QString t) { return "struct S { int x; };\n" + t; }, -1}}},
        {"long C with an ERROR root", "c", regionCText(300, true),
         {{"a key typed in a function", [](QString t) { return insertedAt(t, "int ret = 7;", 10, "1"); }, 1},
          {"a name changed", [](QString t) { return insertedAt(t, "update_150(", 10, "_x"); }, 1},
          {"a function added between two",
           [](QString t) { return insertedAt(t, "/* load 40 */", 0, "int extra(void)\n{\n\treturn 1;\n}\n\n"); }, 2},
          {"the blank line that cuts removed", [](QString t) { return t.remove(t.indexOf("}\n\nSCHED_WARN_ON(load_9)") + 1, 1); }, 1},
          {"an item deleted",
           [](QString t) {
               // Removes item 60 from its comment up to the comment of item 61, macro line
               // included; one region is queried again.
               const auto from = t.indexOf("/* load 60 */");
               return t.remove(from, t.indexOf("/* load 61 */") - from);
           }, 1},
          {"a whole region deleted",
           [](QString t) {
               // Takes out the function and the blank line after it. The regions that remain keep
               // their text, so none is queried again.
               const auto from = t.indexOf("static int update_70(");
               return t.remove(from, t.indexOf("SCHED_WARN_ON(load_70)") - from);
           }, 0},
          {"the last character deleted", [](QString t) { return t.chopped(1); }, 1}}},
        {"long C", "c", regionCText(300, false),
         {{"a key typed in a struct", [](QString t) { return insertedAt(t, "struct load_99 {", 16, "\n\tint y;"); }, 1}}},
    };
    auto& h = highlighter();
    for (const bool coloured : {true, false}) {
        for (const OutlineCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (coloured ? ", coloured" : ", colours off"));
            const QString id = uniqueSession();
            QString text = c.text;
            // The colouring has to see the new text before the outline does, since its trees serve
            // the outline only while they describe the same text.
            if (coloured)
                h.highlight(text, c.extension, id, 200'000);
            EXPECT_EQ(h.symbols(text, c.extension, id), h.symbols(text, c.extension));
            for (const OutlineEdit& edit : c.edits) {
                SCOPED_TRACE(edit.name);
                const QString before = text;
                text = edit.apply(text);
                // An edit without effect would leave nothing to parse again and make the checks
                // below meaningless.
                ASSERT_NE(text, before);
                if (coloured)
                    h.highlight(text, c.extension, id, 200'000);
                // The counters are read after the colouring and directly before the session's
                // outline, so that the differences belong to that one call.
                const int parses = h.outlineParseCountForTesting();
                const int treeParses = h.outlineTreeParseCountForTesting();
                const int queries = h.outlineRegionQueryCountForTesting();
                const auto fromSession = h.symbols(text, c.extension, id);
                // The session's outline must not count as a parse from scratch. Without colours
                // its own tree is parsed again exactly once instead; with colours the regions
                // queried are counted where the case gives a number.
                EXPECT_EQ(h.outlineParseCountForTesting(), parses);
                if (!coloured)
                    EXPECT_EQ(h.outlineTreeParseCountForTesting(), treeParses + 1);
                else if (edit.regionQueries >= 0)
                    EXPECT_EQ(h.outlineRegionQueryCountForTesting() - queries, edit.regionQueries);
                // Called only after the counters are checked, because an outline without a session
                // raises the parse count itself.
                const auto fresh = h.symbols(text, c.extension);
                // Two empty lists would be equal as well and hide an outline that finds nothing.
                EXPECT_FALSE(fresh.empty());
                EXPECT_EQ(fromSession, fresh);
            }
            h.clearSession(id);
        }
    }
}

// The outline's own trees are as many as the sessions, the least recently
// used dropped first, and go with their session, or once the colouring holds
// the text.
TEST(OutlineSessions, OwnTreesAreBoundedAndDropped)
{
    auto& h = highlighter();
    const QString text = QStringLiteral("def f():\n    pass\n");
    const QString a = uniqueSession(), b = uniqueSession(), c = uniqueSession();
    // No colouring comes first, so each of the three sessions gets an outline tree of its own.
    for (const QString& id : {a, b, c})
        h.symbols(text, "py", id);
    // Two trees remain of three: a was used least recently and is gone. The list runs from the
    // oldest use to the latest.
    EXPECT_EQ(h.outlineTreeOrderForTesting(), (QStringList{b, c}));
    h.clearSession(b);
    EXPECT_EQ(h.outlineTreeOrderForTesting(), QStringList{c});
    // Once the colouring holds the same text, the outline's own tree for c is no longer needed and
    // is dropped.
    h.highlight(text, "py", c, 1000);
    EXPECT_TRUE(h.outlineTreeOrderForTesting().isEmpty());
    const int parses = h.outlineParseCountForTesting();
    EXPECT_EQ(h.symbols(text, "py", c), h.symbols(text, "py"));
    EXPECT_EQ(h.outlineParseCountForTesting(), parses + 1); // the fresh one only
    EXPECT_TRUE(h.outlineTreeOrderForTesting().isEmpty());
    for (const QString& id : {a, c})
        h.clearSession(id);
}

// A session whose colours are not yet of the outline's text, a first outline
// without colours, or none asked: the outline parses the text itself.
TEST(OutlineSessions, ATextTheRegionsDoNotDescribeIsParsed)
{
    auto& h = highlighter();
    const QString text = regionCText(300, true);
    const QString id = uniqueSession();
    h.highlight(text, "c", id, 200'000);
    // The session's colours still belong to the text before this keystroke, which turns 7 into 17,
    // so its regions do not fit the text asked for.
    const QString typed = insertedAt(text, "int ret = 7;", 10, "1");
    for (const auto& [name, session] : {std::pair{"typed since the colours", std::optional(id)},
                                        std::pair{"no session", std::optional(uniqueSession())},
                                        std::pair{"no session asked", std::optional<QString>()}}) {
        SCOPED_TRACE(name);
        const int parses = h.outlineParseCountForTesting();
        EXPECT_EQ(h.symbols(typed, "c", session), h.symbols(typed, "c"));
        // One parse is for the session's outline and one for the fresh outline it is compared
        // with.
        EXPECT_EQ(h.outlineParseCountForTesting(), parses + 2);
        if (session)
            h.clearSession(*session);
    }
}

// The limit counts over the regions in order: the regions past it are never
// queried, also after an edit among them.
TEST(OutlineSessions, StopAtTheLimitAcrossRegions)
{
    auto& h = highlighter();
    // Were the limit 1000, this would make 600 items with at least 1200 symbols, so the outline
    // has to stop well before the last region.
    QString text = regionCText(TreeSitterHighlighter::symbolLimit / 2 + 100, false);
    const QString id = uniqueSession();
    // The small limit here applies to the colour tokens only; the outline below still reaches its
    // own limit.
    h.highlight(text, "c", id, 10);
    const auto fromSession = h.symbols(text, "c", id);
    EXPECT_EQ(fromSession.size(), size_t(TreeSitterHighlighter::symbolLimit));
    EXPECT_EQ(fromSession, h.symbols(text, "c"));

    // With a limit of 1000 this edits item 550, which at least 1100 symbols precede, so the change
    // lies behind everything the outline returns.
    text = insertedAt(text, QStringLiteral("int ret = %1;").arg(TreeSitterHighlighter::symbolLimit / 2 + 50), 10, "1");
    h.highlight(text, "c", id, 10);
    const int queries = h.outlineRegionQueryCountForTesting();
    // The earlier list still holds, ranges included, because the insertion moves only text after
    // the listed symbols.
    EXPECT_EQ(h.symbols(text, "c", id), fromSession);
    EXPECT_EQ(h.outlineRegionQueryCountForTesting(), queries);
    h.clearSession(id);
}

} // namespace
