// Self-test of the main menu's key equivalents: a freshly built menu binds each
// key to the right command (Command is Ctrl here, Option Alt).
#include "SelfTestRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/MainMenu.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

void collectItems(const QList<QAction*>& items, QList<QAction*>& into)
{
    for (QAction* item : items) {
        into.append(item);
        if (QMenu* submenu = item->menu())
            collectItems(submenu->actions(), into);
    }
}

} // namespace

void SelfTestRunner::testMenuShortcutWiring()
{
    AppDelegate delegate;
    const std::unique_ptr<QMenuBar> menu = makeMainMenu(&delegate);
    MainMenu::localize(menu.get());
    QList<QAction*> items;
    collectItems(menu->actions(), items);

    // Bound, not only shown: the item itself carries the key as its shortcut,
    // with exactly these modifiers.
    const auto wired = [&items](const QString& selector, const QKeySequence& key) {
        return std::any_of(items.begin(), items.end(), [&](const QAction* item) {
            return CommandRouter::selectorOf(item) == selector && item->shortcut() == key;
        });
    };
    struct Row {
        const char* name;
        const char* selector;
        QKeyCombination key;
    };
    const Row rows[] = {
        {"New Tab is wired to ⌘T", "newTabAction:", Qt::CTRL | Qt::Key_T},
        {"Close Tab is wired to ⌘W", "closeCurrentTabAction:", Qt::CTRL | Qt::Key_W},
        {"Reopen Closed Tab is wired to ⇧⌘T", "reopenClosedTabAction:", Qt::CTRL | Qt::SHIFT | Qt::Key_T},
        {"Save is wired to ⌘S", "saveDocument:", Qt::CTRL | Qt::Key_S},
        {"Save As is wired to ⇧⌘S", "saveDocumentAs:", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"Compare Files is wired to ⌥⌘C", "openCompareFromMenu:", Qt::CTRL | Qt::ALT | Qt::Key_C},
        {"Split Editor is wired to ⌥⌘\\", "menuToggleSplitEditor:", Qt::CTRL | Qt::ALT | Qt::Key_Backslash},
        {"Markdown preview-only is wired to ⌥⇧⌘P", "menuToggleMarkdownPreviewOnly:", Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P},
        // Control combinations get keys of their own on this desktop.
        {"Next Tab is wired to ⌃Tab", "menuNextTab:", Qt::CTRL | Qt::Key_Tab},
        {"Previous Tab is wired to ⌃⇧Tab", "menuPreviousTab:", Qt::CTRL | Qt::SHIFT | Qt::Key_Tab},
        {"Show Sidebar is wired to ⌃⌘0", "toggleSidebarAction:", Qt::CTRL | Qt::ALT | Qt::Key_0},
        {"Find is wired to ⌘F", "menuShowFind:", Qt::CTRL | Qt::Key_F},
        {"Find Next is wired to ⌘G", "menuFindNext:", Qt::CTRL | Qt::Key_G},
        {"Find Previous is wired to ⇧⌘G", "menuFindPrevious:", Qt::CTRL | Qt::SHIFT | Qt::Key_G},
    };
    for (const Row& row : rows)
        check(wired(QString::fromLatin1(row.selector), QKeySequence(row.key)), QString::fromUtf8(row.name));
}
