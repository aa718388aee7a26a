/*
 * Checks how Document moves text between disk and memory: reading, reloading and writing, and what
 * must stay unchanged when one of these fails. Tests put known bytes into the temporary folder,
 * load them, and compare the document's fields, or the bytes it writes back, with expected values.
 * The tests on undo limits and recent items pin that the model touches neither setting nor list by
 * itself; DocumentDefaults makes that connection. The second half builds files of several
 * megabytes and compares what the document read with a decode of the same bytes in one go and with
 * TextFileReader's result, so that a difference between reading paths shows.
 */
#include "DocumentsTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/DocumentError.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/TextFileReader.h>

#include <QFileInfo>

namespace {

class DocumentTest : public DocumentsTest {};

TEST_F(DocumentTest, ReadsLineEndingsAndMarksAndWritesTheSameBack)
{
    struct Case {
        const char* label;
        QByteArray file;
        LineEnding ending;
        const TextEncoding& encoding;
        QString content;
        QByteArray writtenBack;
    };
    // Content is held with LF whatever the file used, and the ending is put back on writing. One
    // CRLF is enough to make the whole file CRLF: "a\nb\r\nc\n" is held as "a\nb\nc\n" and written
    // as "a\r\nb\r\nc\r\n", so mixed files do not come back byte for byte. The UTF-16 literals
    // need their length of 10 spelled out because they contain NULs.
    const Case cases[] = {
        {"empty", QByteArray(), LineEnding::lf, TextEncoding::utf8(), QString(), QByteArray()},
        {"crlf", "a\r\nb\r\n", LineEnding::crlf, TextEncoding::utf8(), "a\nb\n", "a\r\nb\r\n"},
        {"one crlf among lfs", "a\nb\r\nc\n", LineEnding::crlf, TextEncoding::utf8(), "a\nb\nc\n",
         "a\r\nb\r\nc\r\n"},
        {"lone crs", "a\rb\r", LineEnding::cr, TextEncoding::utf8(), "a\nb\n", "a\rb\r"},
        {"utf-8 mark", "\xEF\xBB\xBFmark\n", LineEnding::lf, TextEncoding::utf8WithBOM(), "mark\n",
         "\xEF\xBB\xBFmark\n"},
        {"utf-16le mark", QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10), LineEnding::crlf, TextEncoding::utf16LE(),
         "hi\n", QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QUrl file = writeFile(QStringLiteral("case.txt"), c.file);
        auto document = Document::contentsOf(file);
        ASSERT_TRUE(document);
        EXPECT_EQ((*document)->lineEnding, c.ending);
        EXPECT_EQ((*document)->encoding, c.encoding);
        EXPECT_EQ((*document)->content(), c.content);
        EXPECT_EQ((*document)->fileURL, file);
        EXPECT_FALSE((*document)->isModified);
        // The copy goes to another name, so the bytes compared below can only come from this write
        // and not from the source file.
        ASSERT_TRUE((*document)->write(url(QStringLiteral("back.txt"))));
        EXPECT_EQ(readFile(QStringLiteral("back.txt")), c.writtenBack);
    }
}

TEST_F(DocumentTest, ReadResetsCaretAndHistoryAndRemembersTheFile)
{
    const QUrl file = writeFile(QStringLiteral("notes.txt"), "one\ntwo\n");
    Document document;
    // State left over from an earlier text. A read must drop the caret, the selection and the undo
    // steps, which refer to positions in the old text, yet it leaves the scroll position at 40.
    document.cursorPosition = 5;
    document.selectedRange = {2, 3};
    document.scrollPosition = QPointF(0, 40);
    document.isModified = true;
    // An empty step is enough to make canUndo() true, so the check after the read proves that the
    // history was cleared.
    document.undoManager().registerUndo([] {});
    ASSERT_TRUE(document.read(file));
    EXPECT_EQ(document.cursorPosition, 0);
    EXPECT_EQ(document.selectedRange, Platform::TextRange{});
    EXPECT_EQ(document.scrollPosition, QPointF(0, 40));
    EXPECT_FALSE(document.undoManager().canUndo());
    EXPECT_EQ(document.lastKnownModificationDate, QFileInfo(path("notes.txt")).lastModified());
    EXPECT_EQ(document.displayName(), QStringLiteral("notes.txt"));
}

TEST_F(DocumentTest, FailedReadsLeaveTheDocumentAsItWas)
{
    QByteArray binary(1000, 'x');
    // Three NULs in 1,000 bytes are enough to count as binary, although the rest is plain letters.
    binary[10] = binary[500] = binary[900] = '\0';
    struct Case {
        const char* label;
        QByteArray file;
        int code;
        QString description;
    };
    // Control bytes at offsets 0, 10, up to 90: 10 in 100, which is exactly the share at which a
    // sample stops being text. Nine in 100 would still pass.
    QByteArray controls(100, 'x');
    for (int i = 0; i < 10; ++i)
        controls[i * 10] = '\x02';
    const Case cases[] = {
        {"not text", binary, 261, QStringLiteral("這個檔案不是純文字檔，無法以文字模式開啟。")},
        {"a tenth control bytes", controls, 261, QStringLiteral("這個檔案不是純文字檔，無法以文字模式開啟。")},
        // A UTF-16 mark detects UTF-16, whose decoder then refuses the odd byte.
        {"undecodable after its mark", QByteArray("\xFE\xFF\x00\x41\x00", 5), 259,
         QStringLiteral("無法開啟這個檔案，因為它的格式不正確。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh document for each case, preset with content, encoding, line ending and modified
        // flag, so that a read which assigns any of them before it has fully succeeded is caught
        // below.
        Document document;
        document.setContent(QStringLiteral("kept"));
        document.encoding = TextEncoding::big5();
        document.isModified = true;
        document.lineEnding = LineEnding::cr;
        const auto result = document.read(writeFile(QStringLiteral("bad.txt"), c.file));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, c.code);
        EXPECT_EQ(result.error().description, c.description);
        EXPECT_EQ(document.content(), QStringLiteral("kept"));
        EXPECT_EQ(document.encoding, TextEncoding::big5());  // not the encoding detected for the failed file
        EXPECT_EQ(document.lineEnding, LineEnding::cr);
        EXPECT_TRUE(document.isModified);
        EXPECT_FALSE(document.fileURL);
    }
    EXPECT_TRUE(RecentItemsManager::shared().recentDocumentURLs().isEmpty());

    Document document;
    const auto missing = document.read(url(QStringLiteral("missing.txt")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    // contentsOf reports the same failure through its result, without handing out an empty
    // document.
    EXPECT_FALSE(Document::contentsOf(url(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(document.read(url(QString())));  // a folder
}

TEST_F(DocumentTest, AFileLargerThanMemoryIsAnErrorNotACrash)
{
    // A sparse file: no disk space, but its size alone asks for more memory than
    // any machine this runs on can give. With overcommit always on, the allocation
    // would succeed and the test would fill the memory instead.
    QFile overcommit(QStringLiteral("/proc/sys/vm/overcommit_memory"));
    // Where the file cannot be opened, the condition is false and the test goes on.
    if (overcommit.open(QIODevice::ReadOnly) && overcommit.readAll().trimmed() == "1")
        GTEST_SKIP() << "memory overcommit is always on";
    QFile huge(path(QStringLiteral("huge.txt")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 2^40 bytes, or 1 TiB. The cast comes before the shift because a 32-bit int cannot be shifted
    // by 40. A file system that refuses the size skips the test instead of failing it.
    if (!huge.resize(qint64(1) << 40))
        GTEST_SKIP() << "no sparse files here";
    huge.close();

    Document document;
    document.setContent(QStringLiteral("kept"));
    const auto read = document.read(url(QStringLiteral("huge.txt")));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, ENOMEM);
    // Reloading with a chosen encoding has to turn the failed allocation into the same error. The
    // content is checked after both attempts, so neither may clear it first.
    const auto reloaded = document.reload(url(QStringLiteral("huge.txt")), TextEncoding::utf8());
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error().code, ENOMEM);
    EXPECT_EQ(document.content(), QStringLiteral("kept"));
    EXPECT_FALSE(document.fileURL);
}

TEST_F(DocumentTest, ReloadDecodesWithTheChosenEncoding)
{
    const QByteArray big5 = fixture(QStringLiteral("encodings/big5.txt"));
    const QUrl file = writeFile(QStringLiteral("zh.txt"), big5);
    Document document;
    ASSERT_TRUE(document.read(file));
    // Set after the read, which would have put the caret back to 0. Reload keeps both values,
    // since the same file is only being decoded differently.
    document.cursorPosition = 7;
    document.selectedRange = {7, 2};

    const auto wrong = document.reload(file, TextEncoding::utf8());
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, 261);
    EXPECT_EQ(wrong.error().description, QStringLiteral("無法用 UTF-8 解讀這個檔案。"));
    // Shows two things at once: the first read detected Big5, and the refused reload did not leave
    // UTF-8 behind.
    EXPECT_EQ(document.encoding, TextEncoding::big5());

    ASSERT_TRUE(document.reload(file, TextEncoding::windows1252()));
    EXPECT_EQ(document.encoding, TextEncoding::windows1252());
    EXPECT_EQ(document.cursorPosition, 7);
    EXPECT_EQ(document.selectedRange, (Platform::TextRange{7, 2}));
    // The raw decode keeps its line breaks while content() has them normalized to LF, so this
    // comparison needs a fixture without CR.
    EXPECT_EQ(document.content(), *TextEncoding::windows1252().decode(big5));
}

TEST_F(DocumentTest, LossyWriteIsRefusedAndTheFileUntouched)
{
    // E9 followed by a line feed is not valid UTF-8, so the file is detected as Windows-1252,
    // where E9 is é. The rest of the test depends on that encoding, hence the ASSERT after the
    // read.
    const QUrl file = writeFile(QStringLiteral("latin.txt"), "caf\xE9\n");
    Document document;
    ASSERT_TRUE(document.read(file));
    ASSERT_EQ(document.encoding, TextEncoding::windows1252());
    // Windows-1252 can hold é but not 中文, so encoding this text would lose characters.
    document.setContent(QStringLiteral("café 中文\n"));
    document.isModified = true;

    const auto result = document.write(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, DocumentError::domain);
    EXPECT_EQ(readFile(QStringLiteral("latin.txt")), QByteArray("caf\xE9\n"));
    EXPECT_TRUE(document.isModified);

    // The refusal must also come before a new file is created, and the document must keep pointing
    // at its old file.
    const auto elsewhere = document.write(url(QStringLiteral("new.txt")));
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new.txt"))));
    EXPECT_EQ(document.fileURL, file);
}

// A file the user protected is not replaced: the permission error comes back as
// the file system gives it, and the document stays modified.
TEST_F(DocumentTest, WriteToAProtectedFileFailsWithThePermissionError)
{
    const QUrl file = writeFile(QStringLiteral("protected.txt"), "original\n");
    // Takes the write permission from the file but not from its folder. Renaming a new file over
    // it would need the folder's permission alone, so the EACCES below depends on the file's own
    // mode being respected. Root ignores such modes.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("protected.txt")), QFile::ReadOwner | QFile::ReadGroup));
    Document document;
    ASSERT_TRUE(document.read(file));
    document.setContent(QStringLiteral("edited\n"));
    document.isModified = true;
    const auto result = document.write(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, EACCES);
    EXPECT_TRUE(document.isModified);
    EXPECT_EQ(readFile(QStringLiteral("protected.txt")), "original\n");
}

TEST_F(DocumentTest, WriteToANewFileMakesItTheDocumentsFile)
{
    Document document;
    document.setContent(QStringLiteral("draft\n"));
    document.isModified = true;
    document.cursorPosition = 3;
    // Unlike a read, a write leaves the text in place, so the undo history and the caret stay
    // valid and must survive it.
    document.undoManager().registerUndo([] {});
    const QUrl target = url(QStringLiteral("saved.md"));
    ASSERT_TRUE(document.write(target));
    EXPECT_EQ(document.fileURL, target);
    EXPECT_EQ(document.displayName(), QStringLiteral("saved.md"));
    EXPECT_FALSE(document.isModified);
    EXPECT_TRUE(document.lastKnownModificationDate);
    EXPECT_EQ(document.cursorPosition, 3);
    EXPECT_TRUE(document.undoManager().canUndo());
    // Nor a second copy of the text after writing it.
    EXPECT_FALSE(document.textStorage()->holdsFlatCopyForTesting());
}

// The model keeps no recent items itself; the application's paths note each
// successful read, reload and write, and untitled documents are never noted.
TEST_F(DocumentTest, RecentItemsAreNotedByTheCallerOnly)
{
    const QUrl first = writeFile(QStringLiteral("first.txt"), "one\n");
    const QUrl second = url(QStringLiteral("second.txt"));
    Document document;
    // This document has no file yet, so noting it must add nothing. The empty list further down
    // covers this call as well as the read, reload and write.
    DocumentDefaults::noteRecentDocument(document);
    ASSERT_TRUE(document.read(first));
    ASSERT_TRUE(document.reload(first, TextEncoding::utf8()));
    ASSERT_TRUE(document.write(second));
    EXPECT_TRUE(RecentItemsManager::shared().recentDocumentURLs().isEmpty());

    DocumentDefaults::noteRecentDocument(**Document::contentsOf(first));
    DocumentDefaults::noteRecentDocument(document);
    // Newest first. The document counts as second.txt because the write moved its fileURL there,
    // while first.txt was noted by the document loaded just before.
    EXPECT_EQ(RecentItemsManager::shared().recentDocumentURLs(), (QList<QUrl>{second, first}));
}

TEST_F(DocumentTest, UndoLimitIsPassedInAndReadFromSettingsByTheApplication)
{
    struct Case {
        std::optional<qint64> stored;
        int levels;
    };
    // A missing, negative or zero setting gives 0 levels; a positive one is taken as it is, so 25
    // gives 25.
    for (const Case& c : {Case{std::nullopt, 0}, Case{-5, 0}, Case{0, 0}, Case{25, 25}}) {
        if (c.stored)
            defaults().setInteger(QStringLiteral("UndoLimit"), *c.stored);
        else
            defaults().removeObject(QStringLiteral("UndoLimit"));
        EXPECT_EQ(DocumentDefaults::undoLimit(), c.levels);
        EXPECT_EQ(Document(DocumentDefaults::undoLimit()).undoManager().levelsOfUndo(), c.levels);
    }
    // The model itself reads no setting.
    defaults().setInteger(QStringLiteral("UndoLimit"), 25);
    // With 25 stored, a document made without an argument still has 0 levels. A negative argument
    // is raised to 0 here too, and contentsOf passes its second argument on to the new document.
    EXPECT_EQ(Document().undoManager().levelsOfUndo(), 0);
    EXPECT_EQ(Document(-3).undoManager().levelsOfUndo(), 0);
    const QUrl file = writeFile(QStringLiteral("limited.txt"), "x");
    EXPECT_EQ((*Document::contentsOf(file, 7))->undoManager().levelsOfUndo(), 7);
}

TEST_F(DocumentTest, UntitledNames)
{
    Document document;
    EXPECT_EQ(document.displayName(), QStringLiteral("Untitled"));
    // A name the program gives is shown in the interface language.
    document.untitledName = QStringLiteral("已復原");
    // The stored name stays 已復原 throughout; displayName() looks up the language on each call, so
    // changing the setting changes the result without touching the document.
    for (const auto& [language, shown] : {std::pair{"traditionalChinese", "已復原"}, std::pair{"english", "Recovered"}}) {
        defaults().setString(QStringLiteral("AppLanguage"), QString::fromLatin1(language));
        EXPECT_EQ(document.displayName(), QString::fromUtf8(shown)) << language;
    }
    EXPECT_FALSE(document.tabID.isNull());
    // Each document gets its own identifier, even when both are untitled and empty.
    EXPECT_NE(document.tabID, Document().tabID);
}

} // namespace

namespace {

// Files large enough to be read in several pieces and decoded in parallel slices,
// with multi-byte characters across every cut.
QString largeText(qsizetype minimumSize)
{
    // Mixes characters of one, two, three and four UTF-8 bytes, so that cuts at fixed byte offsets
    // are likely to land inside one.
    const QString line = QStringLiteral("0123 今天早上下了一場大雨 café 😀 end of line\n");
    QString text;
    text.reserve(minimumSize + line.size());
    for (int i = 0; text.size() < minimumSize; ++i)
        text += QString::number(i) + line.sliced(i % 7);
    return text;
}

class LargeDocumentTest : public DocumentsTest {
protected:
    // The file read into one string (as the compare window reads it) is what
    // the document read: the same text, encoding, line ending and version.
    void expectTheSameAsOneString(const QString& name, const Document& document)
    {
        const auto read = TextFileReader::readString(path(name));
        // A fatal failure leaves only this helper; the calling test carries on with its next case.
        ASSERT_TRUE(read) << qPrintable(read.error().description);
        EXPECT_EQ(read->encoding, document.encoding);
        EXPECT_EQ(read->lineEnding, document.lineEnding);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
        EXPECT_TRUE(read->text == document.content());
        EXPECT_EQ(read->contentHash, document.lastKnownContentHash);
    }
};

TEST_F(LargeDocumentTest, ReadsLargeFilesWhicheverPathTheyTake)
{
    // Counted in UTF-16 units. UTF-8 needs at least one byte for each, so the file exceeds 8 MiB
    // and takes at least three pieces of 4 MiB.
    const QString text = largeText(9'000'000);
    const QByteArray utf8 = text.toUtf8();
    QString crlfText = text;
    crlfText.replace(u'\n', QStringLiteral("\r\n"));
    QByteArray withEscape = utf8;
    // Goes in right after a line feed, so no character is split and the file stays valid UTF-8.
    // Its place past 6,000,000 lies beyond the first piece, which ends at 4,194,304.
    withEscape.insert(utf8.indexOf('\n', 6'000'000) + 1, "\x1B");
    struct Case {
        const char* label;
        QByteArray file;
        const TextEncoding& encoding;
        LineEnding ending;
    };
    // Big5 has neither é nor the emoji, so that phrase is removed first; otherwise encode() would
    // have no result to dereference.
    const Case cases[] = {
        {"utf-8", utf8, TextEncoding::utf8(), LineEnding::lf},
        {"utf-8 with crlf", crlfText.toUtf8(), TextEncoding::utf8(), LineEnding::crlf},
        // An escape byte far in sends the file down the general path half way.
        {"utf-8 with an escape byte", withEscape, TextEncoding::utf8(), LineEnding::lf},
        {"big5", *TextEncoding::big5().encode(QString(text).remove(QStringLiteral("café 😀 "))),
         TextEncoding::big5(), LineEnding::lf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto document = Document::contentsOf(writeFile(QStringLiteral("large.txt"), c.file));
        ASSERT_TRUE(document);
        EXPECT_EQ((*document)->encoding, c.encoding);
        EXPECT_EQ((*document)->lineEnding, c.ending);
        // The expected text is decoded in one go from the same bytes. Replacing CR LF is enough
        // because no case contains a lone CR.
        EXPECT_EQ((*document)->content(), *c.encoding.decode(c.file).transform([](QString decoded) {
            decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return decoded;
        }));
        expectTheSameAsOneString(QStringLiteral("large.txt"), **document);
    }
}

// UTF-8 is read in pieces of 4 MiB cut into slices of 256 KiB, each decoded on
// its own and handed to the text's chunks (1,024 units) as it comes: whatever
// lies across one of those edges reads as the whole file decoded at once, and
// writes back byte for byte.
TEST_F(LargeDocumentTest, WhatLiesAcrossAReadingEdgeReadsAsTheWholeFile)
{
    // 262,144 bytes. A piece is 4,194,304 bytes, exactly 16 slices, so a piece edge is a slice
    // edge too.
    constexpr qsizetype slice = qsizetype(256) << 10;
    constexpr qsizetype piece = qsizetype(4) << 20;
    // `before` bytes of lines, then `edge`, then more lines; the lines end as `eol`
    // so that the file writes back as it was.
    const auto across = [](qsizetype before, const QByteArray& edge, const QByteArray& eol = "\n") {
        const QByteArray line = "some line of text" + eol;
        QByteArray bytes = line.repeated(int(before / line.size()));
        // Pads with x so that `edge` starts exactly at offset `before`. For 262,143 and the
        // 18-byte LF line, 14,563 lines give 262,134 bytes and 9 x fill the rest.
        bytes += QByteArray(before - bytes.size(), 'x');
        return bytes + edge + ("more lines" + eol).repeated(100);
    };
    struct Case {
        const char* label;
        QByteArray file;
        const TextEncoding* encoding;  // null: whatever the whole file is detected as
        LineEnding ending;
    };
    // The amount subtracted is the number of bytes of `edge` that fall before the cut. With slice
    // - 1, the three bytes of 今 split into one and two; with piece - 2, the four bytes of 😀 split
    // into two and two. A CR as the last byte before a cut cannot be classed until the next byte
    // is known: LF makes it one CR LF, the x makes it a lone CR.
    const Case cases[] = {
        {"empty", QByteArray(), &TextEncoding::utf8(), LineEnding::lf},
        {"a multi-byte character across a slice edge", across(slice - 1, "今"), &TextEncoding::utf8(), LineEnding::lf},
        {"a four-byte character across a piece edge", across(piece - 2, "😀"), &TextEncoding::utf8(), LineEnding::lf},
        // 262,143 units before the slice edge: the pair's halves fall into two chunks
        // unless they are kept together.
        {"a surrogate pair across a chunk edge at a slice edge", across(slice - 2, "é😀"), &TextEncoding::utf8(),
         LineEnding::lf},
        {"cr lf across a slice edge", across(slice - 1, "\r\n", "\r\n"), &TextEncoding::utf8(), LineEnding::crlf},
        {"cr lf across a piece edge", across(piece - 1, "\r\n", "\r\n"), &TextEncoding::utf8(), LineEnding::crlf},
        {"a lone cr at a slice edge", across(slice - 1, "\rx", "\r"), &TextEncoding::utf8(), LineEnding::cr},
        {"two cr lf pairs from a slice edge on", across(slice - 1, "\r\n\r\n", "\r\n"), &TextEncoding::utf8(),
         LineEnding::crlf},
        {"a utf-8 mark", "\xEF\xBB\xBF" + across(slice, "今\n"), &TextEncoding::utf8WithBOM(), LineEnding::lf},
        {"a mark alone", "\xEF\xBB\xBF", &TextEncoding::utf8WithBOM(), LineEnding::lf},
        {"an invalid byte at a slice edge", across(slice - 1, "\xFF"), nullptr, LineEnding::lf},
        {"a character cut by the end of the file", across(slice - 1, "\n") + "\xE4\xBB", nullptr, LineEnding::lf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TextEncoding::Detection whole = TextEncoding::detectAndDecode(c.file);
        ASSERT_TRUE(whole.text);
        QString expected = *whole.text;
        // Normalizes `expected` in place as well as returning the ending, so it has to run before
        // the comparison with content().
        const LineEnding ending = detectAndNormalizeLineEndings(expected);
        auto document = Document::contentsOf(writeFile(QStringLiteral("edge.txt"), c.file));
        ASSERT_TRUE(document);
        EXPECT_EQ((*document)->encoding, whole.encoding);
        EXPECT_EQ((*document)->lineEnding, ending);
        EXPECT_TRUE((*document)->content() == expected);
        expectTheSameAsOneString(QStringLiteral("edge.txt"), **document);
        // Pins the one-pass result itself, so a case cannot pass merely because both ways of
        // reading are wrong alike. The two cases without an encoding are not valid UTF-8, and
        // there it is enough that UTF-8 was not chosen.
        if (c.encoding) {
            EXPECT_EQ(whole.encoding, *c.encoding);
            EXPECT_EQ(ending, c.ending);
        } else {
            EXPECT_NE(whole.encoding, TextEncoding::utf8());
        }
        // This holds for the invalid cases too: whichever encoding was detected must turn the
        // stray FF, or the cut E4 BB, back into the same bytes.
        ASSERT_TRUE((*document)->write(url(QStringLiteral("back.txt"))));
        EXPECT_TRUE(readFile(QStringLiteral("back.txt")) == c.file);
    }
}

TEST_F(LargeDocumentTest, AnInvalidByteFarIntoALargeFileIsFound)
{
    const QString text = largeText(9'000'000);
    QByteArray utf8 = text.toUtf8();
    // FF occurs nowhere in valid UTF-8, so it does not matter which byte of which character it
    // replaces. The offset lies in the second 4 MiB piece.
    utf8[7'000'000] = '\xFF';
    EXPECT_FALSE(TextEncoding::utf8().decode(utf8));
    auto document = Document::contentsOf(writeFile(QStringLiteral("large.txt"), utf8));
    ASSERT_TRUE(document);
    EXPECT_NE((*document)->encoding, TextEncoding::utf8());

    QByteArray big5 = *TextEncoding::big5().encode(QString(text).remove(QStringLiteral("café 😀 ")));
    // Two bytes before the line feed is the n of "line", so 80 lands among ASCII letters, where it
    // cannot begin a Big5 character.
    big5[big5.indexOf('\n', 6'000'000) - 2] = '\x80';
    EXPECT_FALSE(TextEncoding::big5().decode(big5));
    QByteArray gb = *TextEncoding::gb18030().encode(QStringLiteral("简体中文\n").repeated(800'000));
    // Each line takes 9 bytes, and 5,000,001 is 6 bytes into one, between 中 and 文, so no existing
    // character is cut. 81 can begin a character but 20 cannot continue it, which makes the pair
    // itself the error.
    gb.insert(5'000'001, "\x81\x20");
    EXPECT_FALSE(TextEncoding::gb18030().decode(gb));
}

} // namespace
