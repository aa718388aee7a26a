#include "SidebarFixture.h"

#include <tests/support/FakeEditorHost.h>
#include <tests/support/FakeSidebarHost.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>

#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorSidebar.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Sidebar/EditorSidebarSetup.h>
#include <Korvex/Sidebar/SidebarCommands.h>
#include <Platform/Foundation/UserDefaults.h>

TEST(SidebarWidth, StoredWidthsAreClampedAndMissingOnesGiveTheStandardWidth)
{
    const struct {
        double stored, width;
    } cases[] = {{0, 250}, {120, 180}, {900, 500}, {-5, 250}, {320, 320}};
    for (const auto& c : cases)
        EXPECT_EQ(SidebarWidthRule::initial(c.stored), c.width) << c.stored;
}

TEST(SidebarWidth, DraggingAddsToTheClampedWidthAndTheHandleFollowsTheSidebar)
{
    FakeEditorHost host;
    FakeSidebarHost sidebarHost;
    EditorViewController editor(host);
    EditorFeatureTable::install(editor);
    editor.view()->resize(1000, 700);
    SidebarViewController* sidebar = setupSidebar(editor, sidebarHost);
    ASSERT_TRUE(sidebar);
    QWidget* handle = sidebar->sidebarResizeHandle();
    EXPECT_TRUE(handle->isHidden());
    EXPECT_TRUE(sidebar->view()->isHidden());

    editor.setSidebarWidth(450);
    editor.setSidebarVisible(true);
    EXPECT_FALSE(handle->isHidden());
    EXPECT_EQ(sidebar->view()->width(), 450);
    EXPECT_EQ(handle->x(), 446);
    EXPECT_EQ(handle->width(), 8);

    editor.setSidebarWidth(editor.sidebarPreferredWidth() + 100);
    EXPECT_EQ(editor.sidebarPreferredWidth(), 500);
    editor.setSidebarWidth(editor.sidebarPreferredWidth() - 10);
    EXPECT_EQ(editor.sidebarPreferredWidth(), 490);
    EXPECT_EQ(Platform::UserDefaults::standard().doubleValue(QStringLiteral("SidebarWidth")), 490);

    editor.toggleSidebarAction();
    EXPECT_TRUE(handle->isHidden());
    EXPECT_FALSE(editor.sidebarIsVisible());
}

TEST(SidebarWidth, PaneEditorsGetNoSidebar)
{
    FakeEditorHost host;
    FakeSidebarHost sidebarHost;
    const std::unique_ptr<EditorViewController> editor = EditorFeatureTable::makeEditor(host);
    editor->view()->resize(1000, 700);
    ASSERT_TRUE(setupSidebar(*editor, sidebarHost));
    editor->setSidebarVisible(true);
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(editor->panes().hosts().size(), 1);
    const EditorViewController& pane = *editor->panes().hosts().first()->editor();
    EXPECT_EQ(pane.sidebarController(), nullptr);
    EXPECT_FALSE(pane.sidebarIsVisible());
    EXPECT_TRUE(editor->sidebarIsVisible()) << "the window keeps its sidebar beside the panes";
    editor->panes().setLayout(EditorPaneLayout::single);
}

TEST(SidebarCommands, ShowTheSidebarAndActOnItsFilterAndModes)
{
    CommandRegistry registry;
    SidebarCommands::registerCommands(registry);
    FakeEditorHost host;
    FakeSidebarHost sidebarHost;
    EditorViewController editor(host);
    EditorFeatureTable::install(editor);
    editor.view()->resize(1000, 700);
    SidebarViewController* sidebar = setupSidebar(editor, sidebarHost);
    ScratchTree tree;
    tree.file(QStringLiteral("src/main.cpp"));
    sidebar->setRoot(tree.url(), true);
    const auto perform = [&](const char* selector) {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = &editor;
        return registry.perform(context);
    };
    AlertAnswers alerts;
    alerts.typed = QStringLiteral("  main ");
    ASSERT_TRUE(perform("menuFilterSidebar:"));
    EXPECT_TRUE(editor.sidebarIsVisible());
    EXPECT_EQ(sidebar->filterText, "main");
    EXPECT_NE(rowIndex(*sidebar, "main.cpp"), -1);
    alerts.button = 1;  // cancel leaves the filter
    perform("menuFilterSidebar:");
    EXPECT_EQ(sidebar->filterText, "main");
    perform("menuClearSidebarFilter:");
    EXPECT_TRUE(sidebar->filterText.isEmpty());
    perform("menuShowDiagnostics:");
    EXPECT_EQ(sidebar->contentMode, SidebarViewController::ContentMode::diagnostics);
    perform("menuShowDocumentOutline:");
    EXPECT_EQ(sidebar->contentMode, SidebarViewController::ContentMode::outline);
    perform("toggleSidebarAction:");
    EXPECT_FALSE(editor.sidebarIsVisible());
}
