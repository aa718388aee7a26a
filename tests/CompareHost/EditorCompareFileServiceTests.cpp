/*
 * Tests the service that loads, saves and lists files for a comparison, using real files in a
 * temporary folder. Loading turns bytes into a CompareFile whose text uses plain line feeds and
 * whose handle leads to the document behind it; saving takes that value back and restores the
 * file's encoding and line endings. The cases also cover refusals, read-only files and the list of
 * open documents.
 */
#include <CompareCore/CompareDocument.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/Documents/Document.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The service here is built without a source of open documents; the listing test makes its own
// with one.
class EditorCompareFileServiceTests : public ::testing::Test {
protected:
    QUrl put(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        // EXPECT, because a fatal assertion can't be used in a function that returns a value. The
        // file is closed on return, so the service reads complete contents.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(folder.filePath(name));
    }
    QByteArray read(const QString& name)
    {
        QFile file(folder.filePath(name));
        // A file that can't be opened reads as empty, so this can't tell a missing file from an
        // empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    EditorCompareFileService service;
};

} // namespace

TEST_F(EditorCompareFileServiceTests, TheSizeLimitIsInclusiveAndEveryRefusalNamesTheFile)
{
    // 63 letters and a line feed make 64 bytes, so repeating the line maxFileSize / 64 times lands
    // exactly on the limit. The byteSize check below confirms that the division left no remainder.
    QByteArray line(63, 'a');
    line.append('\n');
    const QUrl limitURL = put(u"limit.txt"_qs, line.repeated(EditorCompareFileService::maxFileSize / 64));
    QFile overLimit(folder.filePath(u"over.txt"_qs));
    ASSERT_TRUE(overLimit.open(QIODevice::WriteOnly));
    // Resizing grows the file to one byte over the limit without building that much data in
    // memory.
    ASSERT_TRUE(overLimit.resize(EditorCompareFileService::maxFileSize + 1));
    overLimit.close();
    // The length is passed because the data contains zero bytes, and the constructor would
    // otherwise stop at the first.
    const QUrl binary = put(u"picture.png"_qs, QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16));

    const auto limit = service.loadCompareFile(limitURL);
    ASSERT_TRUE(limit) << qPrintable(limit.error().description);
    EXPECT_EQ(limit->byteSize, EditorCompareFileService::maxFileSize);

    struct Case {
        QUrl url;
        // 0 is a file over the limit, 1 is binary content, and 2 is a path that can't be read as a
        // file, whether a folder or a missing name.
        int code;
        QString name;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(folder.filePath(u"over.txt"_qs)), 0, u"over.txt"_qs},
        {binary, 1, u"picture.png"_qs},
        {QUrl::fromLocalFile(folder.path()), 2, QUrl::fromLocalFile(folder.path()).fileName()},
        {QUrl::fromLocalFile(folder.filePath(u"gone.txt"_qs)), 2, u"gone.txt"_qs},
    };
    for (const Case& test : cases) {
        const auto loaded = service.loadCompareFile(test.url);
        ASSERT_FALSE(loaded) << qPrintable(test.url.toString());
        EXPECT_EQ(loaded.error().code, test.code) << qPrintable(test.url.toString());
        EXPECT_TRUE(loaded.error().description.contains(test.name)) << qPrintable(loaded.error().description);
    }
}

TEST_F(EditorCompareFileServiceTests, LoadedFilesDescribeTheirTextAndKeepTheirDocument)
{
    struct Case {
        QString name;
        QByteArray bytes;
        QString text;
        QString language;
        QString lineEndingName;
        bool trailingNewline;
    };
    // byteSize counts the bytes on disk, not the converted text: the CRLF case has 16 bytes but 14
    // characters. A name without an extension counts as txt, extensions match in either case, and
    // a file without any break is named LF.
    const Case cases[] = {
        {u"notes"_qs, "a\nb", u"a\nb"_qs, u"txt"_qs, u"LF"_qs, false},
        {u"Main.CPP"_qs, "int x;\r\nint y;\r\n", u"int x;\nint y;\n"_qs, u"cpp"_qs, u"CRLF"_qs, true},
        {u"old.txt"_qs, "one\rtwo\r", u"one\ntwo\n"_qs, u"txt"_qs, u"CR"_qs, true},
        {u"empty.txt"_qs, "", u""_qs, u"txt"_qs, u"LF"_qs, false},
    };
    for (const Case& test : cases) {
        const auto loaded = service.loadCompareFile(put(test.name, test.bytes));
        ASSERT_TRUE(loaded) << qPrintable(test.name) << ' ' << qPrintable(loaded.error().description);
        EXPECT_EQ(loaded->text, test.text) << qPrintable(test.name);
        EXPECT_EQ(loaded->language, test.language) << qPrintable(test.name);
        EXPECT_EQ(loaded->lineEndingName, test.lineEndingName) << qPrintable(test.name);
        EXPECT_EQ(loaded->hasTrailingNewline, test.trailingNewline) << qPrintable(test.name);
        EXPECT_EQ(loaded->byteSize, test.bytes.size()) << qPrintable(test.name);
        EXPECT_EQ(loaded->displayName, test.name);
        EXPECT_NE(EditorCompareFileService::documentOf(*loaded), nullptr);
    }
    // A handle that this service did not make is never taken for a document.
    CompareFile foreign;
    // The handle can hold any type, so documentOf has to check what is inside before it answers.
    foreign.handle = std::make_shared<int>(1);
    EXPECT_EQ(EditorCompareFileService::documentOf(foreign), nullptr);
}

TEST_F(EditorCompareFileServiceTests, AFileWhoseModeGrantsNoWritingIsReadOnlyForEveryUser)
{
    const QUrl locked = put(u"locked.txt"_qs, "read only\n");
    const QUrl open = put(u"open.txt"_qs, "free\n");
    ASSERT_TRUE(QFile::setPermissions(locked.toLocalFile(),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // A superuser can open this file for writing whatever its mode, so the answer must come from
    // the permission bits and not from a trial open.
    const auto lockedFile = service.loadCompareFile(locked);
    const auto openFile = service.loadCompareFile(open);
    // Restored before any assertion can end the test, so a read-only file isn't left for the
    // folder's cleanup.
    QFile::setPermissions(locked.toLocalFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(lockedFile && openFile);
    EXPECT_TRUE(lockedFile->isReadOnly) << "also when the tests run as the superuser";
    EXPECT_FALSE(openFile->isReadOnly);
}

TEST_F(EditorCompareFileServiceTests, SavingWritesTheFilesOwnLineEndingAndSaveAsWritesANewFile)
{
    const auto loaded = service.loadCompareFile(put(u"lf.txt"_qs, "x\n"));
    ASSERT_TRUE(loaded);
    // The text mixes CRLF, CR and LF on purpose. All three must become the file's own LF, giving
    // three letters and three breaks, hence 6 bytes.
    const auto saved = service.saveCompareFile(*loaded, u"a\r\nb\rc\n"_qs);
    ASSERT_TRUE(saved);
    EXPECT_EQ(read(u"lf.txt"_qs), "a\nb\nc\n");
    EXPECT_EQ(saved->text, u"a\nb\nc\n");
    EXPECT_EQ(saved->byteSize, 6);

    const auto crlf = service.loadCompareFile(put(u"crlf.txt"_qs, "x\r\n"));
    ASSERT_TRUE(crlf);
    ASSERT_TRUE(service.saveCompareFile(*crlf, u"p\nq\n"_qs));
    EXPECT_EQ(read(u"crlf.txt"_qs), "p\r\nq\r\n");

    // Save As: the same file value pointed at a new place, marked read-only as it came.
    CompareFile moved = *loaded;
    // The copy still carries the handle of lf.txt, so saving must follow the URL and not the place
    // its document came from.
    moved.url = QUrl::fromLocalFile(folder.filePath(u"moved.txt"_qs));
    moved.displayName = u"moved.txt"_qs;
    moved.isReadOnly = true;
    const auto written = service.saveCompareFile(moved, u"new\n"_qs);
    ASSERT_TRUE(written);
    EXPECT_EQ(read(u"moved.txt"_qs), "new\n");
    EXPECT_FALSE(written->isReadOnly);  // the new place is writable
    EXPECT_EQ(read(u"lf.txt"_qs), "a\nb\nc\n");

    // It has no URL, so the display name is the only thing the refusal can name.
    CompareFile nowhere;
    nowhere.displayName = u"untitled"_qs;
    const auto refused = service.saveCompareFile(nowhere, u"x"_qs);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().description.contains(u"untitled"));
}

TEST_F(EditorCompareFileServiceTests, AComparedFileSavedUnchangedKeepsItsBytes)
{
    // The service keeps its document only to write in the file's encoding, not
    // the text a second time: what it writes back must still be the file.
    const struct {
        QString name;
        // The UTF-32 file starts with the same two bytes as a UTF-16LE mark, so the longer mark
        // must win. In the last case 0xE9 before a space isn't valid UTF-8, which calls for a
        // single-byte encoding; its literal is split because the following "e" would be read as
        // another hex digit.
        QByteArray bytes;
        QString text;
    } cases[] = {
        {u"utf-32le.txt"_qs, QByteArray("\xFF\xFE\0\0a\0\0\0\r\0\0\0\n\0\0\0", 16), u"a\n"_qs},
        {u"utf-16be.txt"_qs, QByteArray("\xFE\xFF\0\xE9\0\n", 6), u"\u00E9\n"_qs},
        {u"latin.txt"_qs, QByteArray("caf\xE9 cr\xE8me br\xFBl\xE9" "e\n"), u"caf\u00E9 cr\u00E8me br\u00FBl\u00E9e\n"_qs},
    };
    for (const auto& c : cases) {
        const auto loaded = service.loadCompareFile(put(c.name, c.bytes));
        ASSERT_TRUE(loaded) << qPrintable(c.name);
        EXPECT_EQ(loaded->text, c.text) << qPrintable(c.name);
        // The text lives in the CompareFile alone; the document behind it stays empty.
        EXPECT_TRUE(EditorCompareFileService::documentOf(*loaded)->content().isEmpty()) << qPrintable(c.name);
        ASSERT_TRUE(service.saveCompareFile(*loaded, loaded->text)) << qPrintable(c.name);
        EXPECT_EQ(read(c.name).toHex(' '), c.bytes.toHex(' ')) << qPrintable(c.name);
    }
}

// The small files whose line breaks a side holds apart from its lines: read into
// a side and saved as the window saves it (the side's serialized text through
// the service), each comes back byte for byte.
TEST_F(EditorCompareFileServiceTests, NearlyEmptyFilesComeBackFromASideByteForByte)
{
    const struct {
        const char* name;
        // Neighbouring cases differ by a single break, so a side that loses or adds one turns a
        // file into another: no bytes against one break, or "x" with and without its final break.
        QByteArray bytes;
    } cases[] = {
        {"empty.txt", ""},
        {"one-break.txt", "\n"},
        {"one-crlf.txt", "\r\n"},
        {"two-breaks.txt", "\n\n"},
        {"no-final-break.txt", "x"},
        {"final-break.txt", "x\n"},
        {"crlf-no-final-break.txt", "x\r\ny"},
        {"crlf.txt", "x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const auto loaded = service.loadCompareFile(put(name, c.bytes));
        ASSERT_TRUE(loaded) << c.name;
        CompareDocument side;
        side.load(*loaded);
        // The service converts breaks to the file's own ending when it writes, so the CRLF cases
        // test the number and place of breaks in the serialized text, not their style.
        ASSERT_TRUE(service.saveCompareFile(*side.file(), side.serializedText())) << c.name;
        EXPECT_EQ(read(name).toHex(' '), c.bytes.toHex(' ')) << c.name;
    }
}

TEST_F(EditorCompareFileServiceTests, OpenFilesAreListedOnceAndOnlyWhenSavedUnmodified)
{
    // An empty name gives a document without a file URL, like one that was never saved.
    auto document = [&](const QString& name, bool modified) {
        auto made = std::make_shared<Document>();
        if (!name.isEmpty())
            made->fileURL = QUrl::fromLocalFile(folder.filePath(name));
        made->isModified = modified;
        return made;
    };
    // The two a.txt entries are separate objects, so duplicates have to be found by URL and not by
    // pointer.
    EditorCompareFileService withWindows([&] {
        return QList<std::shared_ptr<Document>>{document(u"a.txt"_qs, false), document(u"b.txt"_qs, true),
                                                document(QString(), false), document(u"a.txt"_qs, false),
                                                document(u"c.txt"_qs, false), document(u"d.txt"_qs, false)};
    });
    // The limit counts only files that pass the filter. The modified b.txt, the document without a
    // URL and the second a.txt are skipped, so c.txt takes the second place and d.txt no longer
    // fits.
    const QList<QUrl> listed = withWindows.openCompareFiles(2);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].fileName(), u"a.txt");
    EXPECT_EQ(listed[1].fileName(), u"c.txt");
    // Without a source of open documents the list is empty, whatever the limit.
    EXPECT_TRUE(service.openCompareFiles(15).isEmpty());
}
