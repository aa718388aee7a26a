/*
 * Checks how Bundle finds its prefix, its resource files and its translated strings, using a
 * throwaway folder tree. The fixture points KORVEX_PREFIX at a temporary folder before each test,
 * and the tests write the files they need there before asking Bundle about them. The variable
 * belongs to the whole process, so it is removed after each test.
 */
#include <Platform/Foundation/Bundle.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Platform::Bundle;

namespace {

class BundleTest : public ::testing::Test {
protected:
    QTemporaryDir prefix;

    void SetUp() override { qputenv("KORVEX_PREFIX", prefix.path().toUtf8()); }
    void TearDown() override { qunsetenv("KORVEX_PREFIX"); }

    // Parent folders are made first because QFile::open does not create them. The file is flushed
    // and closed when f goes out of scope, so it is complete once put returns.
    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = prefix.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(BundleTest, PrefixIsTheParentOfTheExecutableFolderUnlessOverridden)
{
    EXPECT_EQ(Bundle::prefix(), QDir::cleanPath(prefix.path()));
    EXPECT_EQ(Bundle::resourcesDirectory(), Bundle::prefix() + "/share/korvex");
    EXPECT_EQ(Bundle::librariesDirectory(), Bundle::prefix() + "/lib/korvex");

    // The variable goes away in mid-test, so this also shows that the prefix is not fixed by the
    // first call.
    qunsetenv("KORVEX_PREFIX");
    EXPECT_EQ(Bundle::prefix(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."));
}

TEST_F(BundleTest, ResourcesAreFoundByNameTypeAndFolder)
{
    put("share/korvex/grammar-manifest.json", "{}");
    put("share/korvex/Markdown/preview.css", "");
    put("share/korvex/LICENSE", "");

    EXPECT_EQ(Bundle::pathForResource("grammar-manifest", "json"),
              Bundle::resourcesDirectory() + "/grammar-manifest.json");
    // The dot in the type is optional and must not be doubled.
    EXPECT_EQ(Bundle::pathForResource("grammar-manifest", ".json"),
              Bundle::resourcesDirectory() + "/grammar-manifest.json");
    EXPECT_EQ(Bundle::pathForResource("preview", "css", "Markdown"),
              Bundle::resourcesDirectory() + "/Markdown/preview.css");
    EXPECT_EQ(Bundle::pathForResource("LICENSE", {}), Bundle::resourcesDirectory() + "/LICENSE");
    EXPECT_EQ(Bundle::pathForResource("Markdown", {}), Bundle::resourcesDirectory() + "/Markdown");
    // preview.css lies under Markdown, and a lookup without a folder does not search subfolders.
    EXPECT_FALSE(Bundle::pathForResource("preview", "css"));
    EXPECT_FALSE(Bundle::pathForResource("grammar-manifest", "yaml"));
    EXPECT_FALSE(Bundle::pathForResource({}, "json"));
}

TEST_F(BundleTest, LocalizedStringsComeFromJsonTablesWithLanguageFallback)
{
    put("share/korvex/ja.lproj/Localizable.strings", R"({"開啟": "開く", "n": 3})");
    // The json delimiter is needed because the text holds )" after the F, which would end a plain
    // raw string.
    put("share/korvex/zh-Hant.lproj/Menus.strings", R"json({"檔案": "檔案(F)"})json");
    put("share/korvex/ko.lproj/Localizable.strings", "not json");

    EXPECT_EQ(Bundle::localizedString("開啟", "Localizable", "ja"), "開く");
    EXPECT_EQ(Bundle::localizedString("開啟", "Localizable", "ja_JP"), "開く");
    EXPECT_EQ(Bundle::localizedString("檔案", "Menus", "zh-Hant"), "檔案(F)");
    // zh_TW does not reach the zh-Hant table, so the key comes back.
    EXPECT_EQ(Bundle::localizedString("檔案", "Menus", "zh_TW"), "檔案");
    EXPECT_EQ(Bundle::localizedString("n", "Localizable", "ja"), "n") << "non-string values are ignored";
    // An unparsable table and, for es, an absent one both give back the key.
    EXPECT_EQ(Bundle::localizedString("開啟", "Localizable", "ko"), "開啟");
    EXPECT_EQ(Bundle::localizedString("開啟", "Localizable", "es"), "開啟");
    EXPECT_EQ(Bundle::localizedString("missing", "Localizable", "ja"), "missing");
}

} // namespace
