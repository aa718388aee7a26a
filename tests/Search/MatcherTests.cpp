#include "SearchFolderTest.h"

#include <Korvex/Search/FindHistoryStore.h>
#include <Korvex/Search/GitIgnoreMatcher.h>
#include <Korvex/Search/GlobMatcher.h>

#include <gtest/gtest.h>

namespace {

TEST(GlobMatcherTests, TranslatesGlobsToExpressions)
{
    const struct {
        QString glob;
        QString expression;
        bool anyComponent;
    } cases[] = {
        {"*.log", "(^|/)[^/]*\\.log($|/)", true},
        {"src/**", "^src\\/.*($|/)", false},
        {"/build", "^build($|/)", false},
        {"a?[b].c", "(^|/)a[^/]\\[b\\]\\.c($|/)", true},
    };
    for (const auto& c : cases) {
        const auto matcher = GlobMatcher::make(c.glob);
        ASSERT_TRUE(matcher.has_value()) << c.glob.toStdString();
        EXPECT_EQ(matcher->regex.pattern(), c.expression);
        EXPECT_EQ(matcher->matchAnyComponent, c.anyComponent);
    }
    EXPECT_EQ(GlobMatcher::make(u"/build")->pattern, QStringLiteral("build"));
    EXPECT_FALSE(GlobMatcher::make(u"  \n").has_value());
}

TEST(GlobMatcherTests, ListsSplitAndMatchPaths)
{
    const auto include = GlobMatcher::list(u"*.c, src/**");
    ASSERT_EQ(include.size(), 2u);
    EXPECT_TRUE(include[0].matches(QStringLiteral("src/a.c")));
    EXPECT_TRUE(include[1].matches(QStringLiteral("src/a.c")));
    const auto minified = GlobMatcher::list(u"*.min.js");
    ASSERT_EQ(minified.size(), 1u);
    EXPECT_TRUE(minified[0].matches(QStringLiteral("vendor/app.min.js")));
    EXPECT_FALSE(minified[0].matches(QStringLiteral("vendor/app.js")));
    EXPECT_TRUE(GlobMatcher::list(u" ,\t\n, ").empty());
    EXPECT_EQ(GlobMatcher::list(u"a\tb\nc,d e").size(), 5u);

    EXPECT_TRUE(passesGlobs(QStringLiteral("x/a.c"), include, {}));
    EXPECT_FALSE(passesGlobs(QStringLiteral("x/a.h"), include, {}));
    EXPECT_FALSE(passesGlobs(QStringLiteral("src/a.min.js"), include, minified));
    EXPECT_TRUE(passesGlobs(QStringLiteral("anything"), {}, {}));
}

class GitIgnoreMatcherTests : public SearchFolderTest {};

TEST_F(GitIgnoreMatcherTests, RulesDecideAsTheTableSays)
{
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;  // ".gitignore" files by folder
        QStringList ignored;
        QStringList kept;
    } cases[] = {
        {"patterns, negation and a folder rule", {{"", "*.log\n!keep.log\nbuild/\n"}},
         {"a.log", "build/x.txt", "deep/build", "src/x.log"}, {"keep.log", "src/a.c"}},
        {"anchored", {{"", "/build\n"}}, {"build", "build/x"}, {"src/build"}},
        {"any depth", {{"", "build\n"}}, {"build", "src/build", "src/build/x.o"}, {"builds"}},
        {"anchored with a star", {{"", "src/*.o\n"}}, {"src/a.o"}, {"lib/src/a.o", "src/sub/a.o"}},
        {"double star inside", {{"", "a/**/b\n"}}, {"a/x/b"}, {"a/b"}},
        {"leading double star", {{"", "**/foo\n"}}, {"x/foo"}, {"foo"}},
        {"nested file", {{"sub", "*.tmp\n"}}, {"sub/a.tmp", "sub/deeper/b.tmp"}, {"a.tmp"}},
        {"deeper file wins", {{"", "*.tmp\n"}, {"sub", "!important.tmp\n"}}, {"a.tmp", "sub/other.tmp"},
         {"sub/important.tmp"}},
        {"case-sensitive", {{"", "*.JPG\n"}}, {"a.JPG"}, {"a.jpg"}},
        {"a star ignores the folder itself", {{"sub", "*\n"}}, {"sub", "sub/x"}, {"other"}},
        {"comments and useless lines", {{"", "# *.c\n\n!\n/\n  \t\n"}}, {}, {"a.c", "x"}},
        {"CRLF lines", {{"", "*.o\r\n*.a\r\n"}}, {"x.o", "y.a"}, {"z.c"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QStringLiteral("case%1").arg(round++);
        for (const auto& [folder, contents] : c.files)
            write(base + (folder.isEmpty() ? QString() : u'/' + folder) + QStringLiteral("/.gitignore"), contents);
        const GitIgnoreMatcher matcher(url(base), true);
        for (const QString& p : c.ignored)
            EXPECT_TRUE(matcher.isIgnored(p, false)) << p.toStdString();
        for (const QString& p : c.kept)
            EXPECT_FALSE(matcher.isIgnored(p, true)) << p.toStdString();
    }
}

TEST_F(GitIgnoreMatcherTests, SkippedFoldersAreNotReadAndDisabledReadsNothing)
{
    write(QStringLiteral(".gitignore"), "*.a\n");
    write(QStringLiteral("node_modules/.gitignore"), "*.b\n");
    write(QStringLiteral("build/.gitignore"), "*.b\n");
    write(QStringLiteral(".hidden/.gitignore"), "*.c\n");
    const GitIgnoreMatcher matcher(root(), true);
    EXPECT_TRUE(matcher.isIgnored(QStringLiteral("x.a"), false));
    EXPECT_FALSE(matcher.isIgnored(QStringLiteral("node_modules/x.b"), false));
    EXPECT_FALSE(matcher.isIgnored(QStringLiteral("build/x.b"), false));
    EXPECT_TRUE(matcher.isIgnored(QStringLiteral(".hidden/x.c"), false));  // hidden folders are walked
    ASSERT_EQ(matcher.files().size(), 2u);
    EXPECT_EQ(matcher.files()[1].basePath, QStringLiteral(".hidden"));
    EXPECT_EQ(matcher.files()[1].depth, 1);

    const GitIgnoreMatcher disabled(root(), false);
    EXPECT_TRUE(disabled.files().empty());
    EXPECT_FALSE(disabled.isIgnored(QStringLiteral("x.a"), false));

    const GitIgnoreMatcher missing(url(QStringLiteral("no-such-folder")), true);
    EXPECT_FALSE(missing.isIgnored(QStringLiteral("x.a"), false));
}

class FindHistoryStoreTests : public SearchFolderTest {};

TEST_F(FindHistoryStoreTests, KeepsTwentyDistinctTrimmedQueriesNewestFirst)
{
    FindHistoryStore::add(QStringLiteral("alpha"));
    FindHistoryStore::add(QStringLiteral("beta"));
    FindHistoryStore::add(QStringLiteral("  alpha\n"));
    EXPECT_EQ(FindHistoryStore::entries(), (QStringList{"alpha", "beta"}));

    FindHistoryStore::add(QStringLiteral("Alpha"));
    EXPECT_EQ(FindHistoryStore::entries(), (QStringList{"Alpha", "alpha", "beta"}));

    FindHistoryStore::add(QStringLiteral("   "));
    FindHistoryStore::add(QString());
    EXPECT_EQ(FindHistoryStore::entries().size(), 3);

    // Canonically equivalent forms are one entry; the newest spelling is kept.
    FindHistoryStore::add(QStringLiteral("caf\u00E9"));
    FindHistoryStore::add(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(FindHistoryStore::entries().first(), QStringLiteral("cafe\u0301"));
    EXPECT_EQ(FindHistoryStore::entries().size(), 4);

    for (int i = 0; i < 25; ++i)
        FindHistoryStore::add(QStringLiteral("q%1").arg(i));
    const QStringList list = FindHistoryStore::entries();
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("q24"));
    EXPECT_EQ(list.last(), QStringLiteral("q5"));
}

TEST_F(FindHistoryStoreTests, AValueThatIsNotAListOfTextsReadsAsEmpty)
{
    Platform::UserDefaults::standard().set(FindHistoryStore::defaultsKey, QJsonValue(3));
    EXPECT_TRUE(FindHistoryStore::entries().isEmpty());
    Platform::UserDefaults::standard().set(FindHistoryStore::defaultsKey, QJsonArray{QStringLiteral("a"), 1});
    EXPECT_TRUE(FindHistoryStore::entries().isEmpty());
    FindHistoryStore::add(QStringLiteral("b"));
    EXPECT_EQ(FindHistoryStore::entries(), QStringList{QStringLiteral("b")});
}

} // namespace
