/*
 * Starts the application delegate in the test process and checks what opening a file leads to:
 * which window or tab shows it, which encoding it is read in and what a save writes back.
 * OpenPathTest launches and ends the delegate around each test; OpenReadTest adds a counter of
 * reads and helpers for large files. A test writes a file, hands it to the delegate, then inspects
 * the windows, the status bar and the alerts shown. Alert answers are queued before the call that
 * asks, and a large file's text is looked at only after turnsUntilRead() has run the event loop.
 */
#include <tests/support/EventWait.h>
#include "EditorWindowFixture.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/TextFileReader.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Sidebar/SidebarLinks.h>
#include <Korvex/Sidebar/SidebarViewController.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QTimer>

#include <atomic>

namespace {

// The application's open path with its document windows.
class OpenPathTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the delegate starts up inside it. The delegate
        // calls follow the order of a real launch, and the short pump lets work queued by the
        // launch run before a test looks at the windows.
        EditorWindowTest::SetUp();
        delegate = std::make_unique<AppDelegate>();
        delegate->becomeApplicationDelegate();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        pump(0.05);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the delegate goes while the base fixture still exists, and the
        // pump lets events left behind by it run before that fixture is taken down as well.
        delegate.reset();
        pump(0.05);
        EditorWindowTest::TearDown();
    }
    QStringList shownFiles() const
    {
        // Gives one name per window, in the delegate's order, taken from the document shown at the
        // moment. Tabs behind it are not listed, so a window holding one.txt and two.txt with
        // two.txt in front gives just "two.txt". A window without a document and a document
        // without a file both give "-".
        QStringList names;
        for (DocumentWindow* window : delegate->windowControllers()) {
            const auto& document = window->editor().document();
            names.append(document && document->fileURL ? document->fileURL->fileName() : QStringLiteral("-"));
        }
        return names;
    }
    // A text file of the given size that takes no room on disk.
    QUrl sparseTextFile(const QString& name, qint64 size)
    {
        // Written small and then stretched: the bytes after the first five read as zeros, while
        // the file reports its full size. Size limits can be tested this way without writing
        // hundreds of megabytes.
        const QUrl file = writeFile(name, "text\n");
        QFile(path(name)).resize(size);
        return file;
    }

    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(OpenPathTest, WithoutTabsEachFileGetsAWindowAndAShownFileIsNotOpenedTwice)
{
    // Each file in a window of its own; the blank launch window stays as it is.
    Platform::UserDefaults::standard().setBool(QStringLiteral("OpenFilesInTabs"), false);
    ASSERT_EQ(shownFiles(), QStringList{"-"});
    const QUrl one = writeFile(QStringLiteral("one.txt"), "1\n2\n3\n4\n");
    const QUrl two = writeFile(QStringLiteral("two.txt"), "two\n");
    delegate->openDocument(one);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt"}));
    delegate->openDocument(two);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt", "two.txt"}));
    // The window of one.txt is no longer the last one opened, so the file has to be found among
    // all windows; the list keeps both its length and its order.
    delegate->openDocument(one);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt", "two.txt"}));

    delegate->openFile(path(QStringLiteral("one.txt")), 3);
    EXPECT_EQ(delegate->windowControllers().at(1)->editor().editorTextView()->selectedRange(), (Platform::TextRange{4, 0}));
    EXPECT_TRUE(alertsShown.isEmpty());
}

TEST_F(OpenPathTest, WithTabsTheNextFileBecomesATabAndAnOpenFileIsNotOpenedTwice)
{
    const QUrl one = writeFile(QStringLiteral("one.txt"), "1\n");
    const QUrl two = writeFile(QStringLiteral("two.txt"), "2\n");
    delegate->openDocument(one);
    delegate->openDocument(two);
    // The first file took the place of the blank document and the second joined it as a tab, so a
    // single window is listed, with the newer file in front.
    EXPECT_EQ(shownFiles(), QStringList{"two.txt"});
    delegate->openDocument(one);
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    // Two documents after three calls: the third call only went back to the tab that was there.
    EXPECT_EQ(delegate->windowControllers().first()->editor().windowDocuments().size(), 2);
}

TEST_F(OpenPathTest, VeryLargeFilesAreRefusedAndLargeOnesAskFirst)
{
    // 262144001 is 250 × 1024 × 1024 + 1, one byte past 250 MB. The file is refused with a notice,
    // so no answer is queued for it.
    delegate->openDocument(sparseTextFile(QStringLiteral("huge.txt"), 262144001));
    EXPECT_EQ(alertsShown, QStringList{"檔案過大"});
    EXPECT_EQ(shownFiles(), QStringList{"-"});

    // 31457281 is 30 × 1024 × 1024 + 1, which the alert rounds to 30.0 MB. The second button
    // declines, so the blank window is left as it was. Clearing the list first keeps the earlier
    // refusal out of the comparison.
    alertsShown.clear();
    alertAnswers = {Platform::Alert::secondButtonReturn};
    delegate->openDocument(sparseTextFile(QStringLiteral("large.txt"), 31457281));
    EXPECT_EQ(alertsShown, QStringList{"「large.txt」是 30.0 MB"});
    EXPECT_EQ(shownFiles(), QStringList{"-"});
}

// The bytes of `text` in UTF-16 (2) or UTF-32 (4) of one order, made here
// rather than by the converter the editor writes with.
QByteArray unicodeBytes(const QString& text, int width, bool bigEndian)
{
    QByteArray bytes;
    const auto put = [&](char32_t unit) {
        for (int i = 0; i < width; ++i) {
            // The shift picks which byte of the unit goes out at place i. With width 2, U+4E2D
            // gives shifts 8 and 0 in big-endian order, so 4E 2D, and shifts 0 and 8 in
            // little-endian order, so 2D 4E.
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes.append(char((unit >> shift) & 0xFF));
        }
    };
    // A QString already holds UTF-16, so its units go out as they are and 😀 becomes the pair D83D
    // DE00. UTF-32 needs whole code points, so toUcs4() joins such a pair first and the same
    // character becomes 0001F600.
    if (width == 2) {
        for (const QChar unit : text)
            put(unit.unicode());
    } else {
        for (const char32_t scalar : text.toUcs4())
            put(scalar);
    }
    return bytes;
}

TEST_F(OpenPathTest, AFileSavedUnchangedKeepsItsBytesInEveryEncodingTheEditorReads)
{
    // Has characters of one, two, three and four bytes in UTF-8, an empty line and a final line
    // end. The other line endings are made from it as text, before encoding, so they come out
    // right in every width.
    const QString sample = QStringLiteral("naïve café, 中文 and 😀\nsecond line\n\nlast line\n");
    QString crlf = sample;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QString cr = sample;
    cr.replace(u'\n', u'\r');
    // Without a mark only the guess can tell UTF-16 from other bytes: a text it knows.
    const QString plain = QStringLiteral("The quick brown fox jumps over the lazy dog.\nSecond line of plain text.\n");
    QString plainCrlf = plain;
    plainCrlf.replace(u'\n', QStringLiteral("\r\n"));
    // The size is passed because the UTF-32 marks contain zero bytes; read as a C string, the
    // big-endian one would be empty.
    const auto marked = [](const char* mark, int size, const QByteArray& body) { return QByteArray(mark, size) + body; };
    // Works on encoded bytes, so it fits only encodings in which a line feed is the single byte
    // 0A. The UTF-16 and UTF-32 cases change the text before encoding instead.
    const auto withCrlf = [](QByteArray bytes) { return bytes.replace("\n", "\r\n"); };
    struct Case {
        const char* label;
        QByteArray bytes;
        const char* shown;           // the status bar's name of the encoding, where it is sure
        QByteArray writtenBack = {};  // when not the bytes themselves
    };
    const Case cases[] = {
        {"utf-8", sample.toUtf8(), "UTF-8"},
        {"utf-8 crlf", crlf.toUtf8(), "UTF-8"},
        {"utf-8 cr", cr.toUtf8(), "UTF-8"},
        {"utf-8 mark crlf", marked("\xEF\xBB\xBF", 3, crlf.toUtf8()), "UTF-8"},
        {"utf-16 big-endian mark", marked("\xFE\xFF", 2, unicodeBytes(sample, 2, true)), "UTF-16BE"},
        {"utf-16 little-endian mark crlf", marked("\xFF\xFE", 2, unicodeBytes(crlf, 2, false)), "UTF-16LE"},
        {"utf-16 little-endian ascii, no mark", fixture(QStringLiteral("detection/utf-16-ascii-le.txt")), "UTF-16LE"},
        {"utf-16 big-endian, no mark", unicodeBytes(plain, 2, true), "UTF-16BE"},
        {"utf-16 little-endian crlf, no mark", unicodeBytes(plainCrlf, 2, false), "UTF-16LE"},
        {"utf-32 big-endian mark", marked("\0\0\xFE\xFF", 4, unicodeBytes(sample, 4, true)), "UTF-32BE"},
        {"utf-32 little-endian mark", marked("\xFF\xFE\0\0", 4, unicodeBytes(sample, 4, false)), "UTF-32LE"},
        {"utf-32 little-endian mark cr", marked("\xFF\xFE\0\0", 4, unicodeBytes(cr, 4, false)), "UTF-32LE"},
        {"utf-32 little-endian, no mark", unicodeBytes(sample, 4, false), "UTF-32LE"},
        {"utf-32 big-endian crlf, no mark", unicodeBytes(crlf, 4, true), "UTF-32BE"},
        {"big5", fixture(QStringLiteral("encodings/big5.txt")), "Big5"},
        {"gb18030", fixture(QStringLiteral("encodings/gb18030.txt")), "GB18030"},
        {"shift_jis", fixture(QStringLiteral("encodings/shift_jis.txt")), "Shift_JIS"},
        {"shift_jis crlf", withCrlf(fixture(QStringLiteral("encodings/shift_jis.txt"))), "Shift_JIS"},
        {"euc-jp", fixture(QStringLiteral("encodings/euc-jp.txt")), "EUC-JP"},
        {"iso-2022-jp", fixture(QStringLiteral("encodings/iso-2022-jp.txt")), "ISO-2022-JP"},
        {"euc-kr", fixture(QStringLiteral("encodings/euc-kr.txt")), "EUC-KR"},
        {"windows-1252", fixture(QStringLiteral("encodings/windows-1252.txt")), "Windows-1252"},
        {"koi8-r, outside the menu", fixture(QStringLiteral("detection/ru-koi8.txt")), "KOI8-R"},
        {"greek, outside the menu, crlf", withCrlf(fixture(QStringLiteral("detection/el-1253-long.txt"))), nullptr},
        // One CR LF makes the file CR LF: every line is written so.
        {"one crlf among lfs", QByteArray("one\ntwo\r\nthree\n"), "UTF-8", QByteArray("one\r\ntwo\r\nthree\r\n")},
        {"utf-16 little-endian mark, one crlf among lfs", marked("\xFF\xFE", 2, unicodeBytes("a\nb\r\n", 2, false)),
         "UTF-16LE", marked("\xFF\xFE", 2, unicodeBytes("a\r\nb\r\n", 2, false))},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString name = QStringLiteral("saved%1.txt").arg(index++);
        const QUrl file = writeFile(name, c.bytes);
        delegate->openDocument(file);
        ASSERT_FALSE(delegate->windowControllers().isEmpty());
        EditorViewController& editor = delegate->windowControllers().first()->editor();
        // Without this check a failed open would leave the previous case's document in front, and
        // the save below would be judged against the wrong file.
        ASSERT_TRUE(editor.document() && editor.document()->fileURL == file);
        // A null name skips the check. The status bar is polled because its text may follow the
        // opening with a delay.
        if (c.shown) {
            EXPECT_TRUE(waitFor([&] { return EditorFeatures::of<EditorStatusBar>(editor).view()->string().contains(QLatin1String(c.shown)); }))
                << EditorFeatures::of<EditorStatusBar>(editor).view()->string().toStdString();
        }
        editor.saveDocument();
        // A case that leaves out writtenBack has a null array there, and the original bytes are
        // expected. The cases that set it also show that saving an unedited document really writes
        // the file.
        const QByteArray expected = c.writtenBack.isNull() ? c.bytes : c.writtenBack;
        const QByteArray written = readFile(name);
        EXPECT_EQ(written.toHex(' '), expected.toHex(' '));
    }
    EXPECT_TRUE(alertsShown.isEmpty()) << alertsShown.join(u' ').toStdString();
}

TEST_F(OpenPathTest, ALineEditedInAFileInUtf32WithoutAMarkIsWrittenInUtf32)
{
    // Read as UTF-16, each character came with a NUL, and a typed one was written in two bytes.
    const QString text = QStringLiteral("first line\nsecond\n");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const QString name = bigEndian ? QStringLiteral("be32.txt") : QStringLiteral("le32.txt");
        const QUrl file = writeFile(name, unicodeBytes(text, 4, bigEndian));
        delegate->openDocument(file);
        EditorViewController& editor = delegate->windowControllers().first()->editor();
        ASSERT_TRUE(editor.document() && editor.document()->fileURL == file);
        EXPECT_EQ(editor.editorTextView()->string(), text);
        // Offset 11 is the start of "second": ten characters of "first line" and one line feed.
        // The four typed characters must add 16 bytes, taking the file from 72 to 88.
        editor.editorTextView()->setSelectedRange(Platform::TextRange{11, 0});
        editor.editorTextView()->insertText(QStringLiteral("new "));
        editor.saveDocument();
        EXPECT_EQ(readFile(name).toHex(' '), unicodeBytes(QStringLiteral("first line\nnew second\n"), 4, bigEndian).toHex(' '));
    }
    EXPECT_TRUE(alertsShown.isEmpty()) << alertsShown.join(u' ').toStdString();
}

// Files are counted as the reader sees them; a large one is read off the
// interface thread.
class OpenReadTest : public OpenPathTest {
protected:
    void SetUp() override
    {
        OpenPathTest::SetUp();
        // Set after the base SetUp, so only reads made by the test itself are counted.
        TextFileReader::readHookForTesting = [this](const QString&) { ++reads; };
    }
    void TearDown() override
    {
        // The hook is shared by all readers and holds this fixture's address, so it is removed
        // before anything else is taken down.
        TextFileReader::readHookForTesting = {};
        OpenPathTest::TearDown();
    }
    // Above the size read on the interface thread.
    QUrl largeFile(const QString& name)
    {
        QByteArray bytes;
        // Goes 1 MiB past the threshold, so the file is clearly on the background side. The text
        // is plain ASCII, which makes its byte count equal to the character count the tests
        // compare with largeSize.
        while (bytes.size() <= EditorFileOpener::backgroundThreshold + (1 << 20))
            bytes += "a line of a long file that is opened in the background\n";
        largeSize = bytes.size();
        return writeFile(name, bytes);
    }
    EditorViewController& editor() { return delegate->windowControllers().first()->editor(); }
    // Runs the event loop until the window's reads are done; counts the loop's turns meanwhile.
    int turnsUntilRead()
    {
        // The timer can tick only while the event loop runs, so a count above zero shows that the
        // interface was not blocked during the read. The wait is bounded: a read that never ends
        // makes the checks after it fail instead of hanging the run.
        int turns = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
        timer.start(1);
        QElapsedTimer clock;
        clock.start();
        while (EditorFeatures::of<EditorFileOpener>(editor()).isReading() && clock.elapsed() < eventWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pump(0.02);
        return turns;
    }

    // Atomic because the hook can be called on the reading thread while the test thread looks at
    // the count.
    std::atomic<int> reads = 0;
    qsizetype largeSize = 0;
};

TEST_F(OpenReadTest, ASmallFileIsReadOnceAndAtOnce)
{
    const QUrl small = writeFile(QStringLiteral("small.txt"), "one\n");
    delegate->openDocument(small);
    EXPECT_EQ(shownFiles(), QStringList{"small.txt"});
    // No event loop has run since the call, so the read must have been finished inside
    // openDocument().
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(editor().document()->content(), QStringLiteral("one\n"));
}

TEST_F(OpenReadTest, ALargeFileIsReadOnceWhileTheWindowKeepsAnsweringAndTellsHowFar)
{
    const QUrl first = writeFile(QStringLiteral("first.txt"), "first\n");
    delegate->openDocument(first);
    // Drops the read of first.txt, leaving the count to the large file alone.
    reads = 0;
    const QUrl large = largeFile(QStringLiteral("large.txt"));
    delegate->openDocument(large);
    // The call came back before the file was read.
    ASSERT_TRUE(EditorFeatures::of<EditorFileOpener>(editor()).isReading());
    EXPECT_EQ(editor().windowDocuments().size(), 1);
    // Asked for again while it is read (a double click): still one read, one tab.
    delegate->openDocument(large);
    // How far the read has come takes the whole line: nothing of the shown document beside it.
    const QString reading = EditorFeatures::of<EditorStatusBar>(editor()).view()->string();
    EXPECT_TRUE(reading.startsWith(QStringLiteral("正在開啟「large.txt」…")) && reading.section(u'\t', 1).isEmpty())
        << reading.toStdString();

    EXPECT_GT(turnsUntilRead(), 0);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(editor().windowDocuments().size(), 2);
    EXPECT_EQ(shownFiles(), QStringList{"large.txt"});
    EXPECT_EQ(editor().document()->content().size(), largeSize);
    EXPECT_FALSE(EditorFeatures::of<EditorStatusBar>(editor()).view()->string().startsWith(QStringLiteral("正在開啟")));
}

TEST_F(OpenReadTest, ADiagnosticOfAFileReadInTheBackgroundPlacesTheCaretInThatFileOnly)
{
    const QUrl first = writeFile(QStringLiteral("first.txt"), "one\ntwo\nthree\nfour\n");
    delegate->openDocument(first);
    const std::shared_ptr<Document> firstDocument = editor().document();
    // A caret at 1 is neither the start of the text nor the start of a line, so a jump applied to
    // the wrong document would show.
    editor().editorTextView()->setSelectedRange({1, 0});
    const QUrl large = largeFile(QStringLiteral("large.txt"));
    auto* sidebar = dynamic_cast<SidebarViewController*>(editor().sidebarController());
    ASSERT_TRUE(sidebar);
    sidebar->setDiagnostics({{large, LSPDiagnostic{{0, 1}, 1, QStringLiteral("problem")}, 3, 1}});

    ASSERT_TRUE(sidebar->routeLink(SidebarLinks::diagnostic(0)));
    ASSERT_TRUE(EditorFeatures::of<EditorFileOpener>(editor()).isReading());
    // While the read goes on, the first file stays in front with its caret untouched; the jump has
    // to wait for its own document.
    EXPECT_EQ(editor().document(), firstDocument);
    EXPECT_EQ(editor().editorTextView()->selectedRange().location, 1);

    turnsUntilRead();
    ASSERT_EQ(shownFiles(), QStringList{"large.txt"});
    EXPECT_EQ(editor().editorTextView()->selectedRange().location, editor().document()->textStorage()->lineStart(2));
}

TEST_F(OpenReadTest, TextTypedWhileALargeFileIsReadIsNotReadOver)
{
    // The blank launch window takes the file in place, unless it was typed into meanwhile.
    const QUrl large = largeFile(QStringLiteral("large.txt"));
    delegate->openDocument(large);
    ASSERT_TRUE(EditorFeatures::of<EditorFileOpener>(editor()).isReading());
    // Held here so that the blank document's text can still be checked after the large file has
    // come in front.
    const std::shared_ptr<Document> blank = editor().document();
    editor().editorTextView()->insertText(QStringLiteral("mine"));
    turnsUntilRead();
    EXPECT_EQ(blank->content(), QStringLiteral("mine"));
    // The typed text keeps its document and the large file gets a second one. The change of place
    // costs no second read.
    ASSERT_EQ(editor().windowDocuments().size(), 2);
    EXPECT_EQ(editor().windowDocuments().last()->content().size(), largeSize);
    EXPECT_EQ(reads, 1);
}

} // namespace
