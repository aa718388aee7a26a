#include "UIAuditRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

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
