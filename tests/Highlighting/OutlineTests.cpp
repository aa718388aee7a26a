#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <gtest/gtest.h>

namespace {

using Platform::TextRange;

TreeSitterHighlighter& highlighter() { return TreeSitterHighlighter::shared(); }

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

void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.extension; }

class Folds : public testing::TestWithParam<FoldCase> {};

TEST_P(Folds, CaptureTheLanguagesBlocks)
{
    EXPECT_EQ(foldTexts(QString::fromUtf8(GetParam().text), GetParam().extension), GetParam().folds);
}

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
        return std::string(info.param.extension) + std::to_string(info.index);
    });

struct SymbolCase {
    const char* extension;
    const char* text;
    std::vector<std::pair<QString, QString>> symbols; // name, kind
};

void PrintTo(const SymbolCase& c, std::ostream* out) { *out << c.extension; }

class Symbols : public testing::TestWithParam<SymbolCase> {};

TEST_P(Symbols, NameDefinitionsWithTheirKinds)
{
    std::vector<std::pair<QString, QString>> found;
    for (const auto& symbol : highlighter().symbols(QString::fromUtf8(GetParam().text), GetParam().extension))
        found.emplace_back(symbol.name, symbol.kind);
    EXPECT_EQ(found, GetParam().symbols);
}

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
    EXPECT_EQ(symbols[0].range, (TextRange{0, text.indexOf("pass") + 4}));

    QString many;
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
    EXPECT_EQ(h.highlightQueryError("txt"), "no query");
    EXPECT_EQ(h.highlightQueryError("ini"), "no query");
    EXPECT_EQ(h.highlightQueryError("py"), std::nullopt);
    EXPECT_EQ(h.queryTokenCount("x", "txt"), -1);
    EXPECT_EQ(h.queryTokenCount("x = 1\n", "py"),
              int(h.highlight("x = 1\n", "py", std::nullopt, 1000).size()) - h.localTokenCount("x = 1\n", "py"));
    EXPECT_EQ(h.localTokenCount("x", "txt"), 0);
    EXPECT_GT(h.localTokenCount("def f(a): return a\n", "py"), 0);
}

} // namespace
