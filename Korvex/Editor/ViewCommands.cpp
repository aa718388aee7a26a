// The view menu's switches, font reset and theme switch. Switch items take their
// check marks from EditorMenuValidation.
#include "EditorCommandGroups.h"

#include "EditorMenuValidation.h"
#include "EditorSettings.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "ViewSwitches.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Appearance/UITheme.h>
#include <Korvex/Commands/CommandRegistry.h>
#include "EditorCommandIds.h"

namespace {

using Setter = void (*)(EditorViewController&, bool);

struct Switch {
    const char* selector;
    Setter set;
};

// Each switch turns to the opposite of its check mark (EditorMenuValidation), so
// what the item shows is what it toggles.
const Switch switches[] = {
    {EditorCommandIds::toggleLineNumbers, &ViewSwitches::setLineNumbers},
    {EditorCommandIds::toggleInvisibles, &ViewSwitches::setInvisibles},
    {EditorCommandIds::toggleMinimap, &ViewSwitches::setMinimap},
    {EditorCommandIds::toggleStatusBar, &ViewSwitches::setStatusBar},
    {EditorCommandIds::toggleHighlighting, &ViewSwitches::setHighlighting},
    {EditorCommandIds::toggleWordWrap, &ViewSwitches::setWordWrap},
    {EditorCommandIds::toggleAutoIndent, &ViewSwitches::setAutoIndent},
    {EditorCommandIds::toggleSoftTabs, &ViewSwitches::setSoftTabs},
};

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandSpec commandSpecs[] = {
    {.id = EditorCommandIds::toggleLineNumbers, .title = "顯示行號", .paletteTitle = "切換行號", .toolbar = {.icon = "list-numbers"}},
    {.id = EditorCommandIds::toggleInvisibles, .title = "顯示空白字元", .image = "paragraphsign", .paletteTitle = "切換空白字元", .toolbar = {.icon = "eye"}},
    {.id = EditorCommandIds::toggleMinimap, .title = "顯示 Minimap", .image = "rectangle.split.3x1", .paletteTitle = "切換 Minimap", .toolbar = {.icon = "map"}},
    {.id = EditorCommandIds::toggleStatusBar, .title = "顯示狀態列", .image = "rectangle.bottomthird.inset.filled", .paletteTitle = "切換狀態列", .toolbar = {.symbol = "rectangle.bottomthird.inset.filled"}},
    {.id = EditorCommandIds::toggleHighlighting, .title = "語法高亮", .image = "textformat.abc", .paletteTitle = "切換語法高亮", .toolbar = {.symbol = "highlighter"}},
    {.id = EditorCommandIds::toggleWordWrap, .title = "自動換行", .paletteTitle = "切換自動換行", .toolbar = {.icon = "text-wrap"}},
    {.id = EditorCommandIds::toggleAutoIndent, .title = "自動縮排", .image = "increase.indent", .toolbar = {.symbol = "text.alignleft"}},
    {.id = EditorCommandIds::toggleSoftTabs, .title = "使用空白縮排", .image = "space", .toolbar = {.symbol = "arrow.right.to.line"}},
    {.id = EditorCommandIds::zoomResetAction, .title = "重設縮放", .key = key(cmd, "0"), .image = "arrow.counterclockwise", .toolbar = {.symbol = "1.magnifyingglass"}},
    {.id = EditorCommandIds::toggleTheme, .title = "切換主題", .image = "circle.lefthalf.filled", .toolbar = {.icon = "sun"}},
};

} // namespace

void ViewCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandSpecs);
    const CommandValidation checkMark = &EditorMenuValidation::switchState;
    for (const Switch& entry : switches) {
        registry.add(QString::fromLatin1(entry.selector), CommandReceiver::editor,
                     [entry](const CommandContext& context) {
                         const QString selector = QString::fromLatin1(entry.selector);
                         entry.set(*context.editor, !EditorMenuValidation::checkMark(*context.editor, selector).value_or(false));
                     },
                     checkMark);
    }
    registry.add(QString::fromLatin1(EditorCommandIds::zoomResetAction), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->updateFontSize(13); });
    registry.add(QString::fromLatin1(EditorCommandIds::toggleTheme), CommandReceiver::editor, [](const CommandContext&) {
        ThemeManager& themes = ThemeManager::shared();
        themes.setEditorTheme(themes.resolvedUITheme().isDark ? EditorTheme::defaultLight() : EditorTheme::defaultDark());
    });
}
