// Tab cycling and moving, the tab strip and full-screen switches and the
// window pin. The router hands these to the window's top-level editor even
// from an extra pane (CommandDescription::actsOnWindow), which owns the strip.
#include "EditorCommandGroups.h"

#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorViewController.h"
#include "WindowPin.h"

#include <Korvex/Commands/CommandRegistry.h>
#include "EditorCommandIds.h"

namespace {

using namespace KeyEquivalents;

// The tab strip's mark: shown while the window has a strip that is not hidden.
bool tabStripShown(const EditorViewController& editor)
{
    QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
    return strip && !strip->isHidden();
}

// The pin's mark: the editor's window floats above the others.
bool windowPinned(EditorViewController& editor)
{
    const QWidget* window = editor.view()->window();
    return window && window != editor.view() && WindowPin::isPinned(*window);
}

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::moveTabLeft, .title = "分頁向左移", .key = key(ctrl | shift | cmd, KeyEquivalent::leftArrow).onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp)), .toolbar = {.symbol = "arrow.left"}, .actsOnWindow = true},
    {.id = EditorCommandIds::moveTabRight, .title = "分頁向右移", .key = key(ctrl | shift | cmd, KeyEquivalent::rightArrow).onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)), .toolbar = {.symbol = "arrow.right"}, .actsOnWindow = true},
    {.id = EditorCommandIds::nextTab, .title = "下一個分頁", .key = key(ctrl, KeyEquivalent::tab).onLinux(QKeySequence(Qt::CTRL | Qt::Key_Tab)), .image = "chevron.right", .toolbar = {.symbol = "chevron.right"}, .actsOnWindow = true},
    {.id = EditorCommandIds::previousTab, .title = "上一個分頁", .key = key(ctrl | shift, KeyEquivalent::tab).onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)), .image = "chevron.left", .toolbar = {.symbol = "chevron.left"}, .actsOnWindow = true},
    {.id = EditorCommandIds::toggleTabBar, .title = "顯示分頁列", .image = "rectangle.topthird.inset.filled", .toolbar = {.symbol = "rectangle.topthird.inset.filled"}, .checked = &EditorCommands::editorMark<tabStripShown>, .actsOnWindow = true},
    {.id = EditorCommandIds::toggleFullScreen, .title = "全螢幕", .actsOnWindow = true},
    {.id = EditorCommandIds::toggleWindowPin, .title = "最上層顯示", .key = key(shift | cmd, "p").onLinux(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T)), .image = "pin", .toolbar = {.title = "釘住視窗", .icon = "pin"}, .checked = &EditorCommands::editorMark<windowPinned>, .actsOnWindow = true},
};

} // namespace

void TabWindowCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto addForStrip = [&](const char* selector, void (EditorTabStrip::*operation)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [operation](const CommandContext& context) {
            if (EditorTabStrip* strip = context.editor->tabBarController())
                (strip->*operation)();
        });
    };
    addForStrip(EditorCommandIds::nextTab, &EditorTabStrip::selectNextTab);
    addForStrip(EditorCommandIds::previousTab, &EditorTabStrip::selectPreviousTab);
    addForStrip(EditorCommandIds::moveTabLeft, &EditorTabStrip::moveSelectedTabLeft);
    addForStrip(EditorCommandIds::moveTabRight, &EditorTabStrip::moveSelectedTabRight);

    registry.add(QString::fromLatin1(EditorCommandIds::toggleTabBar), CommandReceiver::editor, [](const CommandContext& context) {
        EditorViewController& editor = *context.editor;
        QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
        if (!strip)
            return;
        strip->setHidden(!strip->isHidden());
    });
    registry.add(QString::fromLatin1(EditorCommandIds::toggleFullScreen), CommandReceiver::editor, [](const CommandContext& context) {
        QWidget* window = context.editor->view()->window();
        if (window == context.editor->view())
            return;
        if (window->isFullScreen())
            window->showNormal();
        else
            window->showFullScreen();
    });
    registry.add(QString::fromLatin1(EditorCommandIds::toggleWindowPin), CommandReceiver::editor,
                 [](const CommandContext& context) { WindowPin::toggle(*context.editor->view()); });
}
