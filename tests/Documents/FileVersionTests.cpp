#include "DocumentsTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileVersion.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using FileVersionTest = DocumentsTest;

// Sets the modification time to the nanosecond, as rsync, `cp -p` and `touch -d` do.
void setTime(const QString& path, qint64 nanoseconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Each case starts from a file the document knows, changes it the way another
// program would, and says what the check must see.
TEST_F(FileVersionTest, EveryDifferenceOnDiskIsAChange)
{
    const qint64 base = qint64(1'700'000'000) * 1'000'000'000 + 123'456'789;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> outside;
        bool watcherFired;
        DiskChange expected;
    };
    const auto replaceWith = [](const QString& path, const QByteArray& bytes, qint64 time) {
        // Written elsewhere and renamed over: a new inode on the same device.
        const QString other = path + QStringLiteral(".new");
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        setTime(other, time);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    };
    const auto overwrite = [](const QString& path, const QByteArray& bytes, qint64 time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        setTime(path, time);
    };
    const std::vector<Case> cases = {
        {"untouched", [](const QString&) {}, false, DiskChange::none},
        {"newer", [&](const QString& p) { overwrite(p, "version 2\n", base + 5'000'000'000); },
         false, DiskChange::changed},
        {"newer by a millisecond", [&](const QString& p) { overwrite(p, "version 2\n", base + 1'000'000); },
         false, DiskChange::changed},
        {"older copy put back", [&](const QString& p) { replaceWith(p, "version 0\n", base - 86'400'000'000'000); },
         false, DiskChange::changed},
        {"same time, other size", [&](const QString& p) { overwrite(p, "version 22\n", base); },
         false, DiskChange::changed},
        {"same time and size, other inode", [&](const QString& p) { replaceWith(p, "version 2\n", base); },
         false, DiskChange::changed},
        {"same time, size and inode, watcher fired", [&](const QString& p) { overwrite(p, "version 2\n", base); },
         true, DiskChange::compareContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = this->path(QStringLiteral("watched.txt"));
        QFile::remove(path);
        writeFile(QStringLiteral("watched.txt"), "version 1\n");
        setTime(path, base);
        Document document;
        ASSERT_TRUE(document.read(QUrl::fromLocalFile(path)));
        ASSERT_TRUE(document.lastKnownVersion);

        c.outside(path);
        const std::optional<FileVersion> now = FileVersion::of(path);
        ASSERT_TRUE(now);
        EXPECT_EQ(diskChange(*document.lastKnownVersion, *now, c.watcherFired), c.expected);
        // Where only the bytes can tell, the hash kept at reading tells them apart.
        if (c.expected == DiskChange::compareContent)
            EXPECT_NE(ContentHasher::ofFile(path), document.lastKnownContentHash);
        EXPECT_EQ(document.fileChangedOnDisk(c.watcherFired), c.expected != DiskChange::none);
        // Keeping the document's own text makes the file on disk the known one.
        document.acceptFileOnDisk();
        EXPECT_FALSE(document.fileChangedOnDisk(true));
    }
}

// The hash the document keeps must equal the one the check computes for the same
// bytes, whichever way they were read or written, or every event would look like
// a change.
TEST_F(FileVersionTest, KnownHashMatchesTheFileAfterReadAndWrite)
{
    QByteArray large;
    for (int i = 0; large.size() < (qsizetype(9) << 20); ++i)
        large += "line " + QByteArray::number(i) + " of a file read in several pieces\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"small UTF-8", "short\n"}, {"large UTF-8", large}, {"Latin-1", "caf\xe9 cr\xe8me\n"}, {"empty", ""}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QUrl url = writeFile(QStringLiteral("hashed.txt"), file.bytes);
        Document document;
        ASSERT_TRUE(document.read(url));
        EXPECT_EQ(document.lastKnownContentHash, ContentHasher::ofFile(url.toLocalFile()));
        document.setContent(document.content() + QStringLiteral("more\n"));
        ASSERT_TRUE(document.write(url));
        EXPECT_EQ(document.lastKnownContentHash, ContentHasher::ofFile(url.toLocalFile()));
        EXPECT_EQ(document.lastKnownVersion, FileVersion::of(url.toLocalFile()));
    }
}

TEST(ContentHasherTest, PieceBoundariesDoNotChangeTheHash)
{
    QByteArray bytes((qsizetype(5) << 20) / 2 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    ContentHasher whole;
    whole.add(bytes);
    const size_t expected = whole.result();
    for (const qsizetype piece : {qsizetype(4093), qsizetype(65537), qsizetype(1) << 20, (qsizetype(1) << 20) + 1}) {
        ContentHasher cut;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            cut.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(cut.result(), expected) << piece;
    }
    ContentHasher other;
    bytes[bytes.size() / 2] ^= 1;
    other.add(bytes);
    EXPECT_NE(other.result(), expected);
}

} // namespace
