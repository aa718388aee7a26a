/*
 * Checks how a file extension leads to a language identifier, from there to a grammar, and whether
 * symbols can be listed for it. The lookups are static or go through the shared highlighter, so
 * the pack source that supplies some of the grammars is state common to the whole process. Two
 * tests swap that source through PackSourceOverride, whose destructor installs the bundled one
 * again before the next test starts; the other tests expect the bundled source to be in place.
 */
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <gtest/gtest.h>

namespace {

TEST(LanguageMapping, EveryExtensionNamesItsLanguage)
{
    const std::pair<const char*, std::vector<const char*>> table[] = {
        {"python", {"py", "pyw"}},
        {"json", {"json", "jsonc"}},
        {"javascript", {"js", "mjs", "cjs", "jsx"}},
        {"typescript", {"ts"}},
        {"tsx", {"tsx"}},
        {"c", {"c", "h"}},
        {"cpp", {"cc", "cpp", "cxx", "c++", "hh", "hpp", "hxx"}},
        {"css", {"css"}},
        {"go", {"go"}},
        {"rust", {"rs"}},
        {"swift", {"swift"}},
        {"java", {"java"}},
        {"kotlin", {"kt", "kts"}},
        {"csharp", {"cs"}},
        {"php", {"php", "phtml"}},
        {"lua", {"lua"}},
        {"r", {"r"}},
        {"yaml", {"yaml", "yml"}},
        {"objc", {"m", "mm"}},
        {"scala", {"scala", "sc"}},
        {"ruby", {"rb", "rake", "gemspec"}},
        {"html", {"html", "htm", "xhtml"}},
        {"xml", {"xml", "plist", "svg"}},
        {"scss", {"scss", "sass", "less"}},
        {"toml", {"toml"}},
        {"ini", {"ini", "conf", "cfg", "properties"}},
        {"bash", {"sh", "bash", "zsh", "fish"}},
        {"markdown", {"md", "markdown", "mdown", "mkd"}},
        {"sql", {"sql"}},
    };
    // Collects every extension of the table, so that the comparison after the loops also fails for
    // an extension the highlighter supports but the table lacks.
    QSet<QString> listed;
    for (const auto& [id, extensions] : table) {
        for (const char* extension : extensions) {
            EXPECT_EQ(TreeSitterHighlighter::languageID(extension), QString(id)) << extension;
            // Lookup ignores case: "PY" has to name python just as "py" does.
            EXPECT_EQ(TreeSitterHighlighter::languageID(QString(extension).toUpper()), QString(id)) << extension;
            listed.insert(extension);
        }
    }
    EXPECT_EQ(TreeSitterHighlighter::supportedExtensions(), listed);
    // A new extension needs both a table entry and a new total here.
    EXPECT_EQ(TreeSitterHighlighter::supportedExtensions().size(), 63);
    for (const char* unknown : {"txt", "", "log", "py3"}) {
        EXPECT_EQ(TreeSitterHighlighter::languageID(unknown), std::nullopt) << unknown;
        EXPECT_FALSE(TreeSitterHighlighter::supportedExtensions().contains(unknown));
    }
}

TEST(LanguageMapping, GrammarsAreLinkedOrPackedExceptIni)
{
    for (const QString& extension : TreeSitterHighlighter::supportedExtensions()) {
        const bool ini = TreeSitterHighlighter::languageID(extension) == QStringLiteral("ini");
        // Comparing with the ini flag tests both directions: a missing grammar fails for any other
        // language, and a grammar that turns up for ini fails too.
        EXPECT_EQ(TreeSitterHighlighter::language(extension) == nullptr, ini) << extension.toStdString();
    }
    // "less" and "sass" are parsed with the SCSS grammar.
    EXPECT_EQ(TreeSitterHighlighter::language("less"), TreeSitterHighlighter::language("scss"));
    EXPECT_TRUE(TreeSitterHighlighter::shared().highlight("a = 1\n", "ini", std::nullopt, 100).empty());
}

// Replaces the pack source for one test and puts the bundled one back.
class PackSourceOverride {
public:
    // The destructor installs the bundled source and not the one found here, so two overrides must
    // not overlap.
    explicit PackSourceOverride(TreeSitterHighlighter::PackSource source)
    {
        TreeSitterHighlighter::setPackSource(std::move(source));
    }
    ~PackSourceOverride() { TreeSitterHighlighter::setPackSource(TreeSitterHighlighter::bundledPackSource()); }
};

TEST(LanguageMapping, ManifestListedLanguagesNeverUseLinkedGrammars)
{
    // Declared before the override because the load function below refers to it: locals are
    // destroyed in reverse order, so the list outlives the installed source.
    QStringList asked;
    const PackSourceOverride source({
        [](const QString& id) { return id == "python" || id == "rust"; },
        [&asked](const QString& id) -> const TSLanguage* {
            asked.append(id);
            return nullptr; // the pack does not load
        },
        [](const QString&) { return false; },
    });
    EXPECT_EQ(TreeSitterHighlighter::language("py"), nullptr);
    EXPECT_TRUE(TreeSitterHighlighter::shared().highlight("def f(): pass\n", "py", std::nullopt, 100).empty());
    // One request came from language() and one from highlight(), so a failed load is not
    // remembered but tried again.
    EXPECT_EQ(asked, (QStringList{"python", "python"}));
    EXPECT_NE(TreeSitterHighlighter::language("js"), nullptr);
    // A listed language whose pack is not installed answers no symbols.
    EXPECT_FALSE(TreeSitterHighlighter::shared().supportsSymbols("rs"));
    // The regular-expression layer still colours the file.
    const auto pass = SyntaxHighlighter::highlight("def f(): pass\n", "py", {{"keyword", "#ff0000"}});
    ASSERT_TRUE(pass.has_value());
    EXPECT_TRUE(std::any_of(pass->runs.begin(), pass->runs.end(), [](const ColorRun& r) { return r.color == QColor("#ff0000"); }));
}

TEST(LanguageMapping, SupportsSymbolsAnswersFromTheTagsTable)
{
    // No language is listed, so the other two functions of the source can stay empty.
    const PackSourceOverride source({[](const QString&) { return false; }, {}, {}});
    auto& highlighter = TreeSitterHighlighter::shared();
    EXPECT_TRUE(highlighter.supportsSymbols("py"));
    EXPECT_TRUE(highlighter.supportsSymbols("rs"));   // tags but no grammar without a manifest
    EXPECT_FALSE(highlighter.supportsSymbols("sh"));  // no tags text
    EXPECT_FALSE(highlighter.supportsSymbols("json"));
    EXPECT_FALSE(highlighter.supportsSymbols("txt"));
    // Symbol support is read from the tags, which is why rs could answer true above while it has
    // no grammar.
    EXPECT_EQ(TreeSitterHighlighter::language("rs"), nullptr);
}

TEST(LanguageMapping, TheBundledManifestServesEveryPackLanguage)
{
    auto& highlighter = TreeSitterHighlighter::shared();
    for (const char* extension : {"rs", "kt", "php", "rb", "scala", "cs", "m"})
        EXPECT_TRUE(highlighter.supportsSymbols(extension)) << extension;
    // Without a tags text there are no symbols, even with the bundled packs in place.
    EXPECT_FALSE(highlighter.supportsSymbols("sh"));
}

} // namespace
