#include "DocumentsTestSupport.h"

#include <Document.h>
#include <DocumentError.h>
#include <RecentItemsManager.h>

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
        ASSERT_TRUE((*document)->write(url(QStringLiteral("back.txt"))));
        EXPECT_EQ(readFile(QStringLiteral("back.txt")), c.writtenBack);
    }
}

TEST_F(DocumentTest, ReadResetsCaretAndHistoryAndRemembersTheFile)
{
    const QUrl file = writeFile(QStringLiteral("notes.txt"), "one\ntwo\n");
    Document document;
    document.cursorPosition = 5;
    document.selectedRange = {2, 3};
    document.scrollPosition = QPointF(0, 40);
    document.isModified = true;
    document.undoManager().registerUndo([] {});
    ASSERT_TRUE(document.read(file));
    EXPECT_EQ(document.cursorPosition, 0);
    EXPECT_EQ(document.selectedRange, TextRange{});
    EXPECT_EQ(document.scrollPosition, QPointF(0, 40));
    EXPECT_FALSE(document.undoManager().canUndo());
    EXPECT_EQ(document.lastKnownModificationDate, QFileInfo(path("notes.txt")).lastModified());
    EXPECT_EQ(document.displayName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(RecentItemsManager::shared().recentDocumentURLs(), QList<QUrl>{file});
}

TEST_F(DocumentTest, FailedReadsLeaveTheDocumentAsItWas)
{
    QByteArray binary(1000, 'x');
    binary[10] = binary[500] = binary[900] = '\0';
    struct Case {
        const char* label;
        QByteArray file;
        int code;
        QString description;
    };
    const Case cases[] = {
        {"not text", binary, 261, QStringLiteral("這個檔案不是純文字檔，無法以文字模式開啟。")},
        // A UTF-16 mark detects UTF-16, whose decoder then refuses the odd byte.
        {"undecodable after its mark", QByteArray("\xFE\xFF\x00\x41\x00", 5), 259,
         QStringLiteral("無法開啟這個檔案，因為它的格式不正確。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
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
    EXPECT_FALSE(Document::contentsOf(url(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(document.read(url(QString())));  // a folder
}

TEST_F(DocumentTest, ReloadDecodesWithTheChosenEncoding)
{
    const QByteArray big5 = fixture(QStringLiteral("encodings/big5.txt"));
    const QUrl file = writeFile(QStringLiteral("zh.txt"), big5);
    Document document;
    ASSERT_TRUE(document.read(file));
    document.cursorPosition = 7;
    document.selectedRange = {7, 2};

    const auto wrong = document.reload(file, TextEncoding::utf8());
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, 261);
    EXPECT_EQ(wrong.error().description, QStringLiteral("無法用 UTF-8 解讀這個檔案。"));
    EXPECT_EQ(document.encoding, TextEncoding::big5());

    ASSERT_TRUE(document.reload(file, TextEncoding::windows1252()));
    EXPECT_EQ(document.encoding, TextEncoding::windows1252());
    EXPECT_EQ(document.cursorPosition, 7);
    EXPECT_EQ(document.selectedRange, (TextRange{7, 2}));
    EXPECT_EQ(document.content(), *TextEncoding::windows1252().decode(big5));
}

TEST_F(DocumentTest, LossyWriteIsRefusedAndTheFileUntouched)
{
    const QUrl file = writeFile(QStringLiteral("latin.txt"), "caf\xE9\n");
    Document document;
    ASSERT_TRUE(document.read(file));
    ASSERT_EQ(document.encoding, TextEncoding::windows1252());
    document.setContent(QStringLiteral("café 中文\n"));
    document.isModified = true;

    const auto result = document.write(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, DocumentError::domain);
    EXPECT_EQ(readFile(QStringLiteral("latin.txt")), QByteArray("caf\xE9\n"));
    EXPECT_TRUE(document.isModified);

    const auto elsewhere = document.write(url(QStringLiteral("new.txt")));
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new.txt"))));
    EXPECT_EQ(document.fileURL, file);
}

TEST_F(DocumentTest, WriteToANewFileMakesItTheDocumentsFile)
{
    Document document;
    document.setContent(QStringLiteral("draft\n"));
    document.isModified = true;
    document.cursorPosition = 3;
    document.undoManager().registerUndo([] {});
    const QUrl target = url(QStringLiteral("saved.md"));
    ASSERT_TRUE(document.write(target));
    EXPECT_EQ(document.fileURL, target);
    EXPECT_EQ(document.displayName(), QStringLiteral("saved.md"));
    EXPECT_FALSE(document.isModified);
    EXPECT_TRUE(document.lastKnownModificationDate);
    EXPECT_EQ(document.cursorPosition, 3);
    EXPECT_TRUE(document.undoManager().canUndo());
    EXPECT_EQ(RecentItemsManager::shared().recentDocumentURLs().value(0), target);
}

TEST_F(DocumentTest, UndoLimitFromSettings)
{
    struct Case {
        std::optional<qint64> stored;
        int levels;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{-5, 0}, Case{0, 0}, Case{25, 25}}) {
        if (c.stored)
            defaults().setInteger(QStringLiteral("UndoLimit"), *c.stored);
        else
            defaults().removeObject(QStringLiteral("UndoLimit"));
        EXPECT_EQ(Document().undoManager().levelsOfUndo(), c.levels);
    }
}

TEST_F(DocumentTest, UntitledNames)
{
    Document document;
    EXPECT_EQ(document.displayName(), QStringLiteral("Untitled"));
    document.untitledName = QStringLiteral("已復原");
    EXPECT_EQ(document.displayName(), QStringLiteral("已復原"));
    EXPECT_FALSE(document.tabID.isNull());
    EXPECT_NE(document.tabID, Document().tabID);
}

} // namespace
