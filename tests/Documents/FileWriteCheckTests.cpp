/*
 * Drives FileWriteCheck and Document against real files to pin down when a write over a known file
 * may land. A check is taken while the file is in a known state, the folder is changed as another
 * program would, and then the answer of check(), the outcome of write() and the bytes on disk are
 * compared. The answer decides the outcome: unchanged lets the write through, changed needs the
 * overwriteChange consent, and replacedByLink and vanished refuse even with it. The later tests go
 * through Document, whose ownFile() supplies the check that its write() takes back.
 */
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

// Hashes bytes with the same ContentHasher that documents use, so a test can state what was read
// without going through a Document.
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
    // The old time must be taken before the file is touched, because the write below replaces it.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    // ReadWrite does not truncate, so the size stays the same only if the new bytes are as many as
    // the old ones.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    file.close();
    // Set after close(), since flushing the buffered bytes would move the modification time again.
    // UTIME_OMIT leaves the access time alone.
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The target is stored as given: a relative one is resolved from the folder the link lies in, not
// from the working directory. The name must be free, as symlink() fails on an existing one.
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
    // Eight bytes, the same length as the "AS READ\n" that the case keeping size and time puts in
    // its place.
    const QByteArray read = "as read\n";
    const QByteArray mine = "the writer's text\n";
    // The maps go from a file name to its expected bytes, and an empty value means no regular file
    // may be there. An empty afterOverwrite means that consent makes no difference, so afterWrite
    // holds for both rounds.
    struct Case {
        const char* name;
        std::function<void()> before;   // the state when the file is read
        std::function<void()> outside;  // what another program does then
        Answer expected;
        QMap<QString, QByteArray> afterWrite;      // with no consent
        QMap<QString, QByteArray> afterOverwrite;  // with consent to overwrite a change
    };
    // The folder is rebuilt under the same path in each round, so these two paths stay valid for
    // the lambdas that capture them.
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
             // The link's target does not exist. Opening the name for writing would create
             // made.txt at the far end, which is why that name is listed below with an empty
             // value.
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
             // The folder is missing from the expected maps because the listing at the end takes
             // files and not directories.
             QFile::remove(a);
             QDir(path(QString())).mkdir(QStringLiteral("a.txt"));
         },
         Answer::vanished,
         {{"other.txt", "other\n"}},
         {{"other.txt", "other\n"}}},
        // A link the name already was is the user's own: written through, kept.
        {"a link from the start",
         [&] {
             // Done before the check is taken, so the link belongs to the known state. Writing
             // through it leaves the new text readable under both a.txt and real.txt.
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
             // The name was a link before and still is one, but it leads elsewhere. Being a link
             // at the start therefore does not excuse a new target: real.txt keeps the bytes read
             // and other.txt stays untouched.
             QFile::remove(a);
             link(QStringLiteral("other.txt"), a);
         },
         Answer::replacedByLink,
         {{"a.txt", "other\n"}, {"real.txt", read}, {"other.txt", "other\n"}},
         {{"a.txt", "other\n"}, {"real.txt", read}, {"other.txt", "other\n"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both consents need a fresh folder, since a write that lands in the first round would
        // change the start of the second.
        for (const bool overwrite : {false, true}) {
            // Also clears what the previous round left, such as links, renamed files or a
            // directory called a.txt.
            QDir(path(QString())).removeRecursively();
            QDir().mkpath(path(QString()));
            writeFile(QStringLiteral("a.txt"), read);
            writeFile(QStringLiteral("other.txt"), "other\n");
            // An empty std::function tests false, and calling one would throw, so cases without a
            // step are skipped here and below.
            if (test.before)
                test.before();
            // Must stand between before() and outside(): earlier it would miss a link that belongs
            // to the known state, later it would take the outside change as known.
            const std::optional<FileWriteCheck> known = FileWriteCheck::of(a, hashOf(read));
            ASSERT_TRUE(known);
            if (test.outside)
                test.outside();
            // Asked before the write, because a write that lands changes the file that this check
            // is compared with.
            EXPECT_EQ(known->check(), test.expected);
            EXPECT_EQ(known->isReplacedByLink(), test.expected == Answer::replacedByLink);
            const auto written = known->write(
                mine, overwrite ? FileWriteCheck::Consent::overwriteChange : FileWriteCheck::Consent::none);
            // Consent covers changed bytes and nothing more. For example, vanished with overwrite
            // set gives false || (true && false), so the write must be refused.
            const bool allowed = test.expected == Answer::unchanged || (overwrite && test.expected == Answer::changed);
            EXPECT_EQ(bool(written), allowed) << overwrite;
            if (!written) {
                // The refusal carries its reason, so a caller can tell what happened without
                // checking a second time.
                EXPECT_EQ(FileWriteCheck::answerOf(written.error()), test.expected);
            } else {
                // The old check describes the replaced bytes, so further writes have to go on from
                // the returned one.
                EXPECT_EQ(written->check(), Answer::unchanged) << "the write is the new version known";
            }
            const auto& expectedFiles = overwrite && !test.afterOverwrite.isEmpty() ? test.afterOverwrite : test.afterWrite;
            for (auto file = expectedFiles.begin(); file != expectedFiles.end(); ++file) {
                EXPECT_EQ(readFile(file.key()), file.value()) << qPrintable(file.key()) << " overwrite " << overwrite;
                // Comparing bytes cannot tell a missing file from an empty one, hence the separate
                // look. isFile() follows links, so a link leading nowhere also counts as no file.
                if (file.value().isEmpty()) {
                    EXPECT_FALSE(QFileInfo(path(file.key())).isFile()) << qPrintable(file.key()) << " made again";
                }
            }
            // Nothing else appears in the folder: no file made at a link's end.
            QStringList expectedNames = expectedFiles.keys();
            // QDir::System is needed to list links whose target is missing, which QDir otherwise
            // leaves out.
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
    // Both folders hold an a.txt, so after the swap the same path still opens a regular file, and
    // a look at the last name alone would find no link.
    QDir(path(QString())).mkdir(QStringLiteral("project"));
    QDir(path(QString())).mkdir(QStringLiteral("outside"));
    writeFile(QStringLiteral("project/a.txt"), "inside\n");
    writeFile(QStringLiteral("outside/a.txt"), "outside\n");
    const auto known = FileWriteCheck::of(path(QStringLiteral("project/a.txt")), hashOf("inside\n"));
    ASSERT_TRUE(known);
    // The original file survives under project.old, which lets the end of the test show that
    // neither copy was written.
    QDir(path(QString())).rename(QStringLiteral("project"), QStringLiteral("project.old"));
    link(path(QStringLiteral("outside")), path(QStringLiteral("project")));
    EXPECT_EQ(known->check(), FileWriteCheck::Answer::replacedByLink);
    // Uses the stronger consent on purpose: agreeing to overwrite a change does not extend to a
    // file reached through a new link.
    EXPECT_FALSE(known->write("mine\n", FileWriteCheck::Consent::overwriteChange));
    EXPECT_EQ(readFile(QStringLiteral("outside/a.txt")), "outside\n");
    EXPECT_EQ(readFile(QStringLiteral("project.old/a.txt")), "inside\n");
}

// The document's checked write takes the file as written, as its own write does:
// not modified, the new version known, the undo history at the saved point.
TEST_F(FileWriteCheckTest, ADocumentWritesOverACheckedFileAndKnowsTheResult)
{
    // The CR LF matters later: the document's text uses plain LF, and the write has to bring the
    // pair back.
    const QUrl file = writeFile(QStringLiteral("a.txt"), "one\r\n");
    auto document = Document::contentsOf(file);
    ASSERT_TRUE(document);
    // The hash covers the raw bytes with their CR LF, not the normalised text the document holds.
    const auto known = FileWriteCheck::of(path(QStringLiteral("a.txt")), hashOf("one\r\n"));
    ASSERT_TRUE(known);
    (*document)->setContent(QStringLiteral("two\n"));
    (*document)->isModified = true;
    // Comes after the check was taken, so to it these bytes are another program's change.
    writeFile(QStringLiteral("a.txt"), "changed\n");
    const auto refused = (*document)->write(*known, FileWriteCheck::Consent::none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(FileWriteCheck::answerOf(refused.error()), FileWriteCheck::Answer::changed);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), "changed\n");
    // A refused write must not mark the text as saved, or the user's edits would look stored when
    // they are not.
    EXPECT_TRUE((*document)->isModified);

    // The same check serves again after the refusal, this time with consent. The file on disk now
    // ends in LF, yet the result has CR LF, so the ending comes from what the document read.
    const auto written = (*document)->write(*known, FileWriteCheck::Consent::overwriteChange);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), "two\r\n") << "the file's own line ending";
    EXPECT_FALSE((*document)->isModified);
    // Passing true says the watcher fired, so equal size and time are not enough and the contents
    // are compared as well.
    EXPECT_FALSE((*document)->fileChangedOnDisk(true));
    EXPECT_EQ(written->check(), FileWriteCheck::Answer::unchanged);
}

// What a document knows of its own file follows what the program itself does
// to the file (a move it followed, a change the user chose to keep, a write
// under another name of the file), and never takes a link that appeared for
// the file. Each case reads "a.txt", lets things happen, and writes over the
// document's own file without consent; every file is compared afterwards.
TEST_F(FileWriteCheckTest, ADocumentsOwnFileFollowsTheProgramButNeverALinkInItsPlace)
{
    using Answer = FileWriteCheck::Answer;
    // Used for the starting bytes and for the alias check, whose hash must match what the file
    // holds at that moment.
    const QByteArray read = "as read\n";
    const QByteArray mine = "mine\n";
    const QString a = path(QStringLiteral("a.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    struct Case {
        const char* name;
        std::function<void(Document&)> happen;
        Answer expected;
        QMap<QString, QByteArray> after;  // an empty value: no regular file there
    };
    const Case cases[] = {
        {"untouched", [](Document&) {}, Answer::unchanged, {{"a.txt", mine}, {"other.txt", "other\n"}}},
        {"moved, and the move followed",
         [&](Document& document) {
             // The file moves first and the document's URL follows. Without the second step
             // ownFile() would still be asked about a.txt, which is gone.
             QFile::rename(a, path(QStringLiteral("b.txt")));
             document.fileURL = url(QStringLiteral("b.txt"));
         },
         Answer::unchanged,
         {{"a.txt", {}}, {"b.txt", mine}, {"other.txt", "other\n"}}},
        {"moved, followed, and a link put at the new name",
         [&](Document& document) {
             // The document is pointed at b.txt as if the move had ended there, but the file it
             // read lies in old.txt and b.txt is a link to other.txt.
             QFile::rename(a, path(QStringLiteral("old.txt")));
             link(other, path(QStringLiteral("b.txt")));
             document.fileURL = url(QStringLiteral("b.txt"));
         },
         Answer::replacedByLink,
         {{"a.txt", {}}, {"old.txt", read}, {"b.txt", "other\n"}, {"other.txt", "other\n"}}},
        {"changed, and the user kept the document's text",
         [&](Document& document) {
             // Accepting makes the new bytes the known ones, so the write needs no consent even
             // though the document's text differs from them.
             writeFile(QStringLiteral("a.txt"), "another program's\n");
             document.acceptFileOnDisk();
         },
         Answer::unchanged,
         {{"a.txt", mine}, {"other.txt", "other\n"}}},
        {"replaced by a link, and the user kept the document's text",
         [&](Document& document) {
             // Accepting settles the change notice but not the link. fileChangedOnDisk() turns
             // false while the write is still refused, so the two questions must be kept apart.
             QFile::remove(a);
             link(other, a);
             document.acceptFileOnDisk();
             EXPECT_FALSE(document.fileChangedOnDisk(true)) << "the change itself is taken as seen";
         },
         Answer::replacedByLink,
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}}},
        {"rewritten, and read again",
         [&](Document& document) {
             writeFile(QStringLiteral("a.txt"), "another program's\n");
             ASSERT_TRUE(document.read(*document.fileURL));
         },
         Answer::unchanged,
         {{"a.txt", mine}, {"other.txt", "other\n"}}},
        {"replaced by a link, and read again",
         [&](Document& document) {
             // Reading follows the link and shows other.txt's text, yet that does not make the
             // link the document's own file.
             QFile::remove(a);
             link(other, a);
             ASSERT_TRUE(document.read(*document.fileURL));
             EXPECT_EQ(document.content(), QStringLiteral("other\n")) << "what the name shows now";
         },
         Answer::replacedByLink,
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}}},
        {"deleted, and the user kept the document's text",
         [&](Document& document) {
             // Accepting a missing file does not permit making it again: the answer stays
             // vanished.
             QFile::remove(a);
             document.acceptFileOnDisk();
         },
         Answer::vanished,
         {{"a.txt", {}}, {"other.txt", "other\n"}}},
        {"written under another name of the same file",
         [&](Document& document) {
             // On Unix QFile::link makes a symbolic link, so alias.txt and a.txt lead to the same
             // bytes.
             ASSERT_TRUE(QFile::link(a, path(QStringLiteral("alias.txt"))));
             const auto alias = FileWriteCheck::of(path(QStringLiteral("alias.txt")), hashOf(read));
             ASSERT_TRUE(alias);
             document.setContent(QStringLiteral("through the alias\n"));
             // This write changes a.txt behind its own name. The document must count it as its own
             // work, or the unconsented write below would be refused as a change.
             ASSERT_TRUE(document.write(*alias, FileWriteCheck::Consent::none));
             document.setContent(QString::fromUtf8(mine));
         },
         Answer::unchanged,
         {{"a.txt", mine}, {"other.txt", "other\n"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QDir(path(QString())).removeRecursively();
        QDir().mkpath(path(QString()));
        writeFile(QStringLiteral("a.txt"), read);
        writeFile(QStringLiteral("other.txt"), "other\n");
        auto document = Document::contentsOf(url(QStringLiteral("a.txt")));
        ASSERT_TRUE(document);
        // A failed ASSERT inside a case's lambda leaves just that lambda, so the checks below
        // still run.
        test.happen(**document);
        (*document)->setContent(QString::fromUtf8(mine));
        // Asked for after the events, because the answer depends on the document's current URL and
        // on what it has accepted or written since reading.
        const std::optional<FileWriteCheck> own = (*document)->ownFile();
        ASSERT_TRUE(own);
        EXPECT_EQ(own->path(), (*document)->fileURL->toLocalFile());
        EXPECT_EQ(own->check(), test.expected);
        const auto written = (*document)->write(*own, FileWriteCheck::Consent::none);
        EXPECT_EQ(bool(written), test.expected == Answer::unchanged);
        if (!written)
            EXPECT_EQ(FileWriteCheck::answerOf(written.error()), test.expected);
        for (auto file = test.after.begin(); file != test.after.end(); ++file) {
            EXPECT_EQ(readFile(file.key()), file.value()) << qPrintable(file.key());
            if (file.value().isEmpty())
                EXPECT_FALSE(QFileInfo(path(file.key())).isFile()) << qPrintable(file.key()) << " made again";
        }
        // The bytes "other\n" under a.txt are expected just where a link was put there. The name
        // must still be a link then, so the refused write did not swap it for a regular file.
        EXPECT_EQ(QFileInfo(a).isSymLink(), test.after.value(QStringLiteral("a.txt")) == "other\n");
    }
}

// A document that names a file it never read (its text came from a closed
// tab or a session) takes the file as it is now, as the change check does;
// one with no local file has none to write over.
TEST_F(FileWriteCheckTest, ADocumentThatNeverReadItsFileTakesItAsItIsNow)
{
    writeFile(QStringLiteral("a.txt"), "on disk\n");
    Document untitled;
    // No URL at all, so there is no file to check.
    EXPECT_FALSE(untitled.ownFile());
    Document remote;
    remote.fileURL = QUrl(QStringLiteral("https://example.org/a.txt"));
    EXPECT_FALSE(remote.ownFile());

    Document named;
    // The URL is set without a read(), so no version or hash from an earlier reading exists to
    // compare with.
    named.fileURL = url(QStringLiteral("a.txt"));
    named.setContent(QStringLiteral("from a closed tab\n"));
    const auto own = named.ownFile();
    ASSERT_TRUE(own);
    // The state on disk at the time of ownFile() becomes the known one, so "on disk\n" is replaced
    // without consent although the document never showed it.
    EXPECT_EQ(own->check(), FileWriteCheck::Answer::unchanged);
    ASSERT_TRUE(named.write(*own, FileWriteCheck::Consent::none));
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), "from a closed tab\n");
}
