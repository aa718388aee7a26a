/*
 * Checks the recent documents list and the recent workspace, both kept in the user defaults. The
 * tests go through the shared manager and, where the stored form matters, read or plant the value
 * under its key directly. The list stays free of duplicates, newest first and at most twenty long.
 */
#include "DocumentsTestSupport.h"

#include <Korvex/Documents/RecentItemsManager.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class RecentItemsManagerTest : public DocumentsTest {
protected:
    static QUrl file(const QString& name) { return QUrl::fromLocalFile(QStringLiteral("/docs/") + name); }
    static RecentItemsManager& recent() { return RecentItemsManager::shared(); }
};

TEST_F(RecentItemsManagerTest, AddMovesToTheFrontWithoutDuplicates)
{
    // The second B moves the existing entry: C, B, A becomes B, C, A.
    for (const char* name : {"A", "B", "C", "B"})
        recent().add(file(QLatin1String(name)));
    EXPECT_EQ(recent().recentDocumentURLs(), (QList<QUrl>{file("B"), file("C"), file("A")}));

    // Stored as data holding a JSON array of URL strings.
    const auto stored = defaults().data(RecentItemsManager::documentsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(QJsonDocument::fromJson(*stored).array(),
              (QJsonArray{"file:///docs/B", "file:///docs/C", "file:///docs/A"}));
}

TEST_F(RecentItemsManagerTest, KeepsTheTwentyMostRecent)
{
    // Adds 0 to 20, one more than fits, so the oldest entry, 0, falls off the end.
    for (int i = 0; i < 21; ++i)
        recent().add(file(QString::number(i)));
    const QList<QUrl> urls = recent().recentDocumentURLs();
    ASSERT_EQ(urls.size(), 20);
    EXPECT_EQ(urls.first(), file("20"));
    EXPECT_FALSE(urls.contains(file("0")));
}

TEST_F(RecentItemsManagerTest, WritingDropsLaterDuplicates)
{
    // The first A keeps its place and the later one is dropped, unlike add(), which moves a
    // repeated entry to the front.
    recent().setRecentDocumentURLs({file("A"), file("B"), file("A"), file("C")});
    EXPECT_EQ(recent().recentDocumentURLs(), (QList<QUrl>{file("A"), file("B"), file("C")}));
}

TEST_F(RecentItemsManagerTest, BadStoredDataReadsEmptyAndIsReplaced)
{
    const auto storeData = [](const QByteArray& data) { defaults().setData(RecentItemsManager::documentsKey, data); };
    const std::function<void()> badValues[] = {
        [&] { storeData("not json"); },
        [&] { storeData(R"({"a":1})"); },
        [&] { storeData(R"(["file:///ok", 3])"); },
        [&] { storeData(R"(["file:///ok", ""])"); },
        [] { defaults().setString(RecentItemsManager::documentsKey, QStringLiteral("[\"file:///x\"]")); },
    };
    for (const auto& storeBadValue : badValues) {
        storeBadValue();
        EXPECT_TRUE(recent().recentDocumentURLs().isEmpty());
        // Adding must work from the empty list and store a good value over the bad one.
        recent().add(file("A"));
        EXPECT_EQ(recent().recentDocumentURLs(), QList<QUrl>{file("A")});
    }
}

TEST_F(RecentItemsManagerTest, Workspace)
{
    EXPECT_FALSE(recent().recentWorkspaceURL());
    recent().setRecentWorkspaceURL(QUrl::fromLocalFile(QStringLiteral("/home/user/project")));
    EXPECT_EQ(recent().recentWorkspaceURL(), QUrl::fromLocalFile(QStringLiteral("/home/user/project")));
    recent().setRecentWorkspaceURL(std::nullopt);
    EXPECT_FALSE(recent().recentWorkspaceURL());
    // Clearing removes the key itself instead of leaving an empty value behind.
    EXPECT_FALSE(defaults().hasStoredValue(RecentItemsManager::workspaceKey));
}

} // namespace
