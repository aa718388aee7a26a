#include "SidebarCommands.h"

#include "SidebarTextPrompt.h"
#include "SidebarViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorCommandGroups.h>
#include <Korvex/Editor/EditorViewController.h>
#include "SidebarCommandIds.h"

namespace {

using Mode = SidebarViewController::ContentMode;

// Shows the window's sidebar; none when the window has none.
SidebarViewController* shownSidebar(EditorViewController& editor)
{
    SidebarViewController* sidebar = SidebarViewController::of(editor);
    if (sidebar)
        editor.setSidebarVisible(true);
    return sidebar;
}

void revealCurrentFile(EditorViewController& editor)
{
    const std::shared_ptr<Document>& document = editor.document();
    if (!document || !document->fileURL)
        return;
    if (SidebarViewController* sidebar = shownSidebar(editor)) {
        sidebar->revealFile(*document->fileURL);
        editor.bringChromeToFront();
    }
}

void filterSidebar(EditorViewController& editor)
{
    SidebarViewController* sidebar = shownSidebar(editor);
    if (!sidebar)
        return;
    const std::optional<QString> filter = SidebarTextPrompt{
        Localization::string(QStringLiteral("搜尋側邊欄")),
        Localization::string(QStringLiteral("輸入檔名或資料夾名稱（留空可清除篩選）")),
        Localization::string(QStringLiteral("例如：Sources")), QString(), Localization::string(QStringLiteral("套用")), 280}
                                              .run();
    if (!filter)
        return;
    sidebar->setFilter(*filter);
    editor.bringChromeToFront();
}

void showMode(EditorViewController& editor, Mode mode)
{
    if (SidebarViewController* sidebar = shownSidebar(editor))
        sidebar->showMode(mode);
}

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = SidebarCommandIds::toggleSidebarAction, .title = "顯示側邊欄", .key = key(ctrl | cmd, "0").onLinux(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0)), .paletteTitle = "切換側邊欄", .toolbar = {.icon = "layout-sidebar"}, .checked = &EditorCommands::editorMark<[](const EditorViewController& editor) { return editor.sidebarIsVisible(); }>, .actsOnWindow = true},
    {.id = SidebarCommandIds::revealCurrentFile, .title = "在側邊欄顯示目前檔案", .key = key(shift | cmd, "e"), .image = "sidebar.left", .toolbar = {.symbol = "scope"}, .actsOnWindow = true},
    {.id = SidebarCommandIds::filterSidebar, .title = "搜尋側邊欄…", .key = key(ctrl | cmd, "f").onLinux(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E)), .image = "line.3.horizontal.decrease.circle", .toolbar = {.symbol = "line.3.horizontal.decrease.circle"}, .actsOnWindow = true},
    {.id = SidebarCommandIds::clearSidebarFilter, .title = "清除側邊欄篩選", .toolbar = {.symbol = "xmark.circle"}, .actsOnWindow = true},
    {.id = SidebarCommandIds::showDiagnostics, .title = "診斷…", .key = key(opt | cmd, "e"), .image = "exclamationmark.triangle", .toolbar = {.symbol = "stethoscope"}},
    {.id = SidebarCommandIds::showDocumentOutline, .title = "文件大綱…", .key = key(ctrl | cmd, "o").onLinux(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)), .image = "list.bullet.indent", .toolbar = {.icon = "list"}},
};

} // namespace

void SidebarCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto add = [&](const char* selector, void (*run)(EditorViewController&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { run(*context.editor); });
    };
    registry.add(QString::fromLatin1(SidebarCommandIds::toggleSidebarAction), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->toggleSidebarAction(); });
    add(SidebarCommandIds::revealCurrentFile, revealCurrentFile);
    add(SidebarCommandIds::filterSidebar, filterSidebar);
    add(SidebarCommandIds::clearSidebarFilter, [](EditorViewController& editor) {
        if (SidebarViewController* sidebar = SidebarViewController::of(editor))
            sidebar->setFilter(QString());
    });
    add(SidebarCommandIds::showDocumentOutline, [](EditorViewController& editor) { showMode(editor, Mode::outline); });
    add(SidebarCommandIds::showDiagnostics, [](EditorViewController& editor) { showMode(editor, Mode::diagnostics); });
}
