/*
 * Checks the decisions around a search or replace run: which folder it starts from, which open
 * documents it takes along, and how its result is worded. The fixture builds a small folder tree
 * in a temporary directory and fixes the interface language, since the expected texts are compared
 * word for word. Most tests pass hand-made values straight to the rules; one runs the real engine
 * first and words its outcome.
 */
#include <Korvex/FindInFiles/FindInFilesRules.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using FindInFilesRules::RootProblem;

// Gives each test its own temporary folder holding root/sub, elsewhere and an empty plain.txt,
// which exists but is not a folder. The helpers turn names relative to it into absolute paths and
// file URLs.
class FindInFilesRulesTests : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The override has to come before the language is set, so that the setting is written to
        // the temporary folder and not to the user's own settings.
        Platform::UserDefaults::setStandardFileOverride(m_folder.filePath(QStringLiteral("settings.json")));
        Platform::UserDefaults::standard().setString(QStringLiteral("AppLanguage"), QStringLiteral("traditionalChinese"));
        QDir().mkpath(m_folder.filePath(QStringLiteral("root/sub")));
        QDir().mkpath(m_folder.filePath(QStringLiteral("elsewhere")));
        QFile file(m_folder.filePath(QStringLiteral("plain.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    QTemporaryDir m_folder;
};

// Runs a table of folder text, mode and open documents against the expected root or problem. A
// usable folder wins even in open tabs mode, provided a document is open. A folder that is empty,
// missing or a plain file falls back to an open document's folder in that mode only.
TEST_F(FindInFilesRulesTests, TheRootIsTheFolderElseAnOpenDocumentsFolderInOpenTabsMode)
{
    const QHash<QUrl, QString> none;
    // A hash has no dependable order, so the expected folder comes from the smallest path:
    // elsewhere/a.c sorts before root/sub/b.c.
    const QHash<QUrl, QString> open{{url(QStringLiteral("root/sub/b.c")), QStringLiteral("x")},
                                    {url(QStringLiteral("elsewhere/a.c")), QStringLiteral("y")}};
    const QUrl root = url(QStringLiteral("root"));
    const QUrl openFolder = url(QStringLiteral("elsewhere"));  // the smallest path's folder
    const struct {
        QString folder;
        bool openTabsOnly;
        bool withDocuments;
        // Holds either the root or the reason there is none, so one comparison covers both
        // outcomes. The entry "root/../root/" expects the same URL as "root", which means the path
        // is normalised and its trailing slash dropped.
        std::expected<QUrl, RootProblem> expected;
    } cases[] = {
        {path(QStringLiteral("root")), false, false, root},
        {path(QStringLiteral("root")), true, true, root},
        {path(QStringLiteral("root/../root/")), false, true, root},
        {QString(), false, true, std::unexpected(RootProblem::noFolder)},
        {path(QStringLiteral("missing")), false, true, std::unexpected(RootProblem::noFolder)},
        {path(QStringLiteral("plain.txt")), false, true, std::unexpected(RootProblem::noFolder)},
        {QString(), true, true, openFolder},
        {path(QStringLiteral("missing")), true, true, openFolder},
        {path(QStringLiteral("root")), true, false, std::unexpected(RootProblem::noOpenTabs)},
        {QString(), true, false, std::unexpected(RootProblem::noOpenTabs)},
    };
    for (const auto& c : cases) {
        const auto got = FindInFilesRules::searchRoot(c.folder, c.openTabsOnly, c.withDocuments ? open : none);
        EXPECT_EQ(got, c.expected) << qPrintable(c.folder) << " tabs=" << c.openTabsOnly << " docs=" << c.withDocuments;
    }
    // For a replace the folder also comes first and an open document's folder second; with neither
    // there is no root.
    EXPECT_EQ(FindInFilesRules::replaceRoot(QString(), open), openFolder);
    EXPECT_EQ(FindInFilesRules::replaceRoot(path(QStringLiteral("root")), open), root);
    EXPECT_EQ(FindInFilesRules::replaceRoot(QString(), none), std::nullopt);
}

TEST_F(FindInFilesRulesTests, AFolderRunTakesOnlyTheOpenDocumentsInsideTheRoot)
{
    const QUrl inside = url(QStringLiteral("root/sub/b.c"));
    const QUrl outside = url(QStringLiteral("elsewhere/a.c"));
    // This path begins with the same letters as the root but lies in a sibling folder, so a plain
    // text prefix test would wrongly let it in.
    const QUrl lookAlike = url(QStringLiteral("rootless/c.c"));
    const QHash<QUrl, QString> open{{inside, QStringLiteral("x")}, {outside, QStringLiteral("y")},
                                    {lookAlike, QStringLiteral("z")}};
    const QUrl root = url(QStringLiteral("root"));
    EXPECT_EQ(FindInFilesRules::buffersForRun(root, false, open).keys(), QList<QUrl>{inside});
    // With the flag set the root does not filter: the two documents outside it are kept as well.
    EXPECT_EQ(FindInFilesRules::buffersForRun(root, true, open), open);
}

TEST_F(FindInFilesRulesTests, TheSummaryCountsFilesAndMatchesThenTheNotes)
{
    FindInFilesOutcome outcome;
    auto group = std::make_shared<FindInFilesGroup>(url(QStringLiteral("a")), QStringLiteral("a"));
    // Only the number of matches matters here, so they stay default-made. The same group is listed
    // twice, giving 2 files and 2 x 3 = 6 matches.
    group->matches.resize(3);
    outcome.groups = {group, group};
    EXPECT_EQ(FindInFilesRules::searchSummary(outcome), QStringLiteral("2 個檔案，6 筆結果"));
    outcome.truncated = true;
    // With both notes present, the result limit comes before the skipped files.
    outcome.skippedLargeFiles = 4;
    EXPECT_EQ(FindInFilesRules::searchSummary(outcome),
              QStringLiteral("2 個檔案，6 筆結果   \u00B7   結果已達上限，可能不完整   \u00B7   略過 4 個大檔"));
    EXPECT_EQ(FindInFilesRules::searchSummary(FindInFilesOutcome{}), QStringLiteral("0 個檔案，0 筆結果"));
}

// A folder with a few matches and one file over the size limit, searched by the
// engine as the window does: the summary names the skipped file and says
// nothing of the result limit, which was not reached.
TEST_F(FindInFilesRulesTests, ALargeFileIsNamedAsSkippedNotAsTheResultLimit)
{
    auto write = [this](const QString& name, const QByteArray& bytes) {
        // The file object closes when the lambda returns, so the bytes are on disk before the
        // search starts. A failed assertion leaves only the lambda, not the test.
        QFile file(path(QStringLiteral("root/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("a.txt"), "needle needle\n");
    write(QStringLiteral("sub/b.txt"), "needle\n");
    // One byte over the limit is enough to be skipped. The file starts with the query, so
    // searching it would raise the totals from 2 files and 3 matches to 3 files and 4 matches.
    QByteArray large(FindInFilesEngine::maximumFileSize + 1, 'x');
    large.replace(0, 6, "needle");
    write(QStringLiteral("large.log"), large);

    FindInFilesOptions options;
    options.query = QStringLiteral("needle");
    const FindInFilesOutcome outcome = FindInFilesEngine::search(url(QStringLiteral("root")), options, {});
    EXPECT_EQ(FindInFilesRules::searchSummary(outcome),
              QStringLiteral("2 個檔案，3 筆結果   \u00B7   略過 1 個大檔"));
}

TEST_F(FindInFilesRulesTests, TheReplaceReportListsItsLinesInOrder)
{
    FindInFilesReplaceResult result;
    result.changedFiles = 2;
    result.replacements = 5;
    // The second argument is the number of tabs closed during the replace; zero adds no line.
    EXPECT_EQ(FindInFilesRules::replaceReport(result, 0), QStringList{QStringLiteral("已修改 2 個檔案，共 5 處。")});

    // Once cancelled, the report opens with the cancellation in place of the changed-files line,
    // although the counts are still set.
    result.cancelled = true;
    result.skippedModifiedFiles = {url(QStringLiteral("m.c"))};
    // U+FFFD is the replacement character that decoding puts where bytes are not valid text. These
    // files are listed by full path, while the modified ones are only counted.
    result.skippedUndecodableFiles = {url(QStringLiteral("caf\uFFFD.txt")), url(QStringLiteral("d\uFFFD/x.txt"))};
    result.skippedLargeFiles = 1;
    // Four errors go in and the report shows the first three.
    result.errors = {QStringLiteral("a: 1"), QStringLiteral("b: 2"), QStringLiteral("c: 3"), QStringLiteral("d: 4")};
    // A journal directory that is set adds the closing line about the backup.
    result.journalDirectory = path(QStringLiteral("journal"));
    EXPECT_EQ(FindInFilesRules::replaceReport(result, 1),
              (QStringList{QStringLiteral("已取消"), QStringLiteral("有 1 個分頁在取代期間關閉，未套用取代。"),
                           QStringLiteral("已跳過 1 個有未儲存變更的檔案。"),
                           QStringLiteral("已跳過 2 個路徑不是 UTF-8 的檔案（無法備份與復原，未修改）：")
                               + path(QStringLiteral("caf\uFFFD.txt")) + QStringLiteral(" / ")
                               + path(QStringLiteral("d\uFFFD/x.txt")),
                           QStringLiteral("部分檔案因大小或數量上限而未處理。"),
                           QStringLiteral("部分檔案發生錯誤：a: 1 / b: 2 / c: 3"),
                           QStringLiteral("已建立備份，可用「復原上次跨檔取代」還原。")}));
}

} // namespace
