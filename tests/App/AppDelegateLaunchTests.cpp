/*
 * Checks how the application delegate starts, reopens, activates and takes arguments forwarded
 * from another launch, judged by its window list and the open requests it records. Each test gets
 * its own delegate and temporary folder, with settings, session and recovery files redirected
 * there. Some tests go through the full launch sequence first, while others call a delegate that
 * was never launched, so both states are covered. Windows and links are partly handled by later
 * events, which is why checks follow a pump of the event loop.
 */
#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <CompareUI/CompareWindowController.h>

#include <Korvex/Verification/MemoryAuditRunner.h>

#include <Platform/Foundation/UserDefaults.h>

#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Platform::UserDefaults;

// The delegate is built with the fixture, before SetUp runs, so its constructor does not see the
// overrides; the launch calls made in the tests do.
class AppDelegateLaunchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousSettings = UserDefaults::standard().filePath();
        // The path in use was read just before, because the override is undone by setting that
        // path again rather than by clearing it.
        UserDefaults::setStandardFileOverride(m_folder.filePath("settings.json"));
        SessionFileStore::overrideDirectory = QUrl::fromLocalFile(m_folder.filePath("Session"));
        RecoveryStore::overrideDirectory = QUrl::fromLocalFile(m_folder.filePath("Autosave"));
        // Files that do not exist are refused with an alert; it is answered, never shown.
        m_previousAlertHook = Platform::Alert::answerHookForTesting;
        Platform::Alert::answerHookForTesting = [](const Platform::Alert&) { return Platform::Alert::abortResponse; };
    }

    void TearDown() override
    {
        // The order matters: the delegate goes first and its pending events run while the
        // overrides still hold, so anything saved on the way out lands in the temporary folder.
        // Only then are the global settings put back for the next test.
        m_delegate.reset();
        MemoryAuditRunner::pump(0.05);
        UserDefaults::setStandardFileOverride(m_previousSettings);
        SessionFileStore::overrideDirectory.reset();
        RecoveryStore::overrideDirectory.reset();
        Platform::Alert::answerHookForTesting = m_previousAlertHook;
    }

    // Plays the two launch callbacks in the order the application gets them, then pumps so that
    // work queued by them is done before the test looks.
    AppDelegate& launchedDelegate()
    {
        m_delegate->applicationWillFinishLaunching();
        m_delegate->applicationDidFinishLaunching();
        MemoryAuditRunner::pump(0.05);
        return *m_delegate;
    }

    std::unique_ptr<AppDelegate> m_delegate = std::make_unique<AppDelegate>();
    QTemporaryDir m_folder;

private:
    QString m_previousSettings;
    std::function<int(const Platform::Alert&)> m_previousAlertHook;
};

TEST_F(AppDelegateLaunchTest, PlainDelegateOwnsNoWindow)
{
    EXPECT_TRUE(m_delegate->windowControllers().isEmpty());
    // Constructing a delegate does not make it the shared one. This also needs earlier tests to
    // have left none behind.
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    EXPECT_FALSE(m_delegate->externalOpenReceived());
    EXPECT_FALSE(m_delegate->currentWorkspaceURL().has_value());
}

TEST_F(AppDelegateLaunchTest, LaunchWithoutSessionShowsExactlyOneBlankWindow)
{
    AppDelegate& delegate = launchedDelegate();
    ASSERT_EQ(delegate.windowControllers().size(), 1);
    EXPECT_TRUE(delegate.windowControllers().first()->isVisible());

    // The registered table is in place for everything that reads settings later.
    EXPECT_EQ(UserDefaults::standard().integer("AutoSaveInterval"), 30);
    // The settings file belongs to this test's new folder and the test stores nothing in it, so
    // the values come from the registered defaults.
    EXPECT_TRUE(UserDefaults::standard().boolValue("ShowLineNumbers"));

    // Activation after the launch brings the window forward without creating another.
    MemoryAuditRunner::pump(0.1);
    EXPECT_EQ(delegate.windowControllers().size(), 1);
}

TEST_F(AppDelegateLaunchTest, ClosingAWindowForgetsAndReleasesIt)
{
    AppDelegate& delegate = launchedDelegate();
    // A QPointer turns null when its object is destroyed, so it can be tested after the window is
    // gone, where a plain pointer would dangle.
    QPointer<DocumentWindow> window = delegate.windowControllers().first();
    window->close();
    // The list drops the window at once, but the object itself may be deleted by a later event,
    // hence the wait on the next line.
    EXPECT_TRUE(delegate.windowControllers().isEmpty());
    EXPECT_TRUE(MemoryAuditRunner::pumpUntil([&] { return window.isNull(); }));
}

TEST_F(AppDelegateLaunchTest, ReopenCreatesAWindowOnlyWhenNoneIsOpen)
{
    // No launch has run, so the list starts empty. The first call, with false, adds one window;
    // the second, with true, leaves the count at 1. Both report true.
    EXPECT_TRUE(m_delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(m_delegate->windowControllers().size(), 1);
    EXPECT_TRUE(m_delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(m_delegate->windowControllers().size(), 1);
}

TEST_F(AppDelegateLaunchTest, BecomingActiveWithOnlyMinimisedWindowsCreatesNothing)
{
    AppDelegate& delegate = launchedDelegate();
    // A minimised window is still in the list, so activation must not take it for a missing one
    // and add a second.
    delegate.windowControllers().first()->showMinimized();
    MemoryAuditRunner::pump(0.05);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(delegate.windowControllers().size(), 1);
}

// The window manager may hand the keyboard to a restored window (a pinned one
// above all) after the comparison the command line asked for came up; the
// activation that follows keeps the comparison in front. Once the comparison has
// had the keyboard, the window the user picks is the one that comes forward.
TEST_F(AppDelegateLaunchTest, BecomingActiveKeepsTheCommandLineComparisonInFrontUntilItHadTheKeyboard)
{
    AppDelegate& delegate = launchedDelegate();
    DocumentWindow* document = delegate.windowControllers().first();
    document->setPinned(true);
    // Activation arrives through events, so the active window is polled; the result is false if
    // the wait runs out.
    const auto activeIs = [](const QWidget* window) {
        return MemoryAuditRunner::pumpUntil([window] { return QApplication::activeWindow() == window; });
    };
    // Tried once before the real steps, so that a platform that cannot activate windows skips the
    // test instead of failing it.
    document->activateWindow();
    if (!activeIs(document))
        GTEST_SKIP() << "this platform does not make windows active";
    QList<QUrl> files;
    // Each file holds its own name, which gives the two sides different text. The QFile closes at
    // the end of each turn, so the content is written out before the comparison opens it.
    for (const char* name : {"left.txt", "right.txt"}) {
        QFile file(m_folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
        files.append(QUrl::fromLocalFile(file.fileName()));
    }

    // As the launch's "--compare" leaves it, before its comparison comes up.
    delegate.setCommandLineCompareKeepsFrontForTesting(true);
    delegate.openCompare(files[0], files[1]);
    ASSERT_TRUE(delegate.compareWindowController() && delegate.compareWindowController()->isOpen());
    QWidget* compare = delegate.compareWindowController()->window();
    // The document asks for the keyboard, as a restored window might, and the activation callback
    // follows directly, with no wait in between. The comparison must still end up active.
    document->activateWindow();
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(activeIs(compare)) << "the restored window was brought over the comparison";

    // The comparison has now been active once, so the same two steps must give the opposite result
    // and leave the document in front.
    document->activateWindow();
    ASSERT_TRUE(activeIs(document));
    delegate.applicationDidBecomeActive();
    // Gives a wrongly queued raise of the comparison time to take effect before the check.
    MemoryAuditRunner::pump(0.05);
    EXPECT_EQ(QApplication::activeWindow(), document);
}

TEST_F(AppDelegateLaunchTest, ForwardedFilesAndLinksReachTheOpenPath)
{
    AppDelegate& delegate = launchedDelegate();
    // The first entry is the program's path and is not opened, and the unknown option is dropped,
    // which leaves two requests from four arguments.
    delegate.handleForwardedArguments({"/usr/bin/korvex", "/home/u/notes.txt", "--bogus",
                                       "korvex://open?path=/home/u/a.c&line=4"});
    // A link is handled after the current event.
    const QList<QUrl> expected = {QUrl::fromLocalFile("/home/u/notes.txt"),
                                  QUrl("korvex://open?path=/home/u/a.c&line=4")};
    // Waits for at least the expected number; the comparison of whole lists then catches extra
    // entries and a wrong order.
    MemoryAuditRunner::pumpUntil([&] { return delegate.openRequestsForTesting().size() >= expected.size(); });
    EXPECT_EQ(delegate.openRequestsForTesting(), expected);
    EXPECT_TRUE(delegate.externalOpenReceived());
    EXPECT_GE(delegate.windowControllers().size(), 1);
}

// Whatever another local process sends, only the files and links it names reach
// the open path; nothing else happens and nothing breaks.
TEST_F(AppDelegateLaunchTest, OddForwardedListsOpenOnlyWhatTheyName)
{
    // Paths that follow "--compare" or the audit options are not opened. A plain path is cleaned,
    // so "/a/../b.txt" is requested as "/b.txt", while links and file URLs are passed on as given,
    // even a bare "korvex:".
    const struct {
        QStringList arguments;
        QList<QUrl> opened;
    } cases[] = {
        {{}, {}},
        {{"", "", ""}, {}},
        {{"/usr/bin/korvex", "--compare"}, {}},
        {{"/usr/bin/korvex", "--compare", "/a.c", "/b.c"}, {}},
        {{"/usr/bin/korvex", "--self-test", "--memory-audit", "--ui-audit", "/out"}, {}},
        {{"/usr/bin/korvex", "-", "--", "---"}, {}},
        {{"/usr/bin/korvex", "korvex:"}, {QUrl("korvex:")}},
        {{"/usr/bin/korvex", "/a/../b.txt", "file:///etc/hosts"},
         {QUrl::fromLocalFile("/b.txt"), QUrl("file:///etc/hosts")}},
    };
    for (const auto& c : cases) {
        // A new delegate for each case keeps the requests of one from counting in the next.
        AppDelegate delegate;
        delegate.handleForwardedArguments(c.arguments);
        // Where nothing should open, this is true at once (0 >= 0), so the pump after it is what
        // gives an unwanted request the time to show up.
        MemoryAuditRunner::pumpUntil([&] { return delegate.openRequestsForTesting().size() >= c.opened.size(); });
        // and nothing more follows.
        MemoryAuditRunner::pump(0.02);
        EXPECT_EQ(delegate.openRequestsForTesting(), c.opened) << qPrintable(c.arguments.join(' '));
        EXPECT_GE(delegate.windowControllers().size(), 1) << "a forwarded launch always shows a window";
    }
}

TEST_F(AppDelegateLaunchTest, BareForwardedLaunchCountsAsReopen)
{
    // With no file or link named, the first call opens a window because there is none. The second
    // finds it open and adds nothing, and the unknown option does not count as an external open.
    m_delegate->handleForwardedArguments({"/usr/bin/korvex"});
    EXPECT_EQ(m_delegate->windowControllers().size(), 1);
    m_delegate->handleForwardedArguments({"/usr/bin/korvex", "--unknown"});
    EXPECT_EQ(m_delegate->windowControllers().size(), 1);
    EXPECT_TRUE(m_delegate->openRequestsForTesting().isEmpty());
    EXPECT_FALSE(m_delegate->externalOpenReceived());
}

} // namespace
