#include "DocumentsTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileTypes.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QByteArray letters(qsizetype count)
{
    QByteArray data(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

QByteArray withBytesReplaced(QByteArray data, qsizetype count, char byte)
{
    for (qsizetype i = 0; i < count; ++i)
        data[i * (data.size() / count)] = byte;
    return data;
}

class DocumentFileTypesTest : public DocumentsTest {};

TEST_F(DocumentFileTypesTest, LooksLikeText)
{
    struct Case {
        const char* label;
        QByteArray data;
        bool text;
    };
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"utf-16 without mark: NULs at odd offsets", QByteArray("A\0B\0", 4), true},
        {"utf-16be without mark: NULs at even offsets", QByteArray("\0A\0B\0C", 6), true},
        {"one NUL at an even offset", QByteArray("AB\0", 3), false},
        {"utf-32le without mark", QByteArray("A\0\0\0B\0\0\0C\0\0\0D\0\0\0", 16), true},
        {"utf-32be without mark: NULs at both offsets", QByteArray("\0\0\0A\0\0\0B\0\0\0\n", 12).repeated(20), true},
        {"utf-32le without mark, Han with a zero low byte", QByteArray("\0\x4E\0\0\x8C\x4E\0\0\n\0\0\0", 12).repeated(20),
         true},
        {"zero bytes only", QByteArray(64, '\0'), false},
        {"NULs at both offsets, as in an executable", QByteArray("\x05\0\0\0\0\0\0\0", 8).repeated(50), false},
        {"three stray NULs among letters", withBytesReplaced(letters(1000), 3, '\0'), false},
        {"mark before NULs", QByteArray("\xFF\xFE\0\0\0\0\0\0", 8), true},
        {"utf-32 mark", QByteArray("\0\0\xFE\xFF\0\0\0A", 8), true},
        {"9 control bytes in 100", withBytesReplaced(letters(100), 9, '\x01'), true},
        {"10 control bytes in 100", withBytesReplaced(letters(100), 10, '\x01'), false},
        {"tabs, CR LF, VT, FF, DEL and UTF-8", QByteArray("a\tb\r\nc\x0B\x0C\x7F 中文\n"), true},
        {"escape bytes count as control", QByteArray("\x1B\x1B\x1B" "abc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Document::looksLikeText(c.data), c.text);
    }
}

TEST_F(DocumentFileTypesTest, FileSniffReadsOnlyTheStart)
{
    // 20,000 printable bytes whose last 3,000 are control bytes: text by its first
    // 8,192 bytes, not text as a whole.
    QByteArray data = letters(20000);
    data.replace(17000, 3000, QByteArray(3000, '\x01'));
    const QUrl file = writeFile(QStringLiteral("tail.zzqx"), data);
    EXPECT_TRUE(Document::looksLikeTextFile(file));
    EXPECT_TRUE(Document::canOpen(file));
    EXPECT_FALSE(Document::looksLikeText(data));
}

TEST_F(DocumentFileTypesTest, AFileThatOpensButCannotBeReadSniffsAsText)
{
    // A regular file whose first read fails (address 0 is never mapped): judged by
    // an empty sample, so it opens, and reading it reports the real error.
    const QUrl memory = QUrl::fromLocalFile(QStringLiteral("/proc/self/mem"));
    if (!QFileInfo(memory.toLocalFile()).isFile())
        GTEST_SKIP() << "no /proc/self/mem";
    EXPECT_TRUE(Document::looksLikeTextFile(memory));
    EXPECT_TRUE(Document::canOpen(memory));
    Document document;
    const auto read = document.read(memory);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, EIO);
}

TEST_F(DocumentFileTypesTest, CanOpen)
{
    const QByteArray binary = withBytesReplaced(letters(1000), 3, '\0');
    QDir(path(QString())).mkpath(QStringLiteral("folder.txt"));
    struct Case {
        const char* label;
        QUrl url;
        bool opens;
    };
    const Case cases[] = {
        // The extension decides without reading: the content says the opposite.
        {"photo.PNG holding text", writeFile(QStringLiteral("photo.PNG"), "plain words"), false},
        {"notes.TXT holding binary", writeFile(QStringLiteral("notes.TXT"), binary), true},
        {"data.dat holding text", writeFile(QStringLiteral("data.dat"), "plain words\n"), true},
        {"data.bin holding binary", writeFile(QStringLiteral("data.bin"), binary), false},
        {"folder named .txt", url(QStringLiteral("folder.txt")), false},
        {"missing file", url(QStringLiteral("missing.txt")), false},
        {"another scheme", QUrl(QStringLiteral("https://example.com/a.txt")), false},
        {"empty file of an unknown kind", writeFile(QStringLiteral("empty.zzqx"), QByteArray()), true},
        {"binary of an unknown kind", writeFile(QStringLiteral("blob.zzqx"), binary), false},
        // A type the MIME table files as text opens without a look at the bytes.
        {"csh script holding binary", writeFile(QStringLiteral("setup.csh"), binary), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Document::canOpen(c.url), c.opens);
    }
}

TEST_F(DocumentFileTypesTest, ContentDecidesWhereTheTypeTableSaysMedia)
{
    // Extensions in none of our lists that the shared MIME table files under an
    // image, audio, video, font or archive type although text formats use them
    // too: the bytes decide, so source trees are searched and opened whole.
    const QByteArray binary = withBytesReplaced(letters(1000), 3, '\0');
    const char* const extensions[] = {
        "dts",   // device tree source; "audio/vnd.dts"
        "dtsi",  // its include files
        "svg",   // XML; "image/svg+xml"
        "xpm",   // C source; "image/x-xpixmap"
        "pgm",   // plain portable graymap; "image/x-portable-graymap"
        "eps",   // PostScript; "image/x-eps"
        "mid",   // "audio/midi"
        "obj",   // Wavefront geometry or an object file
        "bdf",   // bitmap font source; "application/x-font-bdf"
    };
    for (const char* extension : extensions) {
        SCOPED_TRACE(extension);
        const QString suffix = QString::fromLatin1(extension);
        EXPECT_TRUE(Document::canOpen(writeFile(QStringLiteral("text.") + suffix, "/ { compatible = \"okay\"; };\n")));
        EXPECT_FALSE(Document::canOpen(writeFile(QStringLiteral("blob.") + suffix, binary)));
    }
}

TEST_F(DocumentFileTypesTest, SpecialFilesNeverBlock)
{
    const QString fifo = path(QStringLiteral("pipe.dat"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Document::looksLikeTextFile(QUrl::fromLocalFile(fifo)));
    EXPECT_FALSE(Document::canOpen(QUrl::fromLocalFile(fifo)));
    EXPECT_FALSE(Document::looksLikeTextFile(QUrl::fromLocalFile(QStringLiteral("/dev/zero"))));
    Document document;
    EXPECT_FALSE(document.read(QUrl::fromLocalFile(fifo)));
    EXPECT_LT(timer.elapsed(), 5000);  // a blocking open would hang here forever
}

TEST_F(DocumentFileTypesTest, ExtensionSetsAreVerbatimAndDisjoint)
{
    EXPECT_EQ(Document::textExtensions().size(), 87);
    EXPECT_EQ(Document::binaryExtensions().size(), 74);
    EXPECT_EQ(Document::ambiguousExtensions().size(), 3);
    EXPECT_FALSE(Document::textExtensions().intersects(Document::binaryExtensions()));
    EXPECT_FALSE(Document::textExtensions().intersects(Document::ambiguousExtensions()));
    EXPECT_FALSE(Document::binaryExtensions().intersects(Document::ambiguousExtensions()));
}

TEST_F(DocumentFileTypesTest, OpenPanelTypes)
{
    const QStringList types = Document::openPanelContentTypes();
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(types.first(), QStringLiteral("text/plain"));
    EXPECT_TRUE(types.contains(QStringLiteral("inode/directory")));
    EXPECT_TRUE(types.contains(QStringLiteral("text/markdown")));
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), types.size());

    // One filter for what the editor opens, then every file. The first holds
    // exactly our own text extensions (no pattern that the shared MIME database
    // files under the same type for an unrelated program: ".pm", ".ts", ".m") and
    // "*", which lets extensionless names through to the panel's rule.
    const QStringList filters = Document::openPanelNameFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.last(), QStringLiteral("所有檔案 (*)"));
    const QString first = filters.first();
    ASSERT_TRUE(first.startsWith(QStringLiteral("文字檔 (")) && first.endsWith(u')')) << first.toStdString();
    const QStringList patterns = first.sliced(5, first.size() - 6).split(u' ');
    QSet<QString> expected{QStringLiteral("*")};
    for (const QString& extension : Document::textExtensions())
        expected.insert(QStringLiteral("*.") + extension);
    EXPECT_EQ(QSet<QString>(patterns.begin(), patterns.end()), expected);
    EXPECT_EQ(patterns.size(), expected.size());
}

TEST(DocumentFileTypes, TheOpenPanelListsTextFilesAndFilesWithoutAnExtension)
{
    const struct {
        const char* name;
        bool listed;
    } cases[] = {
        {"Makefile", true}, {"README", true},   {".bashrc", true},     {"notes.txt", true},
        {"MAIN.C", true},   {"a.tar.json", true}, {"photo.png", false}, {"archive.zip", false},
        {"trailing.", false}, {"lib.so", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentFileTypes::openPanelListsFileName(QString::fromUtf8(c.name)), c.listed) << c.name;
}

} // namespace
