#include "SidebarCommands.h"

#include "SidebarTextPrompt.h"
#include "SidebarViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorMenuValidation.h>
#include <Korvex/Editor/EditorViewController.h>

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

} // namespace

void SidebarCommands::registerCommands(CommandRegistry& registry)
{
    const auto add = [&](const char* selector, void (*run)(EditorViewController&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { run(*context.editor); });
    };
    registry.add(QStringLiteral("toggleSidebarAction:"), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->toggleSidebarAction(); },
                 &EditorMenuValidation::switchState);
    add("menuRevealCurrentFile:", revealCurrentFile);
    add("menuFilterSidebar:", filterSidebar);
    add("menuClearSidebarFilter:", [](EditorViewController& editor) {
        if (SidebarViewController* sidebar = SidebarViewController::of(editor))
            sidebar->setFilter(QString());
    });
    add("menuShowDocumentOutline:", [](EditorViewController& editor) { showMode(editor, Mode::outline); });
    add("menuShowDiagnostics:", [](EditorViewController& editor) { showMode(editor, Mode::diagnostics); });
}
