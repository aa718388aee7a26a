#include "DocumentsTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileWriteCheck.h>

#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileWriteCheckTest = DocumentsTest;

size_t hashOf(const QByteArray& bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.result();
}

// Rewrites a file in place keeping its size and time to the nanosecond, as a
// program may within one tick of the clock: only the bytes tell.
void rewriteKeepingSizeAndTime(const QString& path, const QByteArray& bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    file.close();
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

} // namespace

// Each case knows "a.txt" as read, lets another program do one thing, and
// says what the check answers and where a write goes. Every file in the
// folder is compared byte for byte afterwards: a refused write touches none.
TEST_F(FileWriteCheckTest, EveryOutsideEventIsAnsweredAndOnlyAnAllowedWriteLands)
{
    using Answer = FileWriteCheck::Answer;
    const QByteArray read = "as read\n";
    const QByteArray mine = "the writer's text\n";
    struct Case {
        const char* name;
        std::function<void()> before;   // the state when the file is read
        std::function<void()> outside;  // what another program does then
        Answer expected;
        QMap<QString, QByteArray> afterWrite;      // with no consent
        QMap<QString, QByteArray> afterOverwrite;  // with consent to overwrite a change
    };
    const QString a = path(QStringLiteral("a.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    const Case cases[] = {
        {"untouched", {}, {}, Answer::unchanged, {{"a.txt", mine}, {"other.txt", "other\n"}}, {}},
        {"rewritten by another program",
         {},
         [&] { writeFile(QStringLiteral("a.txt"), "another program's bytes\n"); },
         Answer::changed,
         {{"a.txt", "another program's bytes\n"}, {"other.txt", "other\n"}},
         {{"a.txt", mine}, {"other.txt", "other\n"}}},
        {"rewritten keeping size and time",
         {},
         [&] { rewriteKeepingSizeAndTime(a, "AS READ\n"); },
         Answer::changed,
         {{"a.txt", "AS READ\n"}, {"other.txt", "other\n"}},
         {{"a.txt", mine}, {"other.txt", "other\n"}}},
        {"replaced by a link to another file",
         {},
         [&] {
             QFile::remove(a);
             link(other, a);
         },
         Answer::replacedByLink,
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}},
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}}},
        {"replaced by a link that leads nowhere",
         {},
         [&] {
             QFile::remove(a);
             link(path(QStringLiteral("made.txt")), a);
         },
         Answer::replacedByLink,
         {{"a.txt", {}}, {"made.txt", {}}, {"other.txt", "other\n"}},
         {{"a.txt", {}}, {"made.txt", {}}, {"other.txt", "other\n"}}},
        {"deleted",
         {},
         [&] { QFile::remove(a); },
         Answer::vanished,
         {{"a.txt", {}}, {"other.txt", "other\n"}},
         {{"a.txt", {}}, {"other.txt", "other\n"}}},
        {"renamed away",
         {},
         [&] { QFile::rename(a, path(QStringLiteral("moved.txt"))); },
         Answer::vanished,
         {{"a.txt", {}}, {"moved.txt", read}, {"other.txt", "other\n"}},
         {{"a.txt", {}}, {"moved.txt", read}, {"other.txt", "other\n"}}},
        {"a folder in its place",
         {},
         [&] {
             QFile::remove(a);
             QDir(path(QString())).mkdir(QStringLiteral("a.txt"));
         },
         Answer::vanished,
         {{"other.txt", "other\n"}},
         {{"other.txt", "other\n"}}},
        // A link the name already was is the user's own: written through, kept.
        {"a link from the start",
         [&] {
             QFile::rename(a, path(QStringLiteral("real.txt")));
             link(QStringLiteral("real.txt"), a);
         },
         {},
         Answer::unchanged,
         {{"a.txt", mine}, {"real.txt", mine}, {"other.txt", "other\n"}},
         {}},
        {"a link from the start, turned to another file",
         [&] {
             QFile::rename(a, path(QStringLiteral("real.txt")));
             link(QStringLiteral("real.txt"), a);
         },
         [&] {
             QFile::remove(a);
             link(QStringLiteral("other.txt"), a);
         },
         Answer::replacedByLink,
         {{"a.txt", "other\n"}, {"real.txt", read}, {"other.txt", "other\n"}},
         {{"a.txt", "other\n"}, {"real.txt", read}, {"other.txt", "other\n"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const bool overwrite : {false, true}) {
            QDir(path(QString())).removeRecursively();
            QDir().mkpath(path(QString()));
            writeFile(QStringLiteral("a.txt"), read);
            writeFile(QStringLiteral("other.txt"), "other\n");
            if (test.before)
                test.before();
            const std::optional<FileWriteCheck> known = FileWriteCheck::of(a, hashOf(read));
            ASSERT_TRUE(known);
            if (test.outside)
                test.outside();
            EXPECT_EQ(known->check(), test.expected);
            const auto written = known->write(
                mine, overwrite ? FileWriteCheck::Consent::overwriteChange : FileWriteCheck::Consent::none);
            const bool allowed = test.expected == Answer::unchanged || (overwrite && test.expected == Answer::changed);
            EXPECT_EQ(bool(written), allowed) << overwrite;
            if (!written) {
                EXPECT_EQ(FileWriteCheck::answerOf(written.error()), test.expected);
            } else {
                EXPECT_EQ(written->check(), Answer::unchanged) << "the write is the new version known";
            }
            const auto& expectedFiles = overwrite && !test.afterOverwrite.isEmpty() ? test.afterOverwrite : test.afterWrite;
            for (auto file = expectedFiles.begin(); file != expectedFiles.end(); ++file) {
                EXPECT_EQ(readFile(file.key()), file.value()) << qPrintable(file.key()) << " overwrite " << overwrite;
                if (file.value().isEmpty()) {
                    EXPECT_FALSE(QFileInfo(path(file.key())).isFile()) << qPrintable(file.key()) << " made again";
                }
            }
            // Nothing else appears in the folder: no file made at a link's end.
            QStringList expectedNames = expectedFiles.keys();
            QStringList present = QDir(path(QString())).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& name : present) {
                EXPECT_TRUE(expectedNames.contains(name)) << qPrintable(name) << " appeared";
            }
        }
    }
}

// A folder on the way replaced by a link leads the same file name elsewhere:
// the write is refused as for a link at the name itself.
TEST_F(FileWriteCheckTest, AFolderOnTheWayReplacedByALinkIsNotWrittenThrough)
{
    QDir(path(QString())).mkdir(QStringLiteral("project"));
    QDir(path(QString())).mkdir(QStringLiteral("outside"));
    writeFile(QStringLiteral("project/a.txt"), "inside\n");
    writeFile(QStringLiteral("outside/a.txt"), "outside\n");
    const auto known = FileWriteCheck::of(path(QStringLiteral("project/a.txt")), hashOf("inside\n"));
    ASSERT_TRUE(known);
    QDir(path(QString())).rename(QStringLiteral("project"), QStringLiteral("project.old"));
    link(path(QStringLiteral("outside")), path(QStringLiteral("project")));
    EXPECT_EQ(known->check(), FileWriteCheck::Answer::replacedByLink);
    EXPECT_FALSE(known->write("mine\n", FileWriteCheck::Consent::overwriteChange));
    EXPECT_EQ(readFile(QStringLiteral("outside/a.txt")), "outside\n");
    EXPECT_EQ(readFile(QStringLiteral("project.old/a.txt")), "inside\n");
}

// The document's checked write takes the file as written, as its own write does:
// not modified, the new version known, the undo history at the saved point.
TEST_F(FileWriteCheckTest, ADocumentWritesOverACheckedFileAndKnowsTheResult)
{
    const QUrl file = writeFile(QStringLiteral("a.txt"), "one\r\n");
    auto document = Document::contentsOf(file);
    ASSERT_TRUE(document);
    const auto known = FileWriteCheck::of(path(QStringLiteral("a.txt")), hashOf("one\r\n"));
    ASSERT_TRUE(known);
    (*document)->setContent(QStringLiteral("two\n"));
    (*document)->isModified = true;
    writeFile(QStringLiteral("a.txt"), "changed\n");
    const auto refused = (*document)->write(*known, FileWriteCheck::Consent::none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(FileWriteCheck::answerOf(refused.error()), FileWriteCheck::Answer::changed);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), "changed\n");
    EXPECT_TRUE((*document)->isModified);

    const auto written = (*document)->write(*known, FileWriteCheck::Consent::overwriteChange);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), "two\r\n") << "the file's own line ending";
    EXPECT_FALSE((*document)->isModified);
    EXPECT_FALSE((*document)->fileChangedOnDisk(true));
    EXPECT_EQ(written->check(), FileWriteCheck::Answer::unchanged);
}
