// Every query text compiles against the grammar it is run with, and a small
// sample per language yields tokens of the kinds its highlights promise.
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Highlighting/TreeSitterQueries.h>
#include <Korvex/Highlighting/TreeSitterQuery.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// One extension per language identifier that has a grammar.
const std::map<QString, QString>& extensionByLanguage()
{
    // The tables are keyed by language while grammars are looked up by extension, so this map
    // leads from one to the other. A language added to a table needs an entry here too. The map is
    // built once, on the first call, and handed out by reference.
    static const std::map<QString, QString> map = {
        {"python", "py"}, {"json", "json"}, {"javascript", "js"}, {"typescript", "ts"}, {"tsx", "tsx"},
        {"c", "c"}, {"cpp", "cpp"}, {"css", "css"}, {"go", "go"}, {"rust", "rs"}, {"swift", "swift"},
        {"java", "java"}, {"kotlin", "kt"}, {"csharp", "cs"}, {"php", "php"}, {"lua", "lua"}, {"r", "r"},
        {"yaml", "yaml"}, {"objc", "m"}, {"scala", "scala"}, {"ruby", "rb"}, {"html", "html"}, {"xml", "xml"},
        {"scss", "scss"}, {"toml", "toml"}, {"bash", "sh"}, {"markdown", "md"}, {"sql", "sql"},
    };
    return map;
}

TEST(QueryTables, HoldTheExpectedLanguages)
{
    // The totals differ because folds, locals and tags exist only for some of the languages that
    // have highlights. Adding or dropping a language in a table means changing its number here.
    EXPECT_EQ(TreeSitterQueries::highlights().size(), 28); // every identifier but "ini"
    EXPECT_EQ(TreeSitterQueries::folds().size(), 21);
    EXPECT_EQ(TreeSitterQueries::locals().size(), 19);
    EXPECT_EQ(TreeSitterQueries::tags().size(), 18);
    // Some languages use another's text unchanged: C++ takes the folds of C, Objective-C its tags,
    // and TSX the locals of TypeScript.
    EXPECT_EQ(TreeSitterQueries::folds().value("cpp"), TreeSitterQueries::folds().value("c"));
    EXPECT_EQ(TreeSitterQueries::tags().value("objc"), TreeSitterQueries::tags().value("c"));
    EXPECT_EQ(TreeSitterQueries::locals().value("tsx"), TreeSitterQueries::locals().value("typescript"));
    // Inherited highlights come first.
    EXPECT_TRUE(TreeSitterQueries::highlights().value("cpp").startsWith(TreeSitterQueries::highlights().value("c")));
    EXPECT_TRUE(TreeSitterQueries::highlights().value("objc").startsWith(TreeSitterQueries::highlights().value("c")));
}

TEST(QueryTables, EveryTextCompilesAgainstItsGrammar)
{
    // Each row holds the address of a table, not a copy, so the tables have to outlive the loop.
    const std::pair<const char*, const QHash<QString, QString>*> tables[] = {
        {"highlights", &TreeSitterQueries::highlights()},
        {"folds", &TreeSitterQueries::folds()},
        {"locals", &TreeSitterQueries::locals()},
        {"tags", &TreeSitterQueries::tags()},
    };
    // Runs each text of the four tables against the grammar of its own language. This also covers
    // shared and inherited texts: the folds of C, for example, have to compile against the C++
    // grammar as well, where a node name the grammar does not know would make the query fail.
    for (const auto& [kind, table] : tables) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            SCOPED_TRACE(std::string(kind) + " " + it.key().toStdString());
            // Stops here with a readable failure, because at() in the next step throws for a
            // language the map lacks.
            ASSERT_TRUE(extensionByLanguage().contains(it.key()));
            const TSLanguage* grammar = TreeSitterHighlighter::language(extensionByLanguage().at(it.key()));
            ASSERT_NE(grammar, nullptr);
            // Compiling gives either a query or an error text. The message after the check is
            // evaluated only when the check fails, so the error is read only when there is no
            // query.
            const auto query = TreeSitterQuery::compile(grammar, it.value());
            EXPECT_TRUE(query.has_value()) << query.error().toStdString();
        }
    }
}

TEST(QueryTables, ThePacksAreLoadedAndSpeakASupportedAbi)
{
    // The extensions stand for languages whose grammars come from packs, so a null grammar here
    // means that a pack is missing or did not load.
    for (const char* extension : {"sh", "cs", "kt", "m", "php", "rb", "rs", "scala", "sql"}) {
        SCOPED_TRACE(extension);
        const TSLanguage* grammar = TreeSitterHighlighter::language(extension);
        ASSERT_NE(grammar, nullptr);
        // A parser accepts a grammar only if its ABI version lies between these two bounds, both
        // included. A pack built for a newer ABI than the library knows would fail the upper
        // check, an outdated one the lower.
        EXPECT_GE(ts_language_abi_version(grammar), TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION);
        EXPECT_LE(ts_language_abi_version(grammar), TREE_SITTER_LANGUAGE_VERSION);
    }
}

// One sample text with the token kinds it has to yield. The set is a minimum: kinds beyond it are
// accepted, and neither position nor number of tokens is compared.
struct Sample {
    const char* extension;
    const char* text;
    std::set<std::string> kinds; // token kinds the sample must yield
};

// Lets GoogleTest print the extension for a failing sample instead of the struct's raw bytes.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.extension; }

class SampleTokens : public testing::TestWithParam<Sample> {};

TEST_P(SampleTokens, YieldExpectedKinds)
{
    const Sample& sample = GetParam();
    // No session is given, so each sample is coloured on its own and leaves no state for the next.
    // The limit is far above what such short texts yield, so no expected kind can be lost to it.
    const auto tokens = TreeSitterHighlighter::shared().highlight(QString::fromUtf8(sample.text),
                                                                  sample.extension, std::nullopt, 200'000);
    // Reduces the tokens to the set of distinct kinds, since a kind may occur many times in one
    // text.
    std::set<std::string> kinds;
    for (const auto& token : tokens)
        kinds.insert(token.token.toStdString());
    // Each missing kind is reported by itself and the loop goes on, so one run shows all the gaps
    // of a language.
    for (const auto& kind : sample.kinds)
        EXPECT_TRUE(kinds.contains(kind)) << "no " << kind << " token";
}

// The kinds follow each language's own highlights, so the same construct may differ: the 1 in the
// Rust sample counts as constant, the one in Python as number. The Markdown sample expects number,
// and its only digit stands in the fenced py block. Test names consist of the extension alone and
// must be unique, so a second sample for one extension would need another naming scheme.
INSTANTIATE_TEST_SUITE_P(
    Languages, SampleTokens,
    testing::Values(
        Sample{"py", "# c\ndef f(x):\n    return \"s\" + 1\n", {"comment", "keyword", "function", "string", "number", "parameter"}},
        Sample{"json", "{\"a\": [1, true, null]}\n", {"string", "number", "constant"}},
        Sample{"js", "// c\nfunction f(a) { return 'x' + 1; }\n", {"comment", "keyword", "function", "string", "number"}},
        Sample{"ts", "interface A { x: number }\nlet y: A = f(1);\n", {"keyword", "type", "number"}},
        Sample{"tsx", "const e = <div id=\"a\">{x}</div>;\n", {"keyword", "tag", "string"}},
        Sample{"c", "#include <a.h>\n/* c */\nint main(void) { return 0; }\n", {"comment", "keyword", "type", "function", "number"}},
        Sample{"cpp", "namespace a { class B {}; }\nint f() { return 1; }\n", {"keyword", "type", "function", "number"}},
        Sample{"css", "body > p { color: #fff; margin: 1px; }\n", {"tag", "property", "number"}},
        Sample{"go", "package main\n// c\nfunc main() { s := \"x\"; _ = s }\n", {"comment", "keyword", "function", "string"}},
        Sample{"rs", "// c\nfn main() { let s = \"x\"; let n = 1; }\n", {"comment", "keyword", "function", "string", "constant"}},
        Sample{"swift", "// c\nfunc f(x: Int) -> String { return \"s\" }\n", {"comment", "keyword", "function", "string", "type"}},
        Sample{"java", "// c\nclass A { void f() { String s = \"x\"; int n = 1; } }\n", {"comment", "keyword", "type", "function", "string", "number"}},
        Sample{"kt", "// c\nfun main() { val s = \"x\"; val n = 1 }\nclass Foo\n", {"comment", "keyword", "function", "string", "number", "type"}},
        Sample{"cs", "// c\nclass A { void F() { var s = \"x\"; int n = 1; } }\n", {"comment", "keyword", "type", "function", "string", "number"}},
        Sample{"php", "<?php\n// c\nfunction f($a) { return \"x\" . 1; }\n", {"comment", "keyword", "function", "string", "number", "variable"}},
        Sample{"lua", "-- c\nlocal function f(a) return \"x\" .. 1 end\n", {"comment", "keyword", "function", "string", "number"}},
        Sample{"r", "# c\nf <- function(x) { if (x) \"s\" else 1 }\n", {"comment", "function", "string", "number"}},
        Sample{"yaml", "# c\nkey: \"v\"\nn: 1\n", {"comment", "property", "string", "number"}},
        Sample{"m", "// c\n@interface A : NSObject\n@end\nint f(void) { return 1; }\n", {"comment", "keyword", "number"}},
        Sample{"scala", "// c\nobject A { def f(x: Int): String = \"s\" }\n", {"comment", "keyword", "function", "string", "type"}},
        Sample{"rb", "# c\ndef f(a)\n  \"x\" + 1.to_s\nend\n", {"comment", "keyword", "function", "string", "number"}},
        Sample{"html", "<!-- c -->\n<p class=\"a\">Hi</p>\n", {"comment", "tag", "string"}},
        Sample{"xml", "<?xml version=\"1.0\"?>\n<!-- c -->\n<a b=\"c\">t</a>\n", {"comment", "tag", "string"}},
        Sample{"scss", "// c\n$c: red;\n.a { color: $c; }\n", {"comment", "property", "variable"}},
        Sample{"toml", "# c\n[t]\nk = \"v\"\nn = 1\n", {"comment", "property", "string", "number"}},
        Sample{"sh", "# c\nf() { echo \"x\"; }\nif true; then x=1; fi\n", {"comment", "keyword", "function", "string"}},
        Sample{"md", "# Title\n\n```py\nx = 1\n```\n", {"number"}},
        Sample{"sql", "-- c\nSELECT a FROM t WHERE b = 'x' AND c = 1;\n", {"comment", "keyword", "string", "number"}}),
    [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.extension); });

} // namespace
