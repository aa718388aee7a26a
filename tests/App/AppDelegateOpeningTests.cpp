#include <tests/support/EventWait.h>
#include "AppTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Text/TextView.h>
#include <Platform/Foundation/UndoManager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Platform::Alert;

// Adds files of an exact size and a count of how often a file is open. The count reads the current
// delegate, so it must be taken before delegate is reset.
class OpeningTest : public AppShellTest {
protected:
    // A text file of exactly `size` bytes. Files that are never read are text at
    // the start and a hole after it; files that open are text all through.
    QUrl sizedTextFile(const QString& name, qint64 size, bool opens)
    {
        // Lines of 79 letters and a newline make 80 bytes, and the integer division gives the
        // whole lines: 31457280 / 80 is 393216 with nothing left, while 31457281 leaves one byte,
        // which is appended below as a 'b'.
        QByteArray line(79, 'a');
        line.append('\n');
        const QUrl url = writeFile(name, opens ? line.repeated(int(size / line.size())) : QByteArray(8192, 'a'));
        QFile file(url.toLocalFile());
        if (opens) {
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(size - file.size(), 'b'));
        } else {
            EXPECT_TRUE(file.resize(size));
        }
        return url;
    }

    // Counts documents rather than windows, so 2 means the file was opened twice and 0 that it has
    // not arrived. Documents without a file do not count, since an unset fileURL equals no URL.
    qsizetype openCount(const QUrl& url) const
    {
        qsizetype count = 0;
        for (DocumentWindow* window : delegate->windowControllers()) {
            for (const auto& document : window->editor().windowDocuments())
                count += document->fileURL == url;
        }
        return count;
    }
};

// Tries the last size on one side of a limit and the first on the other. 30 × 1048576 is 31457280,
// which opens without a question; one byte more asks. 250 × 1048576 is 262144000, which still
// asks; one byte more is refused, even though the scripted answer is the button that opened the
// file at 31457281.
TEST_F(OpeningTest, SizeLimitsAtTheirExactBoundaries)
{
    const struct {
        qint64 size;
        int answer;  // to the question, when there is one
        // True for any alert, the plain refusal in the last row included.
        bool asked;
        bool opened;
        const char* message;
    } cases[] = {
        {31457280, Alert::firstButtonReturn, false, true, ""},
        {31457281, Alert::secondButtonReturn, true, false, "「at-31457281」是 30.0 MB"},
        {31457281, Alert::firstButtonReturn, true, true, "「at-31457281」是 30.0 MB"},
        {262144000, Alert::secondButtonReturn, true, false, "「at-262144000」是 250.0 MB"},
        {262144001, Alert::firstButtonReturn, true, false, "檔案過大"},
    };
    for (const auto& c : cases) {
        for (const bool throughLink : {false, true}) {
            // No session of the case before: one saved while its large file was
            // read in the background would bring that file back already open.
            QDir(path("Session")).removeRecursively();
            launch();
            const QUrl url = sizedTextFile(QStringLiteral("at-%1").arg(c.size), c.size, c.opened);
            alerts.clear();
            answers = {c.answer};
            if (throughLink)
                delegate->openFile(url.toLocalFile(), 1);
            else
                delegate->openDocument(url);
            const std::string label = std::to_string(c.size) + (throughLink ? " (link)" : "");
            // Checked with no events pumped in between, so the question has to be asked before the
            // open call returns. It is an ASSERT because alerts.front() below needs an alert to
            // exist.
            ASSERT_EQ(alerts.size(), c.asked ? 1u : 0u) << label << (alerts.empty() ? "" : qPrintable(alerts.front().message + alerts.front().informative));
            if (c.asked) {
                EXPECT_EQ(alerts.front().message, c.message) << label;
            }
            // A large file comes when it was read in the background.
            QElapsedTimer waited;
            waited.start();
            // Waits only where the file should open, until the document is seen or the time limit
            // passes; the count below then decides.
            while (c.opened && openCount(url) == 0 && waited.elapsed() < eventWaitLimitMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(openCount(url), c.opened ? 1 : 0) << label;
            delegate.reset();
        }
    }
}

TEST_F(OpeningTest, AFileAlreadyOpenComesForwardUnderAnySpelling)
{
    AppDelegate& launched = launch();
    const QUrl url = writeFile("a.txt", "text");
    launched.openDocument(url);
    // A newer window, so the file is not in the window created last when it is asked for again.
    launched.createNewDocumentWindow();
    const qsizetype windows = launched.windowControllers().size();
    launched.openDocument(QUrl::fromLocalFile(path(".") + "/./a.txt"));
    // This test makes no folder x, so a.txt cannot be reached by walking this path on disk; the
    // match has to come from tidying the path as text.
    launched.openFile(path("x/../a.txt"), 1);
    EXPECT_EQ(launched.windowControllers().size(), windows);
    EXPECT_EQ(openCount(url), 1);
}

// Two launches: the first leaves a window with three files in its session, the
// second names some of them (and maybe another file) on its command line.
TEST_F(OpeningTest, RelaunchingWithFilesOfTheSessionBringsThemForwardInTheRestoredWindow)
{
    const QUrl header = writeFile("a.h", "int a;\n");
    const QUrl script = writeFile("b.py", "b = 1\n");
    const QUrl notes = writeFile("c.txt", "notes\n");
    const QUrl other = writeFile("d.txt", "not in the session\n");
    const struct {
        QList<QUrl> named;
        qsizetype windows;
        QUrl front;  // the restored window's shown document
    } cases[] = {
        {{header, script}, 1, script},
        {{script}, 1, script},
        // Another spelling of a session file is the same file.
        {{QUrl::fromLocalFile(path("x/../a.h"))}, 1, header},
        // A file the session does not hold still gets its window.
        {{header, other}, 2, header},
    };
    for (const auto& c : cases) {
        // From the second case on, launch() finds the session saved by the case before, with the
        // three files already in it. Opening them again must not add windows.
        AppDelegate& first = launch();
        for (const QUrl& url : {header, script, notes})
            first.openDocument(url);
        ASSERT_EQ(first.windowControllers().size(), 1);
        ASSERT_TRUE(first.saveSession());
        endAbruptly();

        QStringList arguments{QStringLiteral("korvex")};
        for (const QUrl& url : c.named)
            arguments.append(url.toLocalFile());
        const std::string label = arguments.join(u' ').toStdString();
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->finishLaunching(arguments);
        // Both the window count and the shown tab are awaited, since the count can be right before
        // the named file has come forward: with b.py alone, one window is expected from the start.
        // The restored window is recognised by its three documents.
        MemoryAuditRunner::pumpUntil([&] {
            if (delegate->windowControllers().size() != c.windows)
                return false;
            for (DocumentWindow* window : delegate->windowControllers()) {
                if (window->editor().windowDocuments().size() == 3)
                    return window->editor().document()->fileURL == c.front;
            }
            return false;
        });
        EXPECT_EQ(delegate->windowControllers().size(), c.windows) << label;
        for (const QUrl& url : {header, script, notes})
            EXPECT_EQ(openCount(url), 1) << label << " " << url.toLocalFile().toStdString();
        EXPECT_EQ(openCount(other), c.named.contains(other) ? 1 : 0) << label;
        DocumentWindow* restored = nullptr;
        for (DocumentWindow* window : delegate->windowControllers()) {
            if (window->editor().windowDocuments().size() == 3)
                restored = window;
        }
        ASSERT_TRUE(restored) << label;
        EXPECT_EQ(restored->editor().document()->fileURL, c.front) << label;
        endAbruptly();
    }
}

TEST_F(OpeningTest, ALinkToAFileShowsItsLineAndOffersTheHexViewerForBinaries)
{
    AppDelegate& launched = launch();
    const QUrl text = writeFile("lines.txt", "one\ntwo\nthree\n");
    launched.openFile(text.toLocalFile(), 3);
    MemoryAuditRunner::pumpUntil([&] {
        EditorViewController& editor = launched.windowControllers().last()->editor();
        return editor.document() && editor.document()->fileURL == text && editor.textView()->selectedRange().location == 8;
    });
    DocumentWindow* window = launched.windowControllers().last();
    EXPECT_EQ(window->editor().document()->fileURL, text);
    EXPECT_EQ(window->editor().textView()->selectedRange().location, 8);

    // The length is passed because the literal holds NUL bytes: 8 bytes of signature and 3 NULs
    // make 11, whereas without it the array would end before the first NUL.
    const QUrl binary = writeFile("image.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    const qsizetype windows = launched.windowControllers().size();
    launched.openFile(binary.toLocalFile(), 1);
    EXPECT_EQ(launched.windowControllers().size(), windows) << "no window for a file that is not text";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().message, "無法開啟「image.png」");
}

// Go to Definition and the other locations found inside the program open a file
// as a tab of the window at hand, like the open path; with tabs off, a window.
TEST_F(OpeningTest, ALocationInAnotherFileOpensAsATabOfTheWindowAtHand)
{
    AppDelegate& launched = launch();
    const QUrl first = writeFile("first.c", "int a;\n");
    const QUrl second = writeFile("second.h", "one\ntwo\nthree\n");
    launched.openDocument(first);
    ASSERT_EQ(launched.windowControllers().size(), 1);
    EditorViewController& editor = launched.windowControllers().first()->editor();
    launched.openFile(second.toLocalFile(), 3);
    QElapsedTimer waited;
    waited.start();
    while (editor.textView()->selectedRange().location != 8 && waited.elapsed() < eventWaitLimitMs)
        MemoryAuditRunner::pump(0.02);
    EXPECT_EQ(launched.windowControllers().size(), 1);
    // Two, not three: first.c took the place of the launch window's blank document.
    EXPECT_EQ(editor.windowDocuments().size(), 2);
    EXPECT_EQ(editor.document()->fileURL, second);
    EXPECT_EQ(editor.textView()->selectedRange().location, 8);

    // Changed while the app is running, so the setting has to be read when a file is opened, not
    // once at launch.
    Platform::UserDefaults::standard().setBool(QStringLiteral("OpenFilesInTabs"), false);
    launched.openFile(writeFile("third.txt", "x\n").toLocalFile(), 1);
    EXPECT_EQ(launched.windowControllers().size(), 2);
}

// A link or argument to something that cannot be read says why and leaves no
// blank window behind, however often it is followed.
TEST_F(OpeningTest, AFileThatCannotBeReadLeavesNoWindow)
{
    // The three targets below are not ordinary files: a named pipe, on which a plain open for
    // reading waits until a writer appears, a link to the endless /dev/zero, and the process's own
    // memory file. With tabs off, an open that went too far would show up as an extra window.
    AppDelegate& launched = launch();
    Platform::UserDefaults::standard().setBool("OpenFilesInTabs", false);
    const QString fifo = path("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = path("zero.txt");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const qsizetype windows = launched.windowControllers().size();
    for (const QString& target : {fifo, zero, QStringLiteral("/proc/self/mem")}) {
        // The second round shows that the first left nothing behind that changes the outcome. A
        // round uses a link and then openDocument, so it must give two alerts.
        for (int attempt = 0; attempt < 2; ++attempt) {
            alerts.clear();
            launched.handleGetURLEvent("korvex://open?path=" + target);
            MemoryAuditRunner::pump(0.05);
            launched.openDocument(QUrl::fromLocalFile(target));
            MemoryAuditRunner::pumpUntil([&] { return alerts.size() >= 2; });
            EXPECT_EQ(launched.windowControllers().size(), windows) << target.toStdString();
            EXPECT_EQ(alerts.size(), 2u) << target.toStdString();
        }
    }
    // alerts still holds the entries of the last round, so the newest one is read with back().
    launched.openDocument(QUrl::fromLocalFile(fifo));
    ASSERT_FALSE(alerts.empty());
    EXPECT_TRUE(alerts.back().message.endsWith(QStringLiteral("不是一般檔案"))) << alerts.back().message.toStdString();
}

// Qt cannot spell a name whose bytes are not UTF-8: such a file, reaching the
// open path every argument, link and panel ends in, says why it cannot be
// opened instead of "not a text file"; a
// missing file whose name merely holds U+FFFD is not taken for one.
TEST_F(OpeningTest, AFileNameThatIsNotUTF8IsNamedAsTheReasonItCannotBeOpened)
{
    AppDelegate& launched = launch();
    // In UTF-8, 0xE9 starts a three-byte sequence and needs two continuation bytes after it; the
    // dot that follows is not one, so the name cannot be decoded.
    const QByteArray bytes = QFile::encodeName(path("caf")) + "\xe9.txt";
    // Created with the system call, since a QString cannot carry this name to QFile. O_EXCL makes
    // the call fail if the name is taken, so the file removed at the end is the one made here.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const qsizetype windows = launched.windowControllers().size();
    // Decoding puts U+FFFD in place of the bad byte, so this path no longer spells the name on
    // disk.
    const QString undecodable = QString::fromLocal8Bit(bytes);
    const QString missing = path(QStringLiteral("gone\uFFFD.txt"));
    for (const QString& target : {undecodable, missing}) {
        alerts.clear();
        launched.openDocument(QUrl::fromLocalFile(target));
        MemoryAuditRunner::pumpUntil([&] { return !alerts.empty(); });
        ASSERT_FALSE(alerts.empty()) << target.toStdString();
        EXPECT_EQ(alerts.back().informative.contains(QStringLiteral("UTF-8")), target == undecodable)
            << alerts.back().message.toStdString() << " / " << alerts.back().informative.toStdString();
        EXPECT_EQ(launched.windowControllers().size(), windows);
    }
    // Qt does not list the file, so the scratch folder's removal would pass it over.
    EXPECT_EQ(::unlink(bytes.constData()), 0);
}

// Links name files by full path: a folder becomes a workspace, a relative path is
// refused with a message and opens nothing.
TEST_F(OpeningTest, ALinkToAFolderOpensItAsAWorkspaceAndARelativePathIsRefused)
{
    AppDelegate& launched = launch();
    QDir().mkpath(path("linked/src"));
    launched.handleGetURLEvent("korvex://open?path=" + path("linked"));
    MemoryAuditRunner::pumpUntil([&] { return launched.currentWorkspaceURL() == QUrl::fromLocalFile(path("linked")); });
    EXPECT_EQ(launched.currentWorkspaceURL(), QUrl::fromLocalFile(path("linked")));
    EXPECT_TRUE(alerts.empty()) << "no question about opening a folder as a file";
    for (const std::shared_ptr<Document>& document : launched.windowControllers().last()->editor().windowDocuments())
        EXPECT_FALSE(document->fileURL);

    const qsizetype windows = launched.windowControllers().size();
    writeFile("relative.txt", "here");
    const QString workingFolder = QDir::currentPath();
    // Makes the folder with relative.txt current, so the name would resolve if it were tried; the
    // refusal must then come from the path being relative, not from a missing file.
    QDir::setCurrent(path("."));
    launched.handleGetURLEvent("korvex://open?path=relative.txt");
    MemoryAuditRunner::pumpUntil([&] { return !alerts.empty(); });
    // The current folder belongs to the whole process. It is put back before the ASSERT below,
    // which could leave the test early.
    QDir::setCurrent(workingFolder);
    EXPECT_EQ(launched.windowControllers().size(), windows);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().informative.contains("relative.txt"));
}

TEST_F(OpeningTest, FilesOpenInNewWindowsWhenTabsAreOff)
{
    AppDelegate& launched = launch();
    Platform::UserDefaults::standard().setBool("OpenFilesInTabs", false);
    launched.openDocument(writeFile("a.txt", "a"));
    launched.openDocument(writeFile("b.txt", "b"));
    EXPECT_EQ(launched.windowControllers().size(), 3) << "the blank window is not reused either";
}

// Lets a file arrive while the start-up question about the remembered folder is still waiting. The
// file must take over the launch window, make its own folder both the workspace and the remembered
// one, and stop the question.
TEST_F(OpeningTest, AFileFromOutsideGoesIntoTheLaunchWindowWithItsFolderAsWorkspace)
{
    Platform::UserDefaults::standard().setUrl("RecentWorkspace", QUrl::fromLocalFile(path("old")));
    AppDelegate& launched = launch();
    EXPECT_TRUE(launched.startupWorkspacePromptPending());
    const QUrl url = writeFile("project/main.c", "int main;");
    launched.applicationOpenURLs({url});
    ASSERT_EQ(launched.windowControllers().size(), 1);
    EXPECT_EQ(launched.windowControllers().first()->editor().document()->fileURL, url);
    EXPECT_EQ(launched.currentWorkspaceURL(), QUrl::fromLocalFile(path("project")));
    EXPECT_EQ(Platform::UserDefaults::standard().url("RecentWorkspace"), QUrl::fromLocalFile(path("project")));
    bool prompted = false;
    launched.setStartupWorkspacePromptHandlerForTesting([&prompted](const QUrl&) {
        prompted = true;
        return std::nullopt;
    });
    // Nothing is expected to happen, so there is no state to wait for; a fixed half second gives a
    // late question time to appear.
    MemoryAuditRunner::pump(0.5);
    EXPECT_FALSE(prompted) << "an outside request cancels the start-up question";
}

TEST_F(OpeningTest, AFolderOpensAsTheWorkspaceOfANewWindow)
{
    AppDelegate& launched = launch();
    QDir().mkpath(path("tree/src"));
    launched.openDocument(QUrl::fromLocalFile(path("tree")));
    EXPECT_EQ(launched.windowControllers().size(), 2);
    EXPECT_EQ(launched.currentWorkspaceURL(), QUrl::fromLocalFile(path("tree")));
    EXPECT_EQ(Platform::UserDefaults::standard().url("RecentWorkspace"), QUrl::fromLocalFile(path("tree")));

    // Two folders from outside: the first into the blank launch window, the second
    // into a window of its own; the remembered folder ends as the second.
    delegate.reset();
    AppDelegate& again = launch();
    QDir().mkpath(path("other"));
    again.applicationOpenURLs({QUrl::fromLocalFile(path("tree")), QUrl::fromLocalFile(path("other"))});
    // Three would mean the blank window was left over, one that the two folders shared a window.
    EXPECT_EQ(again.windowControllers().size(), 2);
    EXPECT_EQ(again.currentWorkspaceURL(), QUrl::fromLocalFile(path("other")));
}

// Runs start-up once per answer, with a handler in place of the question. Declining leaves no
// workspace but keeps the remembered folder stored.
TEST_F(OpeningTest, TheStartupQuestionsThreeAnswers)
{
    const QUrl remembered = QUrl::fromLocalFile(path("last"));
    const QUrl other = QUrl::fromLocalFile(path("elsewhere"));
    const struct {
        std::optional<QUrl> answer;
        std::optional<QUrl> current;
        QUrl stored;
    } cases[] = {
        {remembered, remembered, remembered},  // "使用上次資料夾"
        {other, other, other},                 // "選擇其他資料夾…" and a folder chosen
        {std::nullopt, std::nullopt, remembered},  // "不使用" (or the panel cancelled)
    };
    for (const auto& c : cases) {
        // Stored afresh for each case, since the second one leaves the other folder there.
        Platform::UserDefaults::standard().setUrl("RecentWorkspace", remembered);
        delegate = std::make_unique<AppDelegate>();
        std::optional<QUrl> asked;
        delegate->setStartupWorkspacePromptHandlerForTesting([&asked, &c](const QUrl& url) {
            asked = url;
            return c.answer;
        });
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        // asked is set inside the handler, before its answer is returned and applied, so the end
        // of the pending state is awaited too.
        MemoryAuditRunner::pumpUntil([&] { return asked.has_value() && !delegate->startupWorkspacePromptPending(); });
        EXPECT_EQ(asked, remembered);
        EXPECT_FALSE(delegate->startupWorkspacePromptPending());
        EXPECT_EQ(delegate->currentWorkspaceURL(), c.current);
        EXPECT_EQ(Platform::UserDefaults::standard().url("RecentWorkspace"), c.stored);
        delegate.reset();
    }
}

TEST_F(OpeningTest, SaveAllNamesTheFilesItCouldNotWriteInOneAlert)
{
    AppDelegate& launched = launch();
    const QUrl good = writeFile("good.txt", "old");
    const QUrl lost = writeFile("gone/lost.txt", "old");
    launched.openDocument(good);
    launched.openDocument(lost);
    launched.createNewDocumentWindow();
    for (DocumentWindow* window : launched.windowControllers()) {
        for (const auto& document : window->editor().windowDocuments()) {
            document->setContent("new");
            document->isModified = true;
        }
    }
    // Removed only after the file was opened, so the document keeps a path that can no longer be
    // written.
    QDir(path("gone")).removeRecursively();

    launched.saveAllDocuments();
    EXPECT_EQ(readFile(good.toLocalFile()), "new");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().informative.contains("lost.txt"));
    EXPECT_FALSE(alerts.front().informative.contains("good.txt"));
    for (DocumentWindow* window : launched.windowControllers()) {
        // lost.txt and the document without a file stay modified; good.txt reached the disk, so
        // its flag must be cleared.
        for (const auto& document : window->editor().windowDocuments())
            EXPECT_EQ(document->isModified, !document->fileURL || document->fileURL == lost) << qPrintable(document->displayName());
    }
}

TEST_F(OpeningTest, NewWindowsHaveTheirSizeAndTheUndoLimitReachesEveryDocument)
{
    AppDelegate& launched = launch();
    DocumentWindow* window = launched.windowControllers().first();
    EXPECT_EQ(window->size(), QSize(900, 640));
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(600, 400));
    launched.createNewDocumentWindow();
    // Pairs of the limit passed in and the levels expected: -5 is raised to 0, while 0, 1 and 40
    // go through unchanged. Two windows are open, so a limit given to just the first would fail.
    for (const auto& [limit, levels] : {std::pair{-5, 0}, {0, 0}, {1, 1}, {40, 40}}) {
        launched.applyUndoLimitToOpenDocuments(limit);
        for (DocumentWindow* each : launched.windowControllers())
            EXPECT_EQ(each->editor().document()->undoManager().levelsOfUndo(), levels) << limit;
    }
}

} // namespace
