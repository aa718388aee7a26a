#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using Platform::writeFileAtomically;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    static QByteArray read(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void put(const QString& p, const QByteArray& bytes)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static mode_t mode(const QString& p)
    {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st.st_mode & 07777;
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }
};

TEST_F(AtomicFileTest, CreatesNewFileWithUmaskModeAndLeavesNoTemporary)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(writeFileAtomically(path("a.txt"), "hello"));
    EXPECT_EQ(read(path("a.txt")), "hello");
    EXPECT_EQ(mode(path("a.txt")), mode_t(0666 & ~mask));
    EXPECT_EQ(entries(), QStringList{"a.txt"});
}

TEST_F(AtomicFileTest, ReplacingKeepsPermissions)
{
    for (mode_t m : {mode_t(0640), mode_t(0755), mode_t(0600)}) {
        put(path("p.sh"), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path("p.sh")).constData(), m), 0);
        ASSERT_TRUE(writeFileAtomically(path("p.sh"), "new contents"));
        EXPECT_EQ(read(path("p.sh")), "new contents");
        EXPECT_EQ(mode(path("p.sh")), m) << std::oct << m;
    }
    EXPECT_EQ(entries(), QStringList{"p.sh"});
}

TEST_F(AtomicFileTest, WritesThroughSymlinkChainAndKeepsTheLinks)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    put(path("real/target.txt"), "old");
    // link2 -> real/target.txt (relative), link1 -> link2 (absolute)
    ASSERT_TRUE(QFile::link("real/target.txt", path("link2")));
    ASSERT_TRUE(QFile::link(path("link2"), path("link1")));

    ASSERT_TRUE(writeFileAtomically(path("link1"), "through"));
    EXPECT_TRUE(QFileInfo(path("link1")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("link2")).isSymLink());
    EXPECT_EQ(read(path("real/target.txt")), "through");
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

// A relative link is read from the folder that really holds it: "alias" is a link
// to "real/sub", so "../target.txt" next to "alias/link" names "real/target.txt",
// not a "target.txt" beside "alias". The same file must be read and written.
TEST_F(AtomicFileTest, RelativeLinkInsideALinkedFolderWritesWhatItPointsTo)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("real/sub"));
    put(path("real/target.txt"), "old");
    ASSERT_TRUE(QFile::link("real/sub", path("alias")));
    ASSERT_TRUE(QFile::link("../target.txt", path("real/sub/link")));
    ASSERT_EQ(read(path("alias/link")), "old");

    ASSERT_TRUE(writeFileAtomically(path("alias/link"), "new"));
    EXPECT_EQ(read(path("real/target.txt")), "new");
    EXPECT_EQ(read(path("alias/link")), "new");
    EXPECT_TRUE(QFileInfo(path("real/sub/link")).isSymLink());
    EXPECT_EQ(entries(), (QStringList{"alias", "real"}));
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

TEST_F(AtomicFileTest, DanglingSymlinkCreatesItsTarget)
{
    ASSERT_TRUE(QFile::link(path("missing.txt"), path("link")));
    ASSERT_TRUE(writeFileAtomically(path("link"), "made"));
    EXPECT_TRUE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(read(path("missing.txt")), "made");
}

TEST_F(AtomicFileTest, FailuresReportAndLeaveEverythingAsItWas)
{
    put(path("file"), "plain");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    put(path("folder/inner"), "x");

    struct Case {
        const char* name;
        QString target;
    } cases[] = {
        {"parent is a file", path("file/child.txt")},
        {"missing folder", path("nowhere/child.txt")},
        {"target is a folder", path("folder")},
        {"empty path", QString()},
    };
    for (const Case& c : cases) {
        const auto result = writeFileAtomically(c.target, "data");
        ASSERT_FALSE(result) << c.name;
        EXPECT_FALSE(result.error().description.isEmpty()) << c.name;
        EXPECT_NE(result.error().code, 0) << c.name;
        if (!c.target.isEmpty()) {
            EXPECT_TRUE(result.error().description.contains(c.target)) << qPrintable(result.error().description);
        }
    }
    EXPECT_EQ(read(path("file")), "plain");
    EXPECT_EQ(read(path("folder/inner")), "x");
    EXPECT_EQ(entries(), (QStringList{"file", "folder"}));
}

// A write that fails halfway (here: the file-size limit, which holds for root
// too) must keep the old bytes and remove the partial temporary file.
TEST_F(AtomicFileTest, FailedWriteKeepsOldBytesAndRemovesTemporary)
{
    put(path("doc.txt"), "the old bytes");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const auto result = writeFileAtomically(path("doc.txt"), QByteArray(64 * 1024, 'n'));

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().description.contains(path("doc.txt")));
    EXPECT_EQ(read(path("doc.txt")), "the old bytes");
    EXPECT_EQ(entries(), QStringList{"doc.txt"});
}

} // namespace
