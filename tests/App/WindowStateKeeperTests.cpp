#include <Korvex/App/WindowStateKeeper.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Stands for the replacement Qt makes of a shown window's native window (e.g.
// when a child first needs it composed through OpenGL): the widget keeps its
// state, its new native window starts without one.
class ReplaceableWindow : public QWidget {
public:
    void replaceNativeWindow()
    {
        destroy();
        create();
    }
};

TEST(WindowStateKeeperTest, OnlyTheWindowManagersStatesAreRestored)
{
    const struct {
        Qt::WindowStates kept;
        Qt::WindowStates restored;
    } cases[] = {
        {Qt::WindowNoState, Qt::WindowNoState},
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowFullScreen, Qt::WindowFullScreen},
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowActive | Qt::WindowMaximized, Qt::WindowMaximized},
    };
    for (const auto& each : cases)
        EXPECT_EQ(WindowStateKeeper::statesToRestore(each.kept), each.restored) << each.kept.toInt();
}

TEST(WindowStateKeeperTest, ANewNativeWindowIsAskedForTheStateTheOldOneHad)
{
    const struct {
        const char* name;
        Qt::WindowStates shown;  // what the user left the window in before the replacement
        Qt::WindowStates expected;
    } cases[] = {
        {"maximised", Qt::WindowMaximized, Qt::WindowMaximized},
        {"full screen", Qt::WindowFullScreen, Qt::WindowFullScreen},
        {"plain", Qt::WindowNoState, Qt::WindowNoState},
    };
    for (const auto& each : cases) {
        ReplaceableWindow window;
        window.resize(400, 300);
        WindowStateKeeper::install(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << each.name;
        window.setWindowState(each.shown);
        ASSERT_EQ(window.windowHandle()->windowStates(), each.shown) << each.name;
        const WId before = window.winId();

        window.replaceNativeWindow();

        ASSERT_NE(window.winId(), before) << each.name;
        EXPECT_EQ(window.windowHandle()->windowStates(), each.expected) << each.name;
    }
}

TEST(WindowStateKeeperTest, AWindowTheUserRestoredIsNotMaximisedAgain)
{
    ReplaceableWindow window;
    window.resize(400, 300);
    WindowStateKeeper::install(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowMaximized);
    window.setWindowState(Qt::WindowNoState);

    window.replaceNativeWindow();

    EXPECT_EQ(window.windowHandle()->windowStates(), Qt::WindowNoState);
}

} // namespace
