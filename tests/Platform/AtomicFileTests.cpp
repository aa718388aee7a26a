#include <Platform/Foundation/AtomicFile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using Platform::writeFileAtomically;

namespace {

// A child process writes `bytes` to `file` and is killed (SIGXFSZ) once it has
// written 4 KiB of anything, as a run killed halfway through a save.
void writeCutOffAt4KiB(const QString& file, const QByteArray& bytes)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limited {};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        (void)writeFileAtomically(file, bytes);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not cut off";
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backups.isValid());
        // Open to the user "nobody" too, which some tests write as.
        ASSERT_EQ(::chmod(QFile::encodeName(backups.path()).constData(), 0777), 0);
        Platform::setInPlaceBackupDirectory(backups.path());
    }
    void TearDown() override { Platform::setInPlaceBackupDirectory(QString()); }

    QStringList backupFiles() const
    {
        return QDir(backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    QTemporaryDir backups;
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
    static bool setMode(const QString& p, mode_t m) { return ::chmod(QFile::encodeName(p).constData(), m) == 0; }
    static struct stat status(const QString& p)
    {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st;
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

// Qt spells a name that is not UTF-8 with U+FFFD: written through a link to
// such a file, that spelling would make a new file beside the real one.
TEST_F(AtomicFileTest, ALinkToANameThatIsNotUTF8IsNotWrittenThrough)
{
    const QByteArray target = QFile::encodeName(path("caf")) + "\xe9.txt";
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path("link.txt")).constData()), 0);

    const auto written = writeFileAtomically(path("link.txt"), "new");
    EXPECT_FALSE(written);
    char bytes[8] = {};
    const int kept = ::open(target.constData(), O_RDONLY);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(::read(kept, bytes, sizeof bytes), 3);
    ::close(kept);
    EXPECT_STREQ(bytes, "old");
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("caf\uFFFD.txt"))));
    // Qt does not list it, so the scratch folder's removal would pass it over.
    EXPECT_EQ(::unlink(target.constData()), 0);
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

// A protected file is refused as it is, for root too: nothing is written and
// nothing is left behind.
TEST_F(AtomicFileTest, ReadOnlyFileIsRefusedWithThePermissionError)
{
    put(path("locked.txt"), "keep me");
    ASSERT_TRUE(setMode(path("locked.txt"), 0444));
    const auto result = writeFileAtomically(path("locked.txt"), "overwritten");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, EACCES);
    EXPECT_TRUE(result.error().description.contains(path("locked.txt")));
    EXPECT_EQ(read(path("locked.txt")), "keep me");
    EXPECT_EQ(mode(path("locked.txt")), mode_t(0444));
    EXPECT_EQ(entries(), QStringList{"locked.txt"});
}

// Runs `body` in a child process as the user "nobody" in the group "nogroup" (or
// its number), so that files owned by root belong to another user. The child's
// exit status is the answer; none when privileges cannot be dropped here.
std::optional<int> asAnotherUser(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100)
        return std::nullopt;
    return WEXITSTATUS(status);
}

gid_t groupOfNobody()
{
    const struct passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : gid_t(-1);
}

// Files of another user that the saving user may change through the group: the
// rename would hand the file to the saving user (or is forbidden in a sticky
// folder), so the file is written in place and keeps its owner, group and mode.
TEST_F(AtomicFileTest, FileOfAnotherUserKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to create files of another user and to drop to that user";
    struct Case {
        const char* name;
        mode_t folderMode;
    } cases[] = {
        {"writable folder", 0777},
        {"sticky folder", 01777},
        {"folder the user cannot add to", 0755},
    };
    const gid_t group = groupOfNobody();
    ASSERT_TRUE(setMode(dir.path(), 0755));
    // The scratch folder lives under $TMPDIR, which may be closed to other users.
    const QByteArray scratch = QFile::encodeName(dir.path());
    const auto reachable = asAnotherUser([&] { return ::access(scratch.constData(), X_OK) == 0 ? 0 : 1; });
    if (!reachable || *reachable != 0)
        GTEST_SKIP() << "the user nobody cannot reach the temporary folder here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QString::fromLatin1(c.name).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(setMode(folder, c.folderMode));
        const QString file = folder + QStringLiteral("/shared.txt");
        put(file, "old shared text");
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, group), 0);
        ASSERT_TRUE(setMode(file, 0664));
        const ino_t inode = status(file).st_ino;

        const auto exit = asAnotherUser([&] { return writeFileAtomically(file, "new shared text") ? 0 : 1; });
        if (!exit)
            GTEST_SKIP() << "cannot drop privileges to the user nobody here";
        EXPECT_EQ(*exit, 0);
        EXPECT_EQ(read(file), "new shared text");
        const struct stat after = status(file);
        EXPECT_EQ(after.st_uid, uid_t(0));
        EXPECT_EQ(after.st_gid, group);
        EXPECT_EQ(after.st_mode & 07777, mode_t(0664));
        EXPECT_EQ(after.st_ino, inode);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"shared.txt"});
    }
}

// The same user without the right to add files to the folder: the file itself is
// still the user's to change.
TEST_F(AtomicFileTest, FileInAFolderTheUserCannotAddToIsWrittenInPlace)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    put(path("closed/notes.txt"), "before");
    ASSERT_TRUE(setMode(path("closed/notes.txt"), 0640));
    ASSERT_TRUE(setMode(path("closed"), 0555));
    const auto result = writeFileAtomically(path("closed/notes.txt"), "after, and longer than before");
    ASSERT_TRUE(setMode(path("closed"), 0755));
    ASSERT_TRUE(result) << qPrintable(result.error().description);
    EXPECT_EQ(read(path("closed/notes.txt")), "after, and longer than before");
    EXPECT_EQ(mode(path("closed/notes.txt")), mode_t(0640));
    EXPECT_EQ(QDir(path("closed")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

// An in-place write that fails halfway puts the old bytes back and leaves no copy.
TEST_F(AtomicFileTest, FailedInPlaceWriteRestoresTheOldBytes)
{
    const gid_t group = groupOfNobody();
    const auto writeOverLimit = [](const QString& file) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited {};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        return writeFileAtomically(file, QByteArray(64 * 1024, 'n')) ? 0 : 1;
    };
    if (::geteuid() == 0) {
        ASSERT_TRUE(setMode(dir.path(), 0777));
        put(path("shared.txt"), "the old shared bytes");
        ASSERT_EQ(::chown(QFile::encodeName(path("shared.txt")).constData(), 0, group), 0);
        ASSERT_TRUE(setMode(path("shared.txt"), 0664));
        const auto exit = asAnotherUser([&] { return writeOverLimit(path("shared.txt")); });
        if (!exit)
            GTEST_SKIP() << "cannot drop privileges to the user nobody here";
        EXPECT_EQ(*exit, 1);
        EXPECT_EQ(read(path("shared.txt")), "the old shared bytes");
        EXPECT_EQ(entries(), QStringList{"shared.txt"});
        return;
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    put(path("closed/doc.txt"), "the old bytes");
    ASSERT_TRUE(setMode(path("closed"), 0555));
    // In a child, so that the limit and the signal setting end with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(writeOverLimit(path("closed/doc.txt")));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(setMode(path("closed"), 0755));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read(path("closed/doc.txt")), "the old bytes");
    EXPECT_EQ(QDir(path("closed")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"doc.txt"});
}

// What a killed save left next to a file goes at the next save into that folder:
// only our own temporary files, regular, older than this run.
TEST_F(AtomicFileTest, StaleTemporaryFilesOfAnEarlierRunAreRemoved)
{
    const auto putAged = [&](const QString& name, time_t age) {
        put(path(name), "partial save");
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
    };
    putAged(".korvex-save-stale1", 3600);
    putAged(".korvex-save-stale2", 86400);
    putAged(".korvex-save-current", -60);  // newer than this run: a save going on
    putAged(".korvex-backup-old", 3600);   // not a name of ours to remove
    putAged("notes.korvex-save-x", 3600);
    ASSERT_TRUE(QFile::link(path("notes.korvex-save-x"), path(".korvex-save-link")));
    ASSERT_TRUE(writeFileAtomically(path("doc.txt"), "saved"));
    EXPECT_EQ(entries(), (QStringList{".korvex-backup-old", ".korvex-save-current", ".korvex-save-link", "doc.txt",
                                      "notes.korvex-save-x"}));
}

// A renamed file keeps what the old one carried beyond its bytes; a file with
// several names is written in place so the names stay one file.
TEST_F(AtomicFileTest, ExtendedAttributesAndHardLinksSurviveASave)
{
    put(path("tagged.txt"), "old");
    const QByteArray tagged = QFile::encodeName(path("tagged.txt"));
    if (::setxattr(tagged.constData(), "user.origin", "downloaded", 10, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    const ino_t before = status(path("tagged.txt")).st_ino;
    ASSERT_TRUE(writeFileAtomically(path("tagged.txt"), "new"));
    EXPECT_EQ(read(path("tagged.txt")), "new");
    EXPECT_NE(status(path("tagged.txt")).st_ino, before) << "replaced by rename";
    char value[32] = {};
    ASSERT_EQ(::getxattr(tagged.constData(), "user.origin", value, sizeof value), 10);
    EXPECT_STREQ(value, "downloaded");

    put(path("one.txt"), "shared old");
    ASSERT_EQ(::link(QFile::encodeName(path("one.txt")).constData(), QFile::encodeName(path("two.txt")).constData()), 0);
    ASSERT_TRUE(writeFileAtomically(path("one.txt"), "shared new, longer"));
    EXPECT_EQ(read(path("two.txt")), "shared new, longer");
    EXPECT_EQ(status(path("one.txt")).st_ino, status(path("two.txt")).st_ino);
    EXPECT_EQ(status(path("one.txt")).st_nlink, nlink_t(2));
    EXPECT_TRUE(backupFiles().isEmpty()) << "a finished write in place leaves no copy";
}

// A write in place killed halfway (here by the file-size limit's signal) leaves a
// mixed file and the old contents in the backup folder; the next run finds it and
// can put the old contents back, or keep the file and drop the copy.
TEST_F(AtomicFileTest, AnInterruptedWriteInPlaceIsFoundAndCanBeRestored)
{
    const QByteArray old = "the old bytes of a linked file\n";
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "keep");
        QFile::remove(path("linked.txt"));
        QFile::remove(path("other-name.txt"));
        put(path("linked.txt"), old);
        ASSERT_EQ(::link(QFile::encodeName(path("linked.txt")).constData(),
                         QFile::encodeName(path("other-name.txt")).constData()), 0);
        writeCutOffAt4KiB(path("linked.txt"), QByteArray(256 * 1024, 'n'));
        const QByteArray mixed = read(path("linked.txt"));
        ASSERT_NE(mixed, old);

        const QList<Platform::InterruptedWrite> found = Platform::interruptedWrites();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(QFileInfo(found.first().path).canonicalFilePath(), QFileInfo(path("linked.txt")).canonicalFilePath());
        if (restore) {
            ASSERT_TRUE(Platform::restoreInterruptedWrite(found.first()));
            EXPECT_EQ(read(path("other-name.txt")), old) << "restored in place: both names";
        } else {
            Platform::discardInterruptedWrite(found.first());
            EXPECT_EQ(read(path("linked.txt")), mixed);
        }
        EXPECT_TRUE(backupFiles().isEmpty());
        EXPECT_TRUE(Platform::interruptedWrites().isEmpty());
    }
}

// A run killed while it copied the old contents aside leaves a copy without a
// manifest; the file itself was not touched yet, so the next launch drops it.
TEST_F(AtomicFileTest, ACopyCutOffBeforeItsManifestGoesAtTheNextLaunch)
{
    const QByteArray old(64 * 1024, 'o');
    put(path("big.txt"), old);
    ASSERT_EQ(::link(QFile::encodeName(path("big.txt")).constData(), QFile::encodeName(path("second.txt")).constData()), 0);
    writeCutOffAt4KiB(path("big.txt"), "new");
    const QStringList left = backupFiles();
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(left.first().endsWith(".korvex-in-place.backup"));
    // As seen from the next run.
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(QDir(backups.path()).filePath(left.first())).constData(), times, 0), 0);

    EXPECT_TRUE(Platform::interruptedWrites().isEmpty());
    EXPECT_TRUE(backupFiles().isEmpty());
    EXPECT_EQ(read(path("big.txt")), old);
}

} // namespace
