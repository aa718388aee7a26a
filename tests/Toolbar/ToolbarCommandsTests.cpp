#include "ToolbarTestSupport.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Toolbar/ToolbarCommands.h>

#include <Platform/Foundation/UndoManager.h>

#include <QApplication>
#include <QClipboard>

namespace {

class ToolbarCommandsTest : public ToolbarFixture {
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        ToolbarCommands::registerCommands(registry);
    }

    bool perform(const char* selector)
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = editor.get();
        return registry.perform(context);
    }

    CommandState state(const char* selector)
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = editor.get();
        return registry.state(context);
    }

    CommandRegistry registry;
};

TEST_F(ToolbarCommandsTest, ForwardedButtonsRunAndValidateAsTheirTarget)
{
    EXPECT_FALSE(state("toolbarPreferences:").enabled);
    EXPECT_FALSE(perform("toolbarPreferences:"));

    int opened = 0;
    bool enabled = true;
    registry.add(
        QStringLiteral("openPreferences:"), CommandReceiver::editor, [&](const CommandContext&) { ++opened; },
        [&](const CommandContext&) { return CommandState{.enabled = enabled, .checked = {}}; });
    EXPECT_TRUE(state("toolbarPreferences:").enabled);
    EXPECT_TRUE(perform("toolbarPreferences:"));
    EXPECT_EQ(opened, 1);
    enabled = false;
    EXPECT_FALSE(state("toolbarPreferences:").enabled);
    EXPECT_FALSE(perform("toolbarPreferences:"));
    EXPECT_EQ(opened, 1);
}

TEST_F(ToolbarCommandsTest, ClipboardAndUndoButtonsActOnTheTextView)
{
    EditorTextView* view = editor->editorTextView();
    ASSERT_TRUE(view);
    view->insertText(QStringLiteral("alpha beta"), {0, 0});
    view->setSelectedRange({0, 6});
    EXPECT_TRUE(perform("toolbarCut:"));
    EXPECT_EQ(view->string(), QStringLiteral("beta"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha "));
    EXPECT_TRUE(perform("toolbarUndo:"));
    EXPECT_EQ(view->string(), QStringLiteral("alpha beta"));
    EXPECT_TRUE(perform("toolbarRedo:"));
    EXPECT_EQ(view->string(), QStringLiteral("beta"));
    view->setSelectedRange({4, 0});
    EXPECT_TRUE(perform("toolbarPaste:"));
    EXPECT_EQ(view->string(), QStringLiteral("betaalpha "));
    EXPECT_TRUE(perform("toolbarSelectAll:"));
    EXPECT_EQ(view->selectedRange().length, 10);
}

} // namespace
