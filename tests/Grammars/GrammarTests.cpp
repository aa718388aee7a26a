/*
 * Checks that syntax grammars work with the application's tree-sitter runtime, both those linked
 * into the program and those loaded from shared libraries. Two parameter tables pair a grammar
 * with a short sample and the root node type expected for it, and both kinds go through the same
 * parse check. The loaded libraries must also export their entry function and nothing else, which
 * is read from the ELF file itself.
 */
#include "ElfExports.h"

#include <Korvex/Highlighting/LinkedGrammars.h>

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>


namespace {

// The runtime is a C library with its own delete functions, so the smart pointers need these to
// release parsers and trees, also when a failed assertion returns early.
struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

// Loads the grammar into a parser of the application's runtime, parses the
// sample and checks the tree: what every grammar, linked or loaded, must pass.
void expectParses(const TSLanguage* language, const char* sample, const char* rootType)
{
    ASSERT_NE(language, nullptr);
    const auto abi = ts_language_abi_version(language);
    // The runtime accepts a range of grammar ABI versions, and both ends are included.
    EXPECT_GE(abi, TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION);
    EXPECT_LE(abi, TREE_SITTER_LANGUAGE_VERSION);

    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    ASSERT_TRUE(ts_parser_set_language(parser.get(), language)) << "runtime refused a grammar of ABI " << abi;

    // Declared after the parser, so the tree is released first. The sample must end in a null
    // byte, as its length is measured here.
    std::unique_ptr<TSTree, TreeDeleter> tree(
        ts_parser_parse_string(parser.get(), nullptr, sample, static_cast<uint32_t>(std::strlen(sample))));
    ASSERT_NE(tree, nullptr);
    // A node refers into its tree and is usable only while the tree lives.
    const TSNode root = ts_tree_root_node(tree.get());
    ASSERT_FALSE(ts_node_is_null(root));
    EXPECT_STREQ(ts_node_type(root), rootType);
    // A root without children would mean that nothing in the sample was recognised.
    EXPECT_GT(ts_node_child_count(root), 0u);
    // The parser returns a tree even for text it cannot parse and marks the trouble in its nodes,
    // so a tree alone proves little.
    if (ts_node_has_error(root)) {
        char* tree_text = ts_node_string(root);
        ADD_FAILURE() << "syntax error in sample: " << tree_text;
        // The runtime allocates this text and leaves it to the caller to free.
        std::free(tree_text);
    }
}

// One row of the table for linked grammars. The id also becomes the test's name, so it must be
// unique and use only letters, digits and underscores. The entry is stored as a function and
// called inside the test.
struct LinkedGrammar {
    const char* id;
    const TSLanguage* (*entry)();
    const char* sample;
    const char* rootType;
};

// GoogleTest finds this by argument type and prints the id in its messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const LinkedGrammar& grammar, std::ostream* out) { *out << grammar.id; }

class LinkedGrammarTest : public testing::TestWithParam<LinkedGrammar> {};

TEST_P(LinkedGrammarTest, RuntimeAcceptsAndParsesSample)
{
    expectParses(GetParam().entry(), GetParam().sample, GetParam().rootType);
}

// A new linked grammar needs one row here. Its sample has to be free of syntax errors, since a
// single error node fails the test.
INSTANTIATE_TEST_SUITE_P(
    Linked, LinkedGrammarTest,
    testing::Values(
        LinkedGrammar{"c", tree_sitter_c, "int main(void) { return 0; }\n", "translation_unit"},
        LinkedGrammar{"cpp", tree_sitter_cpp, "namespace a { template <typename T> T id(T v) { return v; } }\n",
                      "translation_unit"},
        LinkedGrammar{"css", tree_sitter_css, "body > p { color: red; }\n", "stylesheet"},
        LinkedGrammar{"go", tree_sitter_go, "package main\n\nfunc main() {}\n", "source_file"},
        LinkedGrammar{"html", tree_sitter_html, "<!DOCTYPE html>\n<p class=\"a\">Hi</p>\n", "document"},
        LinkedGrammar{"java", tree_sitter_java, "class A { void f() {} }\n", "program"},
        LinkedGrammar{"javascript", tree_sitter_javascript, "const f = (x) => x * 2;\n", "program"},
        LinkedGrammar{"json", tree_sitter_json, "{\"a\": [1, true, null]}\n", "document"},
        LinkedGrammar{"lua", tree_sitter_lua, "local function f(x) return x end\n", "chunk"},
        LinkedGrammar{"markdown", tree_sitter_markdown, "# Title\n\n- item\n\n```c\nint x;\n```\n", "document"},
        LinkedGrammar{"python", tree_sitter_python, "def f(x):\n    return x\n", "module"},
        LinkedGrammar{"r", tree_sitter_r, "f <- function(x) x + 1\n", "program"},
        LinkedGrammar{"scss", tree_sitter_scss, "$c: red;\n.a { .b { color: $c; } }\n", "stylesheet"},
        LinkedGrammar{"swift", tree_sitter_swift, "func f(x: Int) -> Int { return x }\n", "source_file"},
        LinkedGrammar{"toml", tree_sitter_toml, "[table]\nkey = \"value\"\n", "document"},
        LinkedGrammar{"typescript", tree_sitter_typescript, "let x: number = 1;\n", "program"},
        LinkedGrammar{"tsx", tree_sitter_tsx, "const e = <div>{x}</div>;\n", "program"},
        LinkedGrammar{"xml", tree_sitter_xml, "<?xml version=\"1.0\"?>\n<a b=\"c\">text</a>\n", "document"},
        LinkedGrammar{"yaml", tree_sitter_yaml, "key: [1, 2]\n", "stream"}),
    [](const testing::TestParamInfo<LinkedGrammar>& info) { return std::string(info.param.id); });

// One row of the table for loaded grammars: the library's file name, the symbol to look up in it,
// the sample and its root type.
struct GrammarPack {
    const char* file;
    const char* entry;
    const char* sample;
    const char* rootType;
};

void PrintTo(const GrammarPack& pack, std::ostream* out) { *out << pack.file; }

class GrammarPackTest : public testing::TestWithParam<GrammarPack> {
protected:
    // The directory comes from a macro that has to be defined when the tests are built.
    std::string path() const { return std::string(KORVEX_GRAMMAR_PACK_DIR) + "/" + GetParam().file; }
};

TEST_P(GrammarPackTest, LoadsAndParsesSample)
{
    // Immediate binding makes an unresolved function fail here rather than in the middle of a
    // parse. Local scope keeps the library's symbols from serving libraries loaded later.
    void* handle = dlopen(path().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Entry = const TSLanguage* (*)();
    // The lookup returns a plain data pointer, so it is cast to the signature grammar entries
    // share.
    auto entry = reinterpret_cast<Entry>(dlsym(handle, GetParam().entry));
    ASSERT_NE(entry, nullptr) << GetParam().entry << " not exported";
    // The pack carries its own copy of the runtime; reaching it would mean the
    // pack could shadow the application's runtime.
    EXPECT_EQ(dlsym(handle, "ts_parser_new"), nullptr);
    expectParses(entry(), GetParam().sample, GetParam().rootType);
    // The language data lives inside the library, so it is unloaded only after the parser and tree
    // are gone. A failed assertion in the check returns to this function, and the handle is still
    // closed.
    dlclose(handle);
}

// Compares the whole set, so an extra exported name fails the test just as a missing entry does.
// Reading the file's symbol table finds names nobody thought to look up, which single lookups
// cannot do.
TEST_P(GrammarPackTest, ExportsOnlyItsEntry)
{
    const auto exported = elfExportedSymbols(path());
    ASSERT_TRUE(exported.has_value()) << "cannot read the dynamic symbol table of " << path();
    EXPECT_EQ(*exported, std::set<std::string>{GetParam().entry});
}

INSTANTIATE_TEST_SUITE_P(
    Packs, GrammarPackTest,
    testing::Values(GrammarPack{"libtree-sitter-objc.so", "tree_sitter_objc",
                                "@interface A : NSObject\n- (void)run;\n@end\n", "translation_unit"},
                    GrammarPack{"libtree-sitter-c_sharp.so", "tree_sitter_c_sharp",
                                "class A { void F() { var x = 1; } }\n", "compilation_unit"},
                    GrammarPack{"libtree-sitter-bash.so", "tree_sitter_bash", "f() { echo \"$1\"; }\n", "program"},
                    GrammarPack{"libtree-sitter-kotlin.so", "tree_sitter_kotlin", "fun main() { println(1) }\n",
                                "source_file"},
                    GrammarPack{"libtree-sitter-php.so", "tree_sitter_php", "<?php\nfunction f($a) { return $a; }\n",
                                "program"},
                    GrammarPack{"libtree-sitter-ruby.so", "tree_sitter_ruby", "def f(a)\n  a + 1\nend\n", "program"},
                    GrammarPack{"libtree-sitter-rust.so", "tree_sitter_rust", "fn main() { let x = 1; }\n",
                                "source_file"},
                    GrammarPack{"libtree-sitter-scala.so", "tree_sitter_scala", "object A { def f(x: Int) = x }\n",
                                "compilation_unit"},
                    GrammarPack{"libtree-sitter-sql.so", "tree_sitter_sql", "SELECT a FROM t WHERE b = 1;\n",
                                "program"}),
    [](const testing::TestParamInfo<GrammarPack>& info) {
        // Test names may not contain the dots and hyphens of the file name, so the entry is used
        // without its 12-character prefix: "tree_sitter_c_sharp" becomes "c_sharp". An entry must
        // therefore start with that prefix.
        std::string name = info.param.entry;
        return name.substr(std::strlen("tree_sitter_"));
    });

} // namespace
