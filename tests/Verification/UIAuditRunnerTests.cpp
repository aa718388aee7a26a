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
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(UIAuditTest, WritesReportAndFirstScreenshot)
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
    EXPECT_TRUE(printed.contains("WROTE 01-editor-blank.png\n"));
    EXPECT_TRUE(printed.endsWith(lines.join('\n') + "\n"));

    const QImage shot(QDir(out).filePath("01-editor-blank.png"));
    EXPECT_EQ(shot.size(), QSize(1200, 800));
    EXPECT_TRUE(QFileInfo(QDir(out).filePath(".session")).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("workspace/UI-Audit.md")));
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
