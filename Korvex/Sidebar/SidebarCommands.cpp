#include "SidebarCommands.h"

#include "SidebarViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/UI/Alert.h>

#include <QLineEdit>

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
    QLineEdit field;
    field.setFixedSize(280, 24);
    field.setPlaceholderText(Localization::string(QStringLiteral("例如：Sources")));
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.messageText = Localization::string(QStringLiteral("搜尋側邊欄"));
    alert.informativeText = Localization::string(QStringLiteral("輸入檔名或資料夾名稱（留空可清除篩選）"));
    alert.accessoryView = &field;
    alert.initialFirstResponder = &field;
    alert.addButton(Localization::string(QStringLiteral("套用")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return;
    sidebar->setFilter(field.text());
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
    add("toggleSidebarAction:", [](EditorViewController& editor) { editor.toggleSidebarAction(); });
    add("menuRevealCurrentFile:", revealCurrentFile);
    add("menuFilterSidebar:", filterSidebar);
    add("menuClearSidebarFilter:", [](EditorViewController& editor) {
        if (SidebarViewController* sidebar = SidebarViewController::of(editor))
            sidebar->setFilter(QString());
    });
    add("menuShowDocumentOutline:", [](EditorViewController& editor) { showMode(editor, Mode::outline); });
    add("menuShowDiagnostics:", [](EditorViewController& editor) { showMode(editor, Mode::diagnostics); });
}
