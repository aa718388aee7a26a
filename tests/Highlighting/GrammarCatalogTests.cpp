/*
 * Covers the path of a syntax grammar from manifest to loaded library. GrammarManifest decodes the
 * JSON list, GrammarCatalog matches its entries with files in a pack folder and works out the
 * download base URL, and DynamicGrammarLoader opens a pack and keeps its TSLanguage under an
 * identifier. The first tests use invented manifests and empty files; the last two need the real
 * packs of the shared catalog. Loader and environment are process-wide, so those tests use
 * identifiers of their own or restore what they set.
 */
#include <Korvex/Highlighting/DynamicGrammarLoader.h>
#include <Korvex/Highlighting/GrammarCatalog.h>

#include <Platform/Foundation/Bundle.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tree_sitter/api.h>

namespace {

const QStringList requiredPacks = {"bash", "csharp", "kotlin", "objc", "php", "ruby", "rust", "scala", "sql"};

TEST(GrammarManifest, DecodesStrictlyAndRoundTrips)
{
    // Unknown keys such as "extra" are ignored, and optional fields may be missing or, like sha256
    // here, null; both decode to no value.
    const auto manifest = GrammarManifest::decode(R"({
        "version": 3, "baseURL": "https://example.org/g", "extra": true,
        "languages": {
            "objc": {"file": "Resources/GrammarPacks/tree-sitter-objc.dylib", "symbol": "tree_sitter_objc",
                     "sources": ["a"], "sha256": "AB", "size": 10, "version": 2},
            "sql": {"file": "libtree-sitter-sql.so", "symbol": "tree_sitter_sql", "sha256": null}
        }})");
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->version, 3);
    EXPECT_EQ(manifest->languages.value("objc").version, 2);
    EXPECT_EQ(manifest->languages.value("objc").sources, QStringList{"a"});
    EXPECT_EQ(manifest->languages.value("sql").sha256, std::nullopt);
    EXPECT_EQ(manifest->languages.value("sql").size, std::nullopt);
    // The round trip compares decoded manifests, not text, so a dropped unknown key doesn't
    // matter.
    EXPECT_EQ(GrammarManifest::decode(manifest->encode()), manifest);

    // Each text has one defect, and a single bad entry rejects the whole manifest. Wrong types are
    // refused, not converted: "1" doesn't count as 1, nor is 1.5 cut to 1.
    const char* broken[] = {
        R"({"baseURL": "", "languages": {}})",                                   // no version
        R"({"version": "1", "baseURL": "", "languages": {}})",                   // version as a string
        R"({"version": 1.5, "baseURL": "", "languages": {}})",
        R"({"version": 1, "baseURL": "", "languages": {"x": {"file": "f"}}})",   // entry without symbol
        R"({"version": 1, "baseURL": "", "languages": {"x": {"file": "f", "symbol": "s", "version": "2"}}})",
        R"({"version": 1, "baseURL": "", "languages": {"x": {"file": "f", "symbol": "s", "sources": [1]}}})",
        R"([1])",
        "not json",
    };
    for (const char* text : broken)
        EXPECT_FALSE(GrammarManifest::decode(text).has_value()) << text;
}

class PackFolder : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // An empty file is enough, because the catalog tests ask only whether a pack is present and
    // never load it.
    void touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Identifiers follow the list order: the first file becomes lang0, the second lang1, and the
    // tests rely on that numbering.
    static GrammarManifest manifest(const QStringList& files)
    {
        GrammarManifest m;
        m.version = 1;
        for (int i = 0; i < files.size(); ++i)
            m.languages.insert(QStringLiteral("lang%1").arg(i), {files[i], "entry", {}, {}, {}, {}});
        return m;
    }
    QTemporaryDir m_dir;
};

TEST_F(PackFolder, FindsPacksByTheirBareFileName)
{
    touch("tree-sitter-objc.dylib");
    touch("present.so");
    // Only the last path component is looked up, so lang0 is found although its listed directories
    // don't exist in the folder. An empty name would point at the folder itself and ".." at its
    // parent; both exist but are directories, so neither may count as a pack.
    const GrammarCatalog catalog(manifest({"Resources/GrammarPacks/tree-sitter-objc.dylib", "present.so", "missing.so",
                                           "", "a/.."}),
                                 m_dir.path());
    EXPECT_TRUE(catalog.isBundled("lang0"));
    EXPECT_TRUE(catalog.isBundled("lang1"));
    EXPECT_FALSE(catalog.isBundled("lang2"));
    EXPECT_FALSE(catalog.isBundled("lang3")); // empty file name
    EXPECT_FALSE(catalog.isBundled("lang4"));
    // This asks for every listed pack, so the missing ones make it false although two are present.
    EXPECT_FALSE(catalog.hasBundledPacks());
    EXPECT_EQ(catalog.entry("lang1")->file, "present.so");
    EXPECT_EQ(catalog.bundledPackURLs().value("lang1"), QUrl::fromLocalFile(m_dir.filePath("present.so")));
    EXPECT_FALSE(catalog.entry("nothing").has_value());

    EXPECT_TRUE(GrammarCatalog(manifest({"present.so"}), m_dir.path()).hasBundledPacks());
    // An empty list gives false, even though no listed pack is missing.
    EXPECT_FALSE(GrammarCatalog(manifest({}), m_dir.path()).hasBundledPacks());
    const GrammarCatalog none(std::nullopt, m_dir.path());
    EXPECT_FALSE(none.hasBundledPacks());
    EXPECT_FALSE(none.entry("lang0").has_value());
    // Without a pack folder nothing is found, whatever the manifest lists.
    EXPECT_TRUE(GrammarCatalog(manifest({"present.so"}), QString()).bundledPackURLs().isEmpty());
}

TEST(GrammarCatalogBaseURL, EnvironmentThenSettingThenManifest)
{
    GrammarManifest withBase;
    withBase.version = 1;
    withBase.baseURL = "https://packs.example.org/v1";
    const GrammarCatalog catalog(withBase, {});
    const GrammarCatalog bare(GrammarManifest{1, {}, {}}, {});

    // The variable is read at each baseURL() call, which is why one catalog gives different
    // answers below.
    qputenv("KORVEX_GRAMMAR_BASE_URL", "https://mirror.example.org/g");
    // A trailing slash is added so that a relative name resolves beneath "g"; without it, URL
    // resolution would replace that last segment.
    EXPECT_EQ(catalog.baseURL(), QUrl("https://mirror.example.org/g/"));
    // An empty variable counts as unset, so the manifest's URL applies, and the bare manifest,
    // which has none, yields no value.
    qputenv("KORVEX_GRAMMAR_BASE_URL", "");
    EXPECT_EQ(catalog.baseURL(), QUrl("https://packs.example.org/v1/"));
    EXPECT_EQ(bare.baseURL(), std::nullopt);
    qputenv("KORVEX_GRAMMAR_BASE_URL", "http://bad host/");
    // The space makes the host invalid. A bad override gives no URL at all and doesn't fall back
    // to the manifest.
    EXPECT_EQ(catalog.baseURL(), std::nullopt);
    // Removes the override so that later tests in this process don't see it.
    qunsetenv("KORVEX_GRAMMAR_BASE_URL");
}

TEST(BundledCatalog, ListsEveryRequiredPackAndShipsThemAll)
{
    const auto& catalog = GrammarCatalog::shared();
    ASSERT_TRUE(catalog.manifest().has_value());
    for (const QString& id : requiredPacks)
        EXPECT_TRUE(catalog.isBundled(id)) << id.toStdString();
    EXPECT_TRUE(catalog.hasBundledPacks());
    // The identifier csharp and the symbol's c_sharp differ, so the symbol must come from the
    // manifest and can't be built from the identifier.
    EXPECT_EQ(catalog.entry("csharp")->symbol, "tree_sitter_c_sharp");
    EXPECT_EQ(catalog.entry("objc")->symbol, "tree_sitter_objc");
}

TEST(GrammarLoader, LoadsKeepsAndReloadsPacks)
{
    // The loader is shared by the whole process and keeps what it loads, so the "test-"
    // identifiers avoid clashing with grammars kept under their usual names.
    auto& loader = DynamicGrammarLoader::shared();
    const auto& catalog = GrammarCatalog::shared();
    const QUrl sql = catalog.bundledPackURLs().value("sql");
    const QUrl ruby = catalog.bundledPackURLs().value("ruby");
    ASSERT_FALSE(sql.isEmpty());

    // Failures keep nothing.
    EXPECT_EQ(loader.language("test-missing", QUrl::fromLocalFile("/nonexistent/libnothing.so"), "tree_sitter_sql"), nullptr);
    // Here the library itself is real and only the symbol is missing, so this failure comes at a
    // later step than the one for a missing file.
    EXPECT_EQ(loader.language("test-nosymbol", sql, "tree_sitter_nothing"), nullptr);
    EXPECT_FALSE(loader.loadedLanguageIDs().contains("test-missing"));
    EXPECT_FALSE(loader.loadedLanguageIDs().contains("test-nosymbol"));

    const TSLanguage* first = loader.language("test-sql", sql, "tree_sitter_sql");
    ASSERT_NE(first, nullptr);
    // Tree-sitter rejects grammars built for an ABI older than this minimum.
    EXPECT_GE(ts_language_abi_version(first), TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION);
    // A kept identifier ignores a later path and symbol.
    EXPECT_EQ(loader.language("test-sql", ruby, "tree_sitter_ruby"), first);
    // Reloading the same path gives the same table; a failed reload keeps it.
    EXPECT_EQ(loader.reload("test-sql", sql, "tree_sitter_sql"), first);
    // Null reports the failed reload, but the next call shows that the grammar kept before is
    // still served.
    EXPECT_EQ(loader.reload("test-sql", QUrl::fromLocalFile("/nonexistent/x.so"), "tree_sitter_sql"), nullptr);
    EXPECT_EQ(loader.language("test-sql", sql, "tree_sitter_sql"), first);
    // A reload from another pack replaces the kept grammar.
    const TSLanguage* replaced = loader.reload("test-sql", ruby, "tree_sitter_ruby");
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, first);
    // The call names the sql pack yet gets the ruby table, because the identifier alone decides
    // once something is kept; only reload() changes it.
    EXPECT_EQ(loader.language("test-sql", sql, "tree_sitter_sql"), replaced);
}

} // namespace
