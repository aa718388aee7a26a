#include "ToolbarMoreMenu.h"

#include "ToolbarCommandHost.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Commands/StandardCommandIds.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Find/FindCommandIds.h>
#include <Korvex/Sidebar/SidebarCommandIds.h>
#include "ToolbarCommandIds.h"

#include <QMenu>
#include <QPointer>

namespace {

struct Item {
    const char* title = nullptr;  // none: a separator
    const char* selector = nullptr;
};

QAction* addCommand(QMenu* menu, EditorViewController& editor, ToolbarCommandHost& host, const QString& title,
                    const QString& selector, const QVariant& represented = {})
{
    QAction* action = menu->addAction(title);
    action->setProperty(EditorCommands::selectorProperty, selector);
    action->setProperty(ToolbarMoreMenu::targetProperty, QVariant::fromValue(QPointer<QObject>(&editor)));
    action->setData(represented);
    const QPointer<EditorViewController> target(&editor);
    QObject::connect(action, &QAction::triggered, action, [target, &host, selector, action] {
        if (target)
            host.send(selector, action, *target);
    });
    return action;
}

void addItems(QMenu* menu, EditorViewController& editor, ToolbarCommandHost& host, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        if (!item.title)
            menu->addSeparator();
        else
            addCommand(menu, editor, host, Localization::string(QString::fromUtf8(item.title)), QString::fromLatin1(item.selector));
    }
}

// Enables and checks the menu's items as the router says, each time it opens.
void validateOnShow(QMenu* menu, EditorViewController& editor, ToolbarCommandHost& host)
{
    const QPointer<EditorViewController> target(&editor);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target, &host] {
        if (!target)
            return;
        for (QAction* action : menu->actions()) {
            const QString selector = action->property(EditorCommands::selectorProperty).toString();
            if (selector.isEmpty())
                continue;
            const CommandState state = host.state(selector, *target);
            action->setEnabled(state.enabled);
            action->setCheckable(state.checked.has_value());
            if (state.checked)
                action->setChecked(*state.checked);
        }
    });
}

QMenu* addSubmenu(QMenu* menu, EditorViewController& editor, ToolbarCommandHost& host, const char* title)
{
    QMenu* submenu = menu->addMenu(Localization::string(QString::fromUtf8(title)));
    validateOnShow(submenu, editor, host);
    return submenu;
}

} // namespace

QMenu* ToolbarMoreMenu::make(EditorViewController& editor, ToolbarCommandHost& host, QWidget* parent)
{
    auto* menu = new QMenu(Localization::string(QStringLiteral("更多")), parent);
    validateOnShow(menu, editor, host);
    addItems(menu, editor, host,
             {{"新增分頁", EditorCommandIds::newTabAction},
              {"另存新檔…", EditorCommandIds::saveDocumentAs},
              {"全部儲存", DelegateCommandIds::saveAllDocuments},
              {"重新載入", EditorCommandIds::reloadDocument},
              {"列印…", EditorCommandIds::printDocument},
              {},
              {"復原", StandardCommandIds::undo},
              {"重做", StandardCommandIds::redo},
              {"剪下", StandardCommandIds::cut},
              {"複製", StandardCommandIds::copy},
              {"貼上", StandardCommandIds::paste},
              {},
              {"尋找…", FindCommandIds::showFind},
              {"取代…", FindCommandIds::showReplace},
              {"在檔案中尋找", DelegateCommandIds::findInFiles},
              {"前往行…", EditorCommandIds::goToLine},
              {}});

    addItems(addSubmenu(menu, editor, host, "排序"), editor, host,
             {{"遞增排序", EditorCommandIds::sortLinesAscending},
              {"遞減排序", EditorCommandIds::sortLinesDescending},
              {"反轉行序", EditorCommandIds::reverseLines},
              {},
              {"移除重複行", EditorCommandIds::uniqueLines},
              {"合併行", EditorCommandIds::joinLines},
              {"複製目前行", EditorCommandIds::duplicateLine},
              {"刪除目前行", EditorCommandIds::deleteLine},
              {},
              {"增加縮排", EditorCommandIds::indentLines},
              {"減少縮排", EditorCommandIds::outdentLines}});
    addItems(addSubmenu(menu, editor, host, "大小寫"), editor, host, {{"大寫", EditorCommandIds::uppercase}, {"小寫", EditorCommandIds::lowercase}});

    QMenu* encodings = addSubmenu(menu, editor, host, "編碼");
    const std::vector<TextEncoding>& all = TextEncoding::all();
    for (std::size_t index = 0; index < all.size(); ++index)
        addCommand(encodings, editor, host, Localization::string(all[index].menuTitle()), QString::fromLatin1(EditorCommandIds::setEncoding),
                   int(index));
    QMenu* lineEndings = addSubmenu(menu, editor, host, "行尾字元");
    for (const auto& [title, raw] : {std::pair{"LF", "lf"}, std::pair{"CRLF", "crlf"}, std::pair{"CR", "cr"}})
        addCommand(lineEndings, editor, host, Localization::string(QString::fromLatin1(title)),
                   QString::fromLatin1(EditorCommandIds::setLineEnding), QString::fromLatin1(raw));

    addItems(addSubmenu(menu, editor, host, "CSV / TSV"), editor, host,
             {{"對齊欄位", EditorCommandIds::alignDelimitedColumns},
              {"排序欄位", EditorCommandIds::sortDelimitedColumn},
              {"篩選", EditorCommandIds::filterDelimited}});
    addItems(addSubmenu(menu, editor, host, "書籤"), editor, host,
             {{"切換書籤", EditorCommandIds::toggleBookmark},
              {"下一個書籤", EditorCommandIds::nextBookmark},
              {"上一個書籤", EditorCommandIds::previousBookmark}});
    menu->addSeparator();
    addItems(addSubmenu(menu, editor, host, "顯示"), editor, host,
             {{"顯示側邊欄", SidebarCommandIds::toggleSidebarAction},
              {"自動換行", EditorCommandIds::toggleWordWrap},
              {"顯示行號", EditorCommandIds::toggleLineNumbers},
              {"顯示 Minimap", EditorCommandIds::toggleMinimap},
              {"顯示空白與 Tab 字元", EditorCommandIds::toggleInvisibles},
              {"顯示狀態列", EditorCommandIds::toggleStatusBar},
              {"顯示分頁列", EditorCommandIds::toggleTabBar},
              {"分割編輯器", EditorCommandIds::toggleSplitEditor},
              {"全螢幕", EditorCommandIds::toggleFullScreen},
              {"切換主題", EditorCommandIds::toggleTheme}});
    addItems(menu, editor, host,
             {{},
              {"小型工具列", ToolbarCommandIds::toggleSmallToolbar},
              {"自訂工具列…", ToolbarCommandIds::customizeToolbar},
              {"重設工具列", ToolbarCommandIds::resetToolbar}});
    return menu;
}
