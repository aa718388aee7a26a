#include "ToolbarMoreMenu.h"

#include "ToolbarCommandHost.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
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

// The commands in order, each under its own title (CommandDescription); none: a separator.
void addItems(QMenu* menu, EditorViewController& editor, ToolbarCommandHost& host, std::initializer_list<const char*> ids)
{
    for (const char* id : ids) {
        if (!id) {
            menu->addSeparator();
            continue;
        }
        const QString selector = QString::fromLatin1(id);
        addCommand(menu, editor, host, Localization::string(CommandRegistry::shared().title(selector)), selector);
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
    using namespace EditorCommandIds;
    auto* menu = new QMenu(Localization::string(QStringLiteral("更多")), parent);
    validateOnShow(menu, editor, host);
    addItems(menu, editor, host,
             {newTabAction, saveDocumentAs, DelegateCommandIds::saveAllDocuments, reloadDocument, printDocument,
              nullptr,
              StandardCommandIds::undo, StandardCommandIds::redo, StandardCommandIds::cut, StandardCommandIds::copy,
              StandardCommandIds::paste,
              nullptr,
              FindCommandIds::showFind, FindCommandIds::showReplace, DelegateCommandIds::findInFiles, goToLine,
              nullptr});

    addItems(addSubmenu(menu, editor, host, "排序"), editor, host,
             {sortLinesAscending, sortLinesDescending, reverseLines,
              nullptr,
              uniqueLines, joinLines, duplicateLine, deleteLine,
              nullptr,
              indentLines, outdentLines});
    addItems(addSubmenu(menu, editor, host, "大小寫"), editor, host, {uppercase, lowercase});

    QMenu* encodings = addSubmenu(menu, editor, host, "編碼");
    const std::vector<TextEncoding>& all = TextEncoding::all();
    for (std::size_t index = 0; index < all.size(); ++index)
        addCommand(encodings, editor, host, Localization::string(all[index].menuTitle()), QString::fromLatin1(setEncoding),
                   int(index));
    QMenu* lineEndings = addSubmenu(menu, editor, host, "行尾字元");
    for (const auto& [title, raw] : {std::pair{"LF", "lf"}, std::pair{"CRLF", "crlf"}, std::pair{"CR", "cr"}})
        addCommand(lineEndings, editor, host, Localization::string(QString::fromLatin1(title)),
                   QString::fromLatin1(setLineEnding), QString::fromLatin1(raw));

    addItems(addSubmenu(menu, editor, host, "CSV / TSV"), editor, host,
             {alignDelimitedColumns, sortDelimitedColumn, filterDelimited});
    addItems(addSubmenu(menu, editor, host, "書籤"), editor, host, {toggleBookmark, nextBookmark, previousBookmark});
    menu->addSeparator();
    addItems(addSubmenu(menu, editor, host, "顯示"), editor, host,
             {SidebarCommandIds::toggleSidebarAction, toggleWordWrap, toggleLineNumbers, toggleMinimap,
              toggleInvisibles, toggleStatusBar, toggleTabBar, toggleSplitEditor, toggleFullScreen, toggleTheme});
    addItems(menu, editor, host,
             {nullptr, ToolbarCommandIds::toggleSmallToolbar, ToolbarCommandIds::customizeToolbar,
              ToolbarCommandIds::resetToolbar});
    return menu;
}
