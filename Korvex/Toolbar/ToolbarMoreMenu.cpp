#include "ToolbarMoreMenu.h"

#include "ToolbarCommandPath.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QMenu>
#include <QPointer>

namespace {

struct Item {
    const char* title = nullptr;  // none: a separator
    const char* selector = nullptr;
};

QAction* addCommand(QMenu* menu, EditorViewController& editor, const QString& title, const QString& selector,
                    const QVariant& represented = {})
{
    QAction* action = menu->addAction(title);
    action->setProperty(EditorCommands::selectorProperty, selector);
    action->setProperty(ToolbarMoreMenu::targetProperty, QVariant::fromValue(QPointer<QObject>(&editor)));
    action->setData(represented);
    const QPointer<EditorViewController> target(&editor);
    QObject::connect(action, &QAction::triggered, action, [target, selector, action] {
        if (target && ToolbarCommandPath::send)
            ToolbarCommandPath::send(selector, action, *target);
    });
    return action;
}

void addItems(QMenu* menu, EditorViewController& editor, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        if (!item.title)
            menu->addSeparator();
        else
            addCommand(menu, editor, Localization::string(QString::fromUtf8(item.title)), QString::fromLatin1(item.selector));
    }
}

// Enables and checks the menu's items as the router says, each time it opens.
void validateOnShow(QMenu* menu, EditorViewController& editor)
{
    const QPointer<EditorViewController> target(&editor);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] {
        if (!target)
            return;
        for (QAction* action : menu->actions()) {
            const QString selector = action->property(EditorCommands::selectorProperty).toString();
            if (selector.isEmpty())
                continue;
            const CommandState state = ToolbarCommandPath::state ? ToolbarCommandPath::state(selector, *target) : CommandState{.enabled = false, .checked = {}};
            action->setEnabled(state.enabled);
            action->setCheckable(state.checked.has_value());
            if (state.checked)
                action->setChecked(*state.checked);
        }
    });
}

QMenu* addSubmenu(QMenu* menu, EditorViewController& editor, const char* title)
{
    QMenu* submenu = menu->addMenu(Localization::string(QString::fromUtf8(title)));
    validateOnShow(submenu, editor);
    return submenu;
}

} // namespace

QMenu* ToolbarMoreMenu::make(EditorViewController& editor, QWidget* parent)
{
    auto* menu = new QMenu(Localization::string(QStringLiteral("更多")), parent);
    validateOnShow(menu, editor);
    addItems(menu, editor,
             {{"新增分頁", "newTabAction:"},
              {"另存新檔…", "saveDocumentAs:"},
              {"全部儲存", "toolbarSaveAll:"},
              {"重新載入", "menuReloadDocument:"},
              {"列印…", "printDocument:"},
              {},
              {"復原", "toolbarUndo:"},
              {"重做", "toolbarRedo:"},
              {"剪下", "toolbarCut:"},
              {"複製", "toolbarCopy:"},
              {"貼上", "toolbarPaste:"},
              {},
              {"尋找…", "menuShowFind:"},
              {"取代…", "menuShowReplace:"},
              {"在檔案中尋找", "toolbarFindInFiles:"},
              {"前往行…", "menuGoToLine:"},
              {}});

    addItems(addSubmenu(menu, editor, "排序"), editor,
             {{"遞增排序", "menuSortLinesAscending:"},
              {"遞減排序", "menuSortLinesDescending:"},
              {"反轉行序", "menuReverseLines:"},
              {},
              {"移除重複行", "menuUniqueLines:"},
              {"合併行", "menuJoinLines:"},
              {"複製目前行", "menuDuplicateLine:"},
              {"刪除目前行", "menuDeleteLine:"},
              {},
              {"增加縮排", "menuIndentLines:"},
              {"減少縮排", "menuOutdentLines:"}});
    addItems(addSubmenu(menu, editor, "大小寫"), editor, {{"大寫", "menuUppercase:"}, {"小寫", "menuLowercase:"}});

    QMenu* encodings = addSubmenu(menu, editor, "編碼");
    const std::vector<TextEncoding>& all = TextEncoding::all();
    for (std::size_t index = 0; index < all.size(); ++index)
        addCommand(encodings, editor, Localization::string(all[index].menuTitle()), QStringLiteral("menuSetEncoding:"),
                   int(index));
    QMenu* lineEndings = addSubmenu(menu, editor, "行尾字元");
    for (const auto& [title, raw] : {std::pair{"LF", "lf"}, std::pair{"CRLF", "crlf"}, std::pair{"CR", "cr"}})
        addCommand(lineEndings, editor, Localization::string(QString::fromLatin1(title)),
                   QStringLiteral("menuSetLineEnding:"), QString::fromLatin1(raw));

    addItems(addSubmenu(menu, editor, "CSV / TSV"), editor,
             {{"對齊欄位", "menuAlignDelimitedColumns:"},
              {"排序欄位", "menuSortDelimitedColumn:"},
              {"篩選", "menuFilterDelimited:"}});
    addItems(addSubmenu(menu, editor, "書籤"), editor,
             {{"切換書籤", "menuToggleBookmark:"},
              {"下一個書籤", "menuNextBookmark:"},
              {"上一個書籤", "menuPreviousBookmark:"}});
    menu->addSeparator();
    addItems(addSubmenu(menu, editor, "顯示"), editor,
             {{"顯示側邊欄", "toggleSidebarAction:"},
              {"自動換行", "menuToggleWordWrap:"},
              {"顯示行號", "menuToggleLineNumbers:"},
              {"顯示 Minimap", "menuToggleMinimap:"},
              {"顯示空白與 Tab 字元", "menuToggleInvisibles:"},
              {"顯示狀態列", "menuToggleStatusBar:"},
              {"顯示分頁列", "menuToggleTabBar:"},
              {"分割編輯器", "menuToggleSplitEditor:"},
              {"全螢幕", "menuToggleFullScreen:"},
              {"切換主題", "menuToggleTheme:"}});
    addItems(menu, editor,
             {{},
              {"小型工具列", "menuToggleSmallToolbar:"},
              {"自訂工具列…", "menuCustomizeToolbar:"},
              {"重設工具列", "menuResetToolbar:"}});
    return menu;
}
