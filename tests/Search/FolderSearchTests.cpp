/*
 * Checks the search for folders by name on small trees. One test runs a table of queries and
 * compares relative paths, order included, then looks at one result's name and URL and at a
 * missing root. The other creates more folders than the limit allows.
 */
#include "SearchFolderTest.h"
#include "SearchTestSupport.h"

#include <Korvex/Search/FolderSearch.h>

#include <gtest/gtest.h>

namespace {

class FolderSearchTests : public SearchFolderTest {};

QStringList relativePaths(const std::vector<FolderSearchResult>& results)
{
    QStringList out;
    for (const FolderSearchResult& result : results)
        out.append(result.relativePath);
    return out;
}

TEST_F(FolderSearchTests, ListsMatchingFoldersAndSkipsHiddenAndToolFolders)
{
    for (const char* folder : {"TargetFolder/SubFolder", "node_modules/SkipFolder", "Pods/x", ".config/inner",
                               "Other/a10", "Other/a2"})
        makeFolder(QString::fromLatin1(folder));
    // A file must not show up, even for the empty query.
    write(QStringLiteral("TargetFile.txt"), "x");

    // Other/a10 is created before Other/a2 but expected after it: digits in names sort as numbers.
    // The query is looked for in the whole relative path, so "targetfolder" also lists
    // TargetFolder/SubFolder.
    const struct {
        QString query;
        bool caseSensitive;
        QStringList expected;
    } cases[] = {
        {"", false, {"Other", "Other/a2", "Other/a10", "TargetFolder", "TargetFolder/SubFolder"}},
        {"   ", false, {"Other", "Other/a2", "Other/a10", "TargetFolder", "TargetFolder/SubFolder"}},
        {"targetfolder", false, {"TargetFolder", "TargetFolder/SubFolder"}},
        {"targetfolder", true, {}},
        {"Sub", true, {"TargetFolder/SubFolder"}},
        {"inner", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(relativePaths(FolderSearch::find(root(), c.query, c.caseSensitive, 2000)), c.expected);
    }
    const auto found = FolderSearch::find(root(), QStringLiteral("SubFolder"), true, 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, QStringLiteral("SubFolder"));
    EXPECT_EQ(found[0].url, url(QStringLiteral("TargetFolder/SubFolder")));
    EXPECT_TRUE(FolderSearch::find(url(QStringLiteral("missing")), QString(), false, 10).empty());
}

TEST_F(FolderSearchTests, StopsAtTheLimitBeforeSorting)
{
    for (int i = 0; i < 30; ++i)
        makeFolder(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));
    // Of f00 to f29 the 25 kept must be f00 to f24; zero padding makes plain and numeric order
    // agree.
    const auto results = FolderSearch::find(root(), QString(), false, 25);
    EXPECT_EQ(results.size(), 25u);
    EXPECT_EQ(results.back().relativePath, QStringLiteral("f24"));
}

} // namespace
