#include "UIAuditScreens.h"

#include <Korvex/Verification/UIAuditFixtures.h>
#include <Korvex/Verification/UIAuditReport.h>
#include <Korvex/Verification/UIAuditRunner.h>

#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What a report line starts with, in the order the tour appends them; the
// subview lines of the preferences and the grammar panel start with two blanks,
// and the screens that name a preview are each followed by whether it shows.
const QString previewShown = "preview shown ";
const QStringList reportHeads = {
    "Korvex UI audit", "output=", "window=", "markdown toolbar hidden=", "tabBar frame=", "textView frame=",
    "minimap frame=", "status frame=", "markdown text length=", "split=", "split after preview=", previewShown,
    "full preview=", previewShown, "tab count=", "tab editor text length=", previewShown, "prefs window=", "  ",
    "grammar panel subviews=", "  ", previewShown, "done"};

TEST(UIAuditTest, TourTakesEveryScreenAndReportsInOrder)
{
    QTemporaryDir temporary;
    const QString out = temporary.filePath("nested/shots");  // created by the audit

    testing::internal::CaptureStdout();
    const bool passed = UIAuditRunner::run(QUrl::fromLocalFile(out));
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_TRUE(passed);
    QFile report(QDir(out).filePath("report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "Korvex UI audit");
    EXPECT_EQ(lines.at(1), "output=" + QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(lines.at(2), "window=(1200, 800)");
    EXPECT_EQ(lines.last(), "done");  // and no final line feed
    EXPECT_TRUE(printed.endsWith(lines.join('\n') + "\n"));

    // Each head in turn; a run of subview lines counts once.
    QStringList heads;
    for (const QString& line : lines) {
        const auto head = std::find_if(reportHeads.begin(), reportHeads.end(),
                                       [&line](const QString& h) { return line.startsWith(h); });
        ASSERT_NE(head, reportHeads.end()) << line.toStdString();
        if (heads.isEmpty() || heads.last() != *head || (*head != "  " && *head != previewShown))
            heads << *head;
    }
    EXPECT_EQ(heads, reportHeads);

    // The facts that show the tour really reached each screen.
    const auto lineStarting = [&lines](const QString& head) {
        const QStringList found = lines.filter(QRegularExpression("^" + QRegularExpression::escape(head)));
        return found.isEmpty() ? QString() : found.first();
    };
    EXPECT_EQ(lineStarting("markdown text length="),
              QString("markdown text length=%1").arg(UIAuditReport::characterCount(UIAuditFixtures::markdown())));
    EXPECT_TRUE(lineStarting("markdown toolbar hidden=").startsWith("markdown toolbar hidden=false "));
    EXPECT_TRUE(lineStarting("split after preview=").startsWith("split after preview=true preview=true "));
    EXPECT_EQ(lineStarting("full preview="), "full preview=true");
    EXPECT_EQ(lineStarting("tab count="), "tab count=4");
    EXPECT_EQ(lineStarting("tab editor text length="), "tab editor text length=30");  // data.json, opened last
    EXPECT_TRUE(lineStarting("prefs window=").contains(" subviews="));

    for (const QString& screen : uiAuditScreens) {
        if (screen.contains("-web") || screen.contains("markdown-preview"))
            continue;  // the preview library's snapshots need a page: the program's own test checks them
        EXPECT_TRUE(printed.contains("WROTE " + screen + "\n")) << screen.toStdString();
        EXPECT_FALSE(QImage(QDir(out).filePath(screen)).isNull()) << screen.toStdString();
    }
    EXPECT_EQ(QImage(QDir(out).filePath("01-editor-blank.png")).size(), QSize(1200, 800));
    EXPECT_EQ(QImage(QDir(out).filePath("15-sidebar-empty.png")).size(), QSize(1000, 700));
    EXPECT_FALSE(QDir(out).entryList({"08-pref-0-*.png"}).isEmpty());
    EXPECT_TRUE(QFileInfo(QDir(out).filePath(".session")).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("workspace/UI-Audit.md")));
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("workspace/CompareDocumentTestsLongFileName-RightSide.cpp")));
    EXPECT_EQ(QFileInfo(QDir(out).filePath("workspace/photo.png")).size(), 4);
}

// The tour's windows may save sessions and recovery copies: while it runs the
// stores point into the output folder's ".session", and afterwards back where
// they were, with the recent items as they were.
TEST(UIAuditTest, StoresPointIntoTheOutputFolderOnlyWhileTheTourRuns)
{
    QTemporaryDir temporary;
    const QString out = temporary.filePath("out");
    const QString settings = temporary.filePath("settings.json");
    const QString previousSettings = Platform::UserDefaults::standard().filePath();
    Platform::UserDefaults::setStandardFileOverride(settings);
    qputenv("KORVEX_SETTINGS_FILE", settings.toUtf8());  // the tour then works on this store
    const QList<QUrl> recent{QUrl::fromLocalFile("/home/u/a.txt")};
    RecentItemsManager::shared().setRecentDocumentURLs(recent);
    RecentItemsManager::shared().setRecentWorkspaceURL(std::nullopt);

    const QUrl before = QUrl::fromLocalFile(temporary.filePath("mine"));
    SessionFileStore::overrideDirectory = before;
    RecoveryStore::overrideDirectory.reset();
    SessionStore::overrideFileURL = before;

    std::optional<QUrl> sidecars, recovery, sessionFile;
    QTimer::singleShot(0, [&] {
        sidecars = SessionFileStore::overrideDirectory;
        recovery = RecoveryStore::overrideDirectory;
        sessionFile = SessionStore::overrideFileURL;
        RecentItemsManager::shared().add(QUrl::fromLocalFile("/tmp/opened-by-the-tour.txt"));
        RecentItemsManager::shared().setRecentWorkspaceURL(QUrl::fromLocalFile("/tmp"));
    });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(UIAuditRunner::run(QUrl::fromLocalFile(out)));
    testing::internal::GetCapturedStdout();

    const QString session = QFileInfo(out).absoluteFilePath() + "/.session/";
    EXPECT_EQ(sidecars, QUrl::fromLocalFile(session + "Session"));
    EXPECT_EQ(recovery, QUrl::fromLocalFile(session + "Autosave"));
    EXPECT_EQ(sessionFile, QUrl::fromLocalFile(session + "Session/session.json"));

    EXPECT_EQ(SessionFileStore::overrideDirectory, before);
    EXPECT_FALSE(RecoveryStore::overrideDirectory.has_value());
    EXPECT_EQ(SessionStore::overrideFileURL, before);
    EXPECT_EQ(RecentItemsManager::shared().recentDocumentURLs(), recent);
    EXPECT_FALSE(Platform::UserDefaults::standard().hasStoredValue(RecentItemsManager::workspaceKey));

    SessionFileStore::overrideDirectory.reset();
    SessionStore::overrideFileURL.reset();
    qunsetenv("KORVEX_SETTINGS_FILE");
    Platform::UserDefaults::setStandardFileOverride(previousSettings);
}

TEST(UIAuditTest, UnusableFolderFallsBackToTheTemporaryFolder)
{
    // A path below a regular file cannot be created, whoever runs the test.
    QTemporaryDir temporary;
    QFile blocker(temporary.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString used = UIAuditRunner::usableOutputFolder(temporary.filePath("file/out"));
    EXPECT_EQ(used, QDir(QDir::tempPath()).filePath(QString("KorvexUI-%1").arg(QCoreApplication::applicationPid())));
    EXPECT_TRUE(QFileInfo(used).isDir());
    QDir(used).removeRecursively();
}

TEST(UIAuditTest, CaptureOfNoViewIsSkipped)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(UIAuditRunner::capture(nullptr, "x.png", QDir::tempPath()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CAPTURE SKIP x.png\n");
}

} // namespace
