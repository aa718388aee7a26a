// The tab, tab strip and window pin commands as the menu sends them.

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Chrome/EditorTabBarSetup.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/WindowPin.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs commands by selector through a real registry against a real editor with three tabs, on a
// fake host. The editor and its view are owned by hand, so SetUp and TearDown must stay in step;
// the tab bar is only borrowed.
class TabWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Redirected before the editor is made, so settings that go through the standard defaults
        // stay in the temporary folder.
        Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
        EditorCommands::registerCommands(registry);
        editor = EditorFeatureTable::makeEditor(host).release();
        // The window now owns the view, while the fixture keeps the released editor.
        window.setCentralWidget(editor->view());
        bar = setupTabBar(*editor);
        for (const char* name : {"one", "two", "three"}) {
            auto document = std::make_shared<Document>();
            document->untitledName = QString::fromLatin1(name);
            // Every tab is selected and announced as it is added, so each test starts with "three"
            // selected.
            bar->addTab(document, true, true);
        }
    }

    void TearDown() override
    {
        // Taking the view out stops the window from deleting it later, when the editor is already
        // gone. GoogleTest calls TearDown even if SetUp failed; both pointers are then null, and
        // deleting null does nothing.
        delete window.takeCentralWidget();
        delete editor;
    }

    // Expects the command to be performed, which also holds for a move at the end of the row that
    // changes nothing.
    void run(const char* selector)
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = editor;
        EXPECT_TRUE(registry.perform(context)) << selector;
    }

    // Reads each untitled name without checking it, so tabs added in these tests must have one.
    QStringList names() const
    {
        QStringList names;
        for (const auto& document : bar->documents())
            names.append(*document->untitledName);
        return names;
    }
    QString selected() const { return *bar->selectedDocument()->untitledName; }

    QTemporaryDir folder;
    CommandRegistry registry;
    FakeEditorHost host;
    QMainWindow window;
    EditorViewController* editor = nullptr;
    TabBarController* bar = nullptr;
};

TEST_F(TabWindowCommandsTest, TabsCycleAndMoveWithinTheEnds)
{
    ASSERT_EQ(selected(), QStringLiteral("three"));
    run("menuMoveTabRight:"); // at the right end
    EXPECT_EQ(names(), (QStringList{"one", "two", "three"}));
    // From the last tab "next" wraps round to the first, and the editor's document must follow the
    // strip's selection.
    run("menuNextTab:");
    EXPECT_EQ(selected(), QStringLiteral("one"));
    EXPECT_EQ(editor->document()->untitledName, QStringLiteral("one"));
    run("menuMoveTabLeft:"); // at the left end
    EXPECT_EQ(names(), (QStringList{"one", "two", "three"}));
    run("menuPreviousTab:");
    EXPECT_EQ(selected(), QStringLiteral("three"));

    run("menuPreviousTab:");
    run("menuMoveTabRight:"); // the middle tab goes last and stays selected
    EXPECT_EQ(names(), (QStringList{"one", "three", "two"}));
    EXPECT_EQ(selected(), QStringLiteral("two"));
    run("menuMoveTabLeft:");
    EXPECT_EQ(names(), (QStringList{"one", "two", "three"}));
}

TEST_F(TabWindowCommandsTest, TheTabStripSwitchGivesTheTextItsHeight)
{
    window.resize(800, 600);
    window.show();
    // Laid out once at a known size, so the first inset is a real one to compare with. Hiding the
    // strip must lower it, and showing the strip must restore exactly the same value.
    editor->relayout();
    const double inset = editor->chromeTopInset();
    run("menuToggleTabBar:");
    EXPECT_FALSE(bar->isViewShown());
    EXPECT_LT(editor->chromeTopInset(), inset);
    run("menuToggleTabBar:");
    EXPECT_TRUE(bar->isViewShown());
    EXPECT_EQ(editor->chromeTopInset(), inset);
}

TEST_F(TabWindowCommandsTest, PinningFloatsTheWindowWithABadgeAndUnpinningTakesBoth)
{
    // Looked up by object name each time, because the label comes and goes with the pin and a kept
    // pointer would dangle.
    const auto badge = [&] { return window.findChild<QLabel*>(QStringLiteral("pinIndicator")); };
    // The menu item's check mark follows the window.
    const auto mark = [&] {
        CommandContext context;
        context.selector = QStringLiteral("toggleWindowPin");
        context.editor = editor;
        return registry.state(context).checked;
    };
    EXPECT_EQ(mark(), false);
    run("toggleWindowPin");
    EXPECT_EQ(mark(), true);
    EXPECT_TRUE(WindowPin::isPinned(window));
    ASSERT_TRUE(badge());
    // Words only: the pin is drawn, since plain desktop fonts have no glyph for
    // the pin character and showed a missing-glyph box.
    EXPECT_FALSE(badge()->text().isEmpty());
    EXPECT_FALSE(badge()->text().contains(QStringLiteral("\U0001F4CC")));
    // The left margin keeps room for the drawn pin beside the words.
    EXPECT_GT(badge()->contentsMargins().left(), 0);
    run("toggleWindowPin");
    EXPECT_EQ(mark(), false);
    EXPECT_FALSE(WindowPin::isPinned(window));
    // No events are processed after the command, so a badge merely queued with deleteLater() would
    // still be found here.
    EXPECT_FALSE(badge());
}

} // namespace
