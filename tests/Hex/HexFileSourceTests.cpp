/*
 * Runs HexFileSource against real files written to a temporary directory. The fixture writes a
 * byte pattern, opens it with a chosen page size and cache limit, and the tests compare what
 * data() returns with the same slice of the pattern. The cache is observed through pages(), whose
 * keys are page numbers. Refusals are tested on the static open(), whose error carries a domain
 * and a code.
 */
#include <Korvex/Hex/HexFileSource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The period 251 doesn't divide the 512-byte page: byte 512 holds 512 % 251 = 10 while byte 0
// holds 0, so data served from the wrong page shows up as a mismatch.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int k = 0; k < size; ++k)
        bytes[k] = static_cast<char>(k % 251);
    return bytes;
}

class HexFileSourceTest : public ::testing::Test {
protected:
    // The QFile closes, and so flushes, on return, before the caller can open the URL. The file
    // lasts as long as the fixture's directory.
    QUrl write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    // Unwraps the result: a refusal becomes a test failure showing its description, and the caller
    // gets null. Tests that expect a refusal therefore call HexFileSource::open themselves.
    std::shared_ptr<HexFileSource> open(const QUrl& url, qint64 pageSize = 512, qint64 pages = 8)
    {
        auto source = HexFileSource::open(url, pageSize, pages);
        EXPECT_TRUE(source.has_value()) << (source ? "" : qPrintable(source.error().description));
        return source ? *source : nullptr;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(HexFileSourceTest, PageAndCacheSizesHaveFloors)
{
    const QUrl url = write(QStringLiteral("a.bin"), patternBytes(10));
    // A page of 100 bytes is raised to 512, and cache limits of 0 and -3 are both raised to one
    // page.
    auto small = open(url, 100, 0);
    EXPECT_EQ(small->pageSize(), 512);
    EXPECT_EQ(small->maxCachedPages(), 1);
    EXPECT_EQ(open(url, 4096, -3)->maxCachedPages(), 1);
}

TEST_F(HexFileSourceTest, ReadsAreClampedAndSpanPages)
{
    const QByteArray bytes = patternBytes(1300);
    // 1300 bytes make pages of 512, 512 and 276 bytes, one more than this cache may hold.
    auto source = open(write(QStringLiteral("a.bin"), bytes), 512, 2);
    EXPECT_EQ(source->fileSize(), 1300u);
    EXPECT_TRUE(source->pages().isEmpty()) << "opening reads nothing";

    struct Case {
        quint64 offset;
        qint64 length;
        QByteArray expected;
    };
    // A read past the end is cut to what is left: 1290 + 100 yields the 10 bytes up to 1300. In
    // the last case 2^64 - 3 plus 10 wraps round to 7, so an end computed by plain addition would
    // seem to lie inside the file.
    const Case cases[] = {
        {0, 16, bytes.first(16)},
        {1299, 1, bytes.last(1)},
        {1300, 1, {}},
        {1290, 100, bytes.last(10)},
        {0, 0, {}},
        {0, -5, {}},
        {500, 40, bytes.mid(500, 40)},      // across the first page boundary
        {0, 1300, bytes},                   // all three pages, more than the cache holds
        {~0ull - 2, 10, {}},                // overflows 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(source->data(c.offset, c.length), c.expected) << c.offset << "+" << c.length;
        EXPECT_LE(source->pages().size(), 2);
    }
}

TEST_F(HexFileSourceTest, EvictsTheLeastRecentlyUsedPage)
{
    auto source = open(write(QStringLiteral("a.bin"), patternBytes(2048)), 512, 2);
    // The pages are used in the order 0, 1, 0, 2. The second use of page 0 leaves page 1 the
    // oldest, so loading page 2 drops page 1; eviction by load order would drop page 0.
    source->data(0, 1);
    source->data(512, 1);
    source->data(0, 1);
    source->data(1024, 1);
    EXPECT_EQ(source->pages().size(), 2);
    EXPECT_TRUE(source->pages().contains(0));
    EXPECT_FALSE(source->pages().contains(1));
    EXPECT_TRUE(source->pages().contains(2));

    auto single = open(write(QStringLiteral("b.bin"), patternBytes(2048)), 512, 1);
    single->data(0, 1);
    // 700 / 512 is page 1, which must push page 0 out of the only slot.
    single->data(700, 1);
    EXPECT_EQ(single->pages().keys(), QList<quint64>{1});
}

TEST_F(HexFileSourceTest, EmptyFileAndClosedSourceReadNothing)
{
    auto empty = open(write(QStringLiteral("empty"), {}));
    EXPECT_EQ(empty->fileSize(), 0u);
    EXPECT_TRUE(empty->data(0, 10).isEmpty());

    auto source = open(write(QStringLiteral("a.bin"), patternBytes(600)));
    // This read puts a page in the cache, so the checks after close() also prove that cached bytes
    // are no longer served.
    ASSERT_EQ(source->data(0, 4).size(), 4);
    source->close();
    EXPECT_TRUE(source->pages().isEmpty());
    EXPECT_TRUE(source->data(0, 4).isEmpty());
    EXPECT_EQ(source->fileSize(), 600u) << "the size stays known";
    // Closing twice is allowed; the second call only has to return.
    source->close();
}

TEST_F(HexFileSourceTest, RefusesWhatIsNotARegularFile)
{
    const auto folder = HexFileSource::open(QUrl::fromLocalFile(dir.path()), 512, 1);
    ASSERT_FALSE(folder.has_value());
    // The source's own refusals use errorDomain with a SourceError code, while a failed system
    // call, as for the missing file below, reports domain POSIX with the errno value.
    EXPECT_EQ(folder.error().domain, HexFileSource::errorDomain);
    EXPECT_EQ(folder.error().code, static_cast<int>(HexFileSource::SourceError::notAFile));
    EXPECT_FALSE(folder.error().description.isEmpty());

    // A pipe is refused without being opened, so nothing waits for a writer.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto pipe = HexFileSource::open(QUrl::fromLocalFile(fifo), 512, 1);
    ASSERT_FALSE(pipe.has_value());
    EXPECT_EQ(pipe.error().code, static_cast<int>(HexFileSource::SourceError::notAFile));

    const auto missing = HexFileSource::open(QUrl::fromLocalFile(dir.filePath(QStringLiteral("nope"))), 512, 1);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().domain, QStringLiteral("POSIX"));
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(HexFileSourceTest, UnreadableFileIsCannotRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    const QUrl url = write(QStringLiteral("secret"), patternBytes(10));
    // Mode 0 denies reading even to the owner, yet the file can still be found and recognised as
    // regular, so the refusal is cannotRead and not notAFile.
    ASSERT_EQ(::chmod(QFile::encodeName(url.toLocalFile()).constData(), 0), 0);
    const auto source = HexFileSource::open(url, 512, 1);
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().code, static_cast<int>(HexFileSource::SourceError::cannotRead));
}
