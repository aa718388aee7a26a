#include "AppTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QApplication>
#include <QPointer>

namespace {

class WindowsTest : public AppShellTest {
protected:
    static void type(DocumentWindow* window, const QString& text)
    {
        window->editor().document()->setContent(text);
        window->editor().document()->isModified = true;
    }
};

TEST_F(WindowsTest, CloseAllKeepsOnlyTheWindowWhoseQuestionWasCancelled)
{
    AppDelegate& launched = launch();
    DocumentWindow* kept = launched.createNewDocumentWindow();
    launched.createNewDocumentWindow();
    type(kept, "keep me");
    kept->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return false; });
    launched.closeAllWindows();
    ASSERT_EQ(launched.windowControllers().size(), 1);
    EXPECT_EQ(launched.windowControllers().first(), kept);
    EXPECT_TRUE(kept->editor().document()->isModified);
    const Platform::Result<SessionState> saved = SessionStore::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->windows.size(), 1) << "each close saves the session without that window";
}

TEST_F(WindowsTest, TheSideBySideWindowCopiesAnUntitledTextButReadsAFileFromDisk)
{
    AppDelegate& launched = launch();
    DocumentWindow* source = launched.windowControllers().first();
    type(source, "only in memory");
    source->activateWindow();
    MemoryAuditRunner::pump(0.05);
    if (QApplication::activeWindow() != source)
        GTEST_SKIP() << "this platform does not make windows active";
    launched.openCurrentInSplitWindow();
    ASSERT_EQ(launched.windowControllers().size(), 2);
    const std::shared_ptr<Document> copy = launched.windowControllers().last()->editor().document();
    EXPECT_NE(copy, source->editor().document());
    EXPECT_EQ(copy->content(), "only in memory");
    EXPECT_TRUE(copy->isModified);
    EXPECT_EQ(launched.windowControllers().last()->geometry().top(), source->geometry().top());
    EXPECT_GT(launched.windowControllers().last()->geometry().left(), source->geometry().left());

    const QUrl file = writeFile("disk.txt", "saved text");
    launched.openDocument(file);
    DocumentWindow* fileWindow = nullptr;
    for (DocumentWindow* window : launched.windowControllers()) {
        if (window->editor().document()->fileURL == file)
            fileWindow = window;
    }
    ASSERT_TRUE(fileWindow);
    fileWindow->editor().document()->setContent("unsaved edit");
    fileWindow->activateWindow();
    MemoryAuditRunner::pump(0.05);
    launched.openCurrentInSplitWindow();
    EXPECT_EQ(launched.windowControllers().last()->editor().document()->content(), "saved text");
}

TEST_F(WindowsTest, TheDesktopActionsAndLinksOfALaterLaunch)
{
    AppDelegate& launched = launch();
    const auto documentCount = [&launched] {
        qsizetype count = 0;
        for (DocumentWindow* window : launched.windowControllers())
            count += window->editor().windowDocuments().size();
        return count;
    };
    launched.handleForwardedArguments({"/usr/bin/korvex", "--new-window"});
    EXPECT_EQ(launched.windowControllers().size(), 2);
    // A new tab, or a new window where windows have no tabs.
    launched.handleForwardedArguments({"/usr/bin/korvex", "--new-tab"});
    EXPECT_EQ(documentCount(), 3);

    const QUrl file = writeFile("linked.txt", "one\ntwo\nthree\n");
    launched.handleForwardedArguments({"/usr/bin/korvex", "korvex://open?path=" + file.toLocalFile() + "&line=2"});
    const auto shown = [&] {
        for (DocumentWindow* window : launched.windowControllers()) {
            if (window->editor().document()->fileURL == file)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(MemoryAuditRunner::pumpUntil(shown));
    EXPECT_FALSE(launched.externalOpenReceived()) << "a link is not an outside open request";

    // Files with "--new-window" come as the open-in-new-window service: a window of their own.
    const qsizetype windows = launched.windowControllers().size();
    const QUrl other = writeFile("other/b.txt", "b");
    launched.handleForwardedArguments({"/usr/bin/korvex", "--new-window", other.toLocalFile()});
    EXPECT_GT(launched.windowControllers().size(), windows);
    EXPECT_TRUE(launched.externalOpenReceived());
    EXPECT_EQ(launched.currentWorkspaceURL(), QUrl::fromLocalFile(path("other")));
}

TEST_F(WindowsTest, TheNewWindowServiceWithNoWindowMakesTwoWindowsOnTheWorkspace)
{
    AppDelegate& launched = launch();
    launched.windowControllers().first()->close();
    ASSERT_TRUE(MemoryAuditRunner::pumpUntil([&] { return launched.windowControllers().isEmpty(); }));
    QDir().mkpath(path("ws"));
    const QUrl file = writeFile("ws/a.txt", "a");
    launched.openExternalURLs({file}, true);
    // One window because none was active, one for the request, and the file as a tab
    // of the last one (without tabs: a window of its own).
    EXPECT_GE(launched.windowControllers().size(), 2);
    EXPECT_EQ(launched.currentWorkspaceURL(), QUrl::fromLocalFile(path("ws")));
}

} // namespace
