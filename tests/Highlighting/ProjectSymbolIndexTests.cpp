/*
 * Tests the search for a project's root and the walk that gathers symbols from its files, on real
 * files in a temporary folder. Each test writes its tree first and then asks the index, which
 * answers from a cache until the entry's lifetime is over. The fixture replaces the index's clock,
 * so tests move time forward by adding to a number instead of waiting.
 */
#include <Korvex/Highlighting/ProjectSymbolIndex.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace {

class ProjectFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ProjectSymbolIndex::setClockForTesting([this] { return m_now.load(); });
    }
    // The clock function holds a pointer to this fixture, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override { ProjectSymbolIndex::setClockForTesting({}); }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // Creates missing parent folders first, so a test can name a nested path directly. The file is
    // closed when the function returns, which puts the contents on disk before the index reads
    // them.
    void write(const QString& relative, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QUrl url(const QString& relative = {}) const
    {
        return QUrl::fromLocalFile(relative.isEmpty() ? m_dir.path() : path(relative));
    }
    std::vector<std::pair<QString, int>> namesAndLines(int limit = 5000)
    {
        std::vector<std::pair<QString, int>> out;
        for (const auto& symbol : ProjectSymbolIndex::symbols(url(), limit))
            out.emplace_back(symbol.name, symbol.line);
        return out;
    }

    // Each test gets its own folder, so a root cached by one test is never looked up by another.
    QTemporaryDir m_dir;
    std::atomic<qint64> m_now{1'000'000};
};

TEST_F(ProjectFolder, RootIsTheNearestFolderWithAMarker)
{
    write(".git/HEAD", "ref");
    write("a/b/c/file.py", "");
    EXPECT_EQ(ProjectSymbolIndex::root(url("a/b/c/file.py")), url());

    // A marker in a/b is nearer to the file than the .git folder at the top, so it wins.
    write("a/b/App.xcodeproj/project.pbxproj", "");
    write("a/b/file.py", "");
    EXPECT_EQ(ProjectSymbolIndex::root(url("a/b/file.py")), url("a/b"));
}

TEST_F(ProjectFolder, RootWithoutMarkersIsTheFilesFolder)
{
    // Temporary folders hold no markers up to "/".
    write("x/y/file.py", "");
    const QUrl root = ProjectSymbolIndex::root(url("x/y/file.py"));
    EXPECT_EQ(root, url("x/y"));
}

TEST_F(ProjectFolder, SkipsDependencyFoldersDotFilesAndLargeFiles)
{
    // Each file declares a different name, so a failure shows which rule let a file through.
    write("src/a.py", "def kept(): pass\n");
    write("node_modules/m.js", "function skipped1() {}\n");
    write("build/b.py", "def skipped2(): pass\n");
    write(".venv/c.py", "def skipped3(): pass\n");
    write("Pods/d.py", "def skipped4(): pass\n");
    write(".hidden/e.py", "def dotFolder(): pass\n");  // a dot folder not in the skip list is visited
    write("src/.f.js", "function dotFile() {}\n");
    write("notes.txt", "def notSource(): pass\n");
    QByteArray big = "def exactlyAtTheLimit(): pass\n";
    // Fills the file to exactly the largest size allowed; the copy with one more byte has to be
    // left out, or the name would appear twice.
    big += QByteArray(ProjectSymbolIndex::maxFileSize - big.size(), '#');
    write("big/at.py", big);
    write("big/over.py", big + "#");
    QStringList names;
    for (const auto& [name, line] : namesAndLines())
        names.append(name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"dotFolder", "exactlyAtTheLimit", "kept"}));
}

TEST_F(ProjectFolder, FallbackSymbolsServeLanguagesWithoutOutlines)
{
    // Bash has no tags text; its declarations come from the fallback pattern,
    // with the line of the name.
    write("s.sh", "x=1\nfunction deploy {\n  :\n}\n");
    const auto symbols = ProjectSymbolIndex::symbols(url(), 5000);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].name, "deploy");
    // The fallback pattern does not tell kinds apart, so its symbols carry this general one.
    EXPECT_EQ(symbols[0].kind, "symbol");
    EXPECT_EQ(symbols[0].line, 2);
    EXPECT_EQ(symbols[0].url, url("s.sh"));
}

TEST_F(ProjectFolder, SortsByPathThenLine)
{
    write("b.py", "def b1(): pass\n\ndef b2(): pass\n");
    write("a.py", "\n\ndef a2(): pass\ndef a1(): pass\n");
    // a2 stands before a1 because its line is 3 and the other's is 4: names play no part in the
    // order.
    EXPECT_EQ(namesAndLines(), (std::vector<std::pair<QString, int>>{{"a2", 3}, {"a1", 4}, {"b1", 1}, {"b2", 3}}));
}

TEST_F(ProjectFolder, CachesARootForThirtySeconds)
{
    write("a.py", "def first(): pass\n");
    EXPECT_EQ(namesAndLines().size(), 1u);
    write("b.py", "def second(): pass\n");
    // One millisecond short of the lifetime the old answer still holds and second is missing; at
    // exactly the lifetime the folder is walked again.
    m_now += ProjectSymbolIndex::cacheLifetimeMs - 1;
    EXPECT_EQ(namesAndLines(1).size(), 1u); // cached, whatever the limit
    m_now += 1;
    EXPECT_EQ(namesAndLines().size(), 2u);

    write("c.py", "def third(): pass\n");
    ProjectSymbolIndex::clearCache();
    EXPECT_EQ(namesAndLines().size(), 3u); // walked again at once
}

TEST_F(ProjectFolder, StopsAtTheFileLimit)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("f%1.py").arg(i), "def f(): pass\n");
    // The limit counts files, not symbols; with one function in each, three files give three
    // symbols.
    EXPECT_EQ(namesAndLines(3).size(), 3u);
}

TEST(ProjectSymbolIndexText, LineStartsAndFallbackPattern)
{
    // The last start, 5, equals the text's length: a final newline opens one more, empty line.
    EXPECT_EQ(ProjectSymbolIndex::lineStarts("a\nbc\n"), (std::vector<qsizetype>{0, 2, 5}));
    const auto symbols = ProjectSymbolIndex::fallbackSymbols("class A {}\nfn  go() {}\nletx = 1\n");
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].name, "A");
    EXPECT_EQ(symbols[1].name, "go");
    // "class A {}" and its newline take 11 characters, then "fn" and two spaces lead to 15, so the
    // range covers the name alone. "letx" gives no symbol because a keyword must stand apart from
    // the name.
    EXPECT_EQ(symbols[1].range, (Platform::TextRange{15, 2}));
}

} // namespace
