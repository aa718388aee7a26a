/*
 * Tests what decides whether a path is searched, globs and ".gitignore" rules, and the history of
 * search queries. Globs are checked against the regular expressions they stand for, and rules
 * gathered during a walk against the same rules read up front. The history tests work on one value
 * in the user defaults, and the first of them expects it to be empty at the start.
 */
#include "SearchFolderTest.h"

#include <Korvex/Search/FindHistoryStore.h>
#include <Korvex/Search/DirectoryWalker.h>
#include <Korvex/Search/GitIgnoreMatcher.h>
#include <Korvex/Search/GitIgnoreStack.h>
#include <Korvex/Search/GlobMatcher.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(GlobMatcherTests, TranslatesGlobsToExpressions)
{
    // A glob with a slash, leading or inside, is tied to the root by "^"; one without may start at
    // any path component. Each expression may also end at a slash, so a glob that matches a folder
    // covers what lies below it.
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
        EXPECT_EQ(GlobMatcher::expression(c.glob), c.expression);
        EXPECT_EQ(matcher->matchAnyComponent, c.anyComponent);
    }
    // The leading slash only anchors the glob and is not part of the stored pattern.
    EXPECT_EQ(GlobMatcher::make(u"/build")->pattern, QStringLiteral("build"));
    EXPECT_FALSE(GlobMatcher::make(u"  \n").has_value());
    // A lone surrogate makes the expression invalid, and make must refuse the glob too, although
    // matching itself needs no expression.
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("*");
    EXPECT_FALSE(QRegularExpression(GlobMatcher::expression(loneSurrogate)).isValid());
    EXPECT_FALSE(GlobMatcher::make(loneSurrogate).has_value());
}

// The matcher decides without a regular expression; the expression it stands
// for is the reference, so every case is checked against both.
TEST(GlobMatcherTests, MatchesAsItsExpressionWould)
{
    // Needs exactly 200 letters before the star: 200 and a "z" match, 199 do not.
    const QString longGlob = QString(200, u'a') + QStringLiteral("*");
    // The line break cases follow from the expressions. A single star becomes [^/]*, which takes a
    // line break, while a double star becomes .*, which does not. "$" also holds before a final
    // line break, so "foo" matches "foo\n". A "?" takes one whole code point, even if it has two
    // UTF-16 units.
    const struct {
        QString glob;
        QString path;
        bool matches;
    } cases[] = {
        {"build", "build", true},
        {"build", "src/build", true},
        {"build", "src/build/x.o", true},
        {"build", "xbuild", false},
        {"build", "builds", false},
        {"build", "src/xbuild/build2", false},
        {"build", "a/xbuild/build", true},
        {"/build", "build/x", true},
        {"/build", "src/build", false},
        {"src/*.o", "src/a.o", true},
        {"src/*.o", "src/sub/a.o", false},
        {"src/*.o", "lib/src/a.o", false},
        {"*.o", "a.o", true},
        {"*.o", "deep/er/a.o", true},
        {"*.o", "a.o.d", false},
        {"*.o", "a.o/inside", true},
        {"*.o", "a.old", false},
        {"*.o.*", "x/a.o.cmd", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/b", false},
        {"**/foo", "x/foo", true},
        {"**/foo", "foo", false},
        {"src/**", "src/a/b.c", true},
        {"src/**", "src", false},
        {"**", "anything/at/all", true},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"a?c", "ac", false},
        {"a?c", QStringLiteral("a") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("c"), true},
        {"?", QString::fromUcs4(U"\U0001F600", 1), true},
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xay/bzc", false},
        {"*a*b*c", "cba", false},
        {"a**c", "a/b/c", true},
        {"a[b].c", "a[b].c", true},
        {"a[b].c", "ab.c", false},
        {"x.c", "xxc", false},
        {"*.JPG", "a.jpg", false},
        {"f*", "f\n", true},
        {"foo", "foo\n", true},
        {"a/**", "a/b\nc", false},
        {"a/**c", "a/b\nc", false},
        {"a*", "b/a/c", true},
        {"a*", "ba/c", false},
        {"", "", false},
        {longGlob, QString(200, u'a') + QStringLiteral("z/y"), true},
        {longGlob, QString(199, u'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glob.toStdString() + " on " + c.path.toStdString());
        const auto matcher = GlobMatcher::make(c.glob);
        const QRegularExpression reference(GlobMatcher::expression(c.glob.trimmed()));
        // The empty glob yields no matcher, so its row can only say "no match", and there is
        // nothing to compare with the reference.
        if (!matcher) {
            EXPECT_FALSE(c.matches);
            continue;
        }
        EXPECT_EQ(reference.match(c.path).hasMatch(), c.matches);
        EXPECT_EQ(matcher->matches(c.path), c.matches);
    }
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
    // Commas and whitespace both separate globs, giving a, b, c, d and e here. Separators alone
    // give an empty list, not empty globs.
    EXPECT_EQ(GlobMatcher::list(u"a\tb\nc,d e").size(), 5u);

    EXPECT_TRUE(passesGlobs(QStringLiteral("x/a.c"), include, {}));
    EXPECT_FALSE(passesGlobs(QStringLiteral("x/a.h"), include, {}));
    EXPECT_FALSE(passesGlobs(QStringLiteral("src/a.min.js"), include, minified));
    EXPECT_TRUE(passesGlobs(QStringLiteral("anything"), {}, {}));
}

class GitIgnoreMatcherTests : public SearchFolderTest {};

TEST_F(GitIgnoreMatcherTests, RulesDecideAsTheTableSays)
{
    // Within a file a later line overrides an earlier one, so "!keep.log" brings back what "*.log"
    // ignored. Rules in a folder's own file reach the folder itself: "*" in sub ignores "sub" as
    // well as "sub/x".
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
        // Each case gets its own base folder, or the files of earlier cases would add their rules.
        // The "nested file" case, round 6, writes case6/sub/.gitignore and asks for paths relative
        // to case6.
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
    // The two files are the root's and the one in .hidden, the deeper one last. Those in
    // node_modules and build were not read, which is why the x.b paths above are kept.
    ASSERT_EQ(matcher.files().size(), 2u);
    EXPECT_EQ(matcher.files()[1].basePath, QStringLiteral(".hidden"));
    EXPECT_EQ(matcher.files()[1].depth, 1);

    const GitIgnoreMatcher disabled(root(), false);
    EXPECT_TRUE(disabled.files().empty());
    EXPECT_FALSE(disabled.isIgnored(QStringLiteral("x.a"), false));

    // A root that does not exist leaves the matcher without rules, so it ignores nothing.
    const GitIgnoreMatcher missing(url(QStringLiteral("no-such-folder")), true);
    EXPECT_FALSE(missing.isIgnored(QStringLiteral("x.a"), false));
}

// Read folder by folder during a walk, the rules must decide every visited
// path as the whole set read up front does: no sibling's rules leak into the
// next folder, deeper files still come last, and a folder's own rules still
// reach the folder itself.
TEST_F(GitIgnoreMatcherTests, RulesReadDuringTheWalkDecideAsRulesReadFirst)
{
    write(QStringLiteral(".gitignore"), "*.log\n/top.txt\n");
    write(QStringLiteral("a/.gitignore"), "*.tmp\n!keep.log\n");
    // Turns round the rule of the folder above: a/x.tmp is ignored, a/b/y.tmp is not. The "x"
    // ignores a/b/x but neither a/b/x2 nor a2/x.
    write(QStringLiteral("a/b/.gitignore"), "!*.tmp\nx\n");
    write(QStringLiteral("c/.gitignore"), "*\n");
    write(QStringLiteral(".hidden/.gitignore"), "*.c\n");
    // The folder a2 shares its first letter with a but lies beside it, so a2/x.tmp would be
    // ignored only if the rules of a were applied by a bare prefix or had leaked.
    for (const char* file : {"top.txt", "a.log", "a/keep.log", "a/other.log", "a/x.tmp", "a/b/y.tmp", "a/b/x",
                             "a/b/x2", "a/z.tmp2", "a2/x.tmp", "a2/x", "b/x.tmp", "c/anything", "d/e/f.log",
                             ".hidden/a.c", "hidden.c"})
        write(QString::fromLatin1(file), "text");

    const GitIgnoreMatcher whole(root(), true);
    GitIgnoreStack walked(rootPath());
    int ignored = 0;
    int visited = 0;
    DirectoryWalker::walk(rootPath(), DirectoryWalker::Options{false, false}, [&](const DirectoryWalker::Entry& e) {
        const QString relative = e.path.mid(rootPath().size() + 1);
        // A folder's rules must be read before the folder itself is judged: c is ignored only by
        // the "*" in its own file.
        if (e.isDirectory)
            walked.reachFolder(relative);
        const bool expected = whole.isIgnored(relative, e.isDirectory);
        EXPECT_EQ(walked.isIgnored(relative), expected) << relative.toStdString();
        ++visited;
        ignored += expected;
        // Ignored folders are entered too, so that the two sides are also compared on everything
        // below them.
        return DirectoryWalker::Step::enter;
    });
    // Agreement would mean little if nearly all paths had the same answer, so the walk must have
    // met more than five ignored and more than five kept ones.
    EXPECT_GT(visited, 20);
    EXPECT_GT(ignored, 5);
    EXPECT_LT(ignored, visited - 5);
}

class FindHistoryStoreTests : public SearchFolderTest {};

TEST_F(FindHistoryStoreTests, KeepsTwentyDistinctTrimmedQueriesNewestFirst)
{
    FindHistoryStore::add(QStringLiteral("alpha"));
    FindHistoryStore::add(QStringLiteral("beta"));
    // Trimmed, this equals an entry already there, which moves to the front instead of being added
    // again.
    FindHistoryStore::add(QStringLiteral("  alpha\n"));
    EXPECT_EQ(FindHistoryStore::entries(), (QStringList{"alpha", "beta"}));

    // Entries are compared with case, so this is a new one.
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

    // Of q0 to q24 only the newest twenty stay, q24 down to q5; the older words drop out along
    // with q0 to q4.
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
    // One element that is not a text makes the whole list read as empty; the "a" is not rescued.
    Platform::UserDefaults::standard().set(FindHistoryStore::defaultsKey, QJsonArray{QStringLiteral("a"), 1});
    EXPECT_TRUE(FindHistoryStore::entries().isEmpty());
    // Adding starts from that empty list and replaces the bad value, so "b" is the only entry
    // afterwards.
    FindHistoryStore::add(QStringLiteral("b"));
    EXPECT_EQ(FindHistoryStore::entries(), QStringList{QStringLiteral("b")});
}

} // namespace
