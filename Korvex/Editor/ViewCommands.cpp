// The view menu's switches, font reset and theme switch.
#include "EditorCommandGroups.h"

#include "EditorChrome.h"
#include "EditorCommandIds.h"
#include "EditorFeatures.h"
#include "EditorPaneTree.h"
#include "EditorSettings.h"
#include "EditorStatusBar.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "ViewSwitches.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Appearance/UITheme.h>
#include <Korvex/Commands/CommandRegistry.h>

namespace {

using EditorCommands::editorMark;

// The switches' marks. Line numbers, invisibles, highlighting, auto-indent and
// soft tabs follow the stored setting (a stored value that is no bool reads as the
// default), so another window switching them clears the mark here too; wrap,
// minimap and the status line follow this window.
bool storedSetting(const char* key, bool fallback)
{
    return EditorSettings::storedBool(QString::fromLatin1(key), fallback);
}
constexpr CommandCheckMark lineNumbersMark = &editorMark<[](const EditorViewController&) { return storedSetting("ShowLineNumbers", true); }>;
constexpr CommandCheckMark invisiblesMark = &editorMark<[](const EditorViewController&) { return storedSetting("ShowInvisibles", false); }>;
// The minimap stands beside the window's one text: a grid of panes shows none,
// and then its item is unchecked and greyed rather than showing the stored wish.
bool minimapCanShow(const EditorViewController& editor)
{
    return !editor.panes().gridFrames();
}
constexpr CommandCheckMark minimapMark = &editorMark<[](const EditorViewController& editor) {
    return editor.chrome().isSideColumnSwitchedOn() && minimapCanShow(editor);
}>;
constexpr CommandCheckMark statusBarMark = &editorMark<[](const EditorViewController& editor) {
    const EditorStatusBar* bar = EditorFeatures::find<EditorStatusBar>(editor);
    return bar && bar->isShown();
}>;
constexpr CommandCheckMark highlightingMark = &editorMark<[](const EditorViewController&) { return storedSetting("HighlightingEnabled", true); }>;
constexpr CommandCheckMark wordWrapMark = &editorMark<[](const EditorViewController& editor) { return editor.isWordWrapEnabled(); }>;
constexpr CommandCheckMark autoIndentMark = &editorMark<[](const EditorViewController&) { return storedSetting("AutoIndent", true); }>;
constexpr CommandCheckMark softTabsMark = &editorMark<[](const EditorViewController&) { return storedSetting("SoftTabs", true); }>;

using Setter = void (*)(EditorViewController&, bool);

struct Switch {
    const char* selector;
    CommandCheckMark mark;
    Setter set;
    // None: always enabled.
    bool (*enabled)(const EditorViewController&) = nullptr;
};

// Each switch turns to the opposite of its check mark, so what the item shows is
// what it toggles.
const Switch switches[] = {
    {EditorCommandIds::toggleLineNumbers, lineNumbersMark, &ViewSwitches::setLineNumbers},
    {EditorCommandIds::toggleInvisibles, invisiblesMark, &ViewSwitches::setInvisibles},
    {EditorCommandIds::toggleMinimap, minimapMark, &ViewSwitches::setMinimap, &minimapCanShow},
    {EditorCommandIds::toggleStatusBar, statusBarMark, &ViewSwitches::setStatusBar},
    {EditorCommandIds::toggleHighlighting, highlightingMark, &ViewSwitches::setHighlighting},
    {EditorCommandIds::toggleWordWrap, wordWrapMark, &ViewSwitches::setWordWrap},
    {EditorCommandIds::toggleAutoIndent, autoIndentMark, &ViewSwitches::setAutoIndent},
    {EditorCommandIds::toggleSoftTabs, softTabsMark, &ViewSwitches::setSoftTabs},
};

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::toggleLineNumbers, .title = "顯示行號", .paletteTitle = "切換行號", .toolbar = {.icon = "list-numbers"}, .checked = lineNumbersMark},
    {.id = EditorCommandIds::toggleInvisibles, .title = "顯示空白字元", .image = "paragraphsign", .paletteTitle = "切換空白字元", .toolbar = {.icon = "eye"}, .checked = invisiblesMark},
    {.id = EditorCommandIds::toggleMinimap, .title = "顯示 Minimap", .image = "rectangle.split.3x1", .paletteTitle = "切換 Minimap", .toolbar = {.icon = "map"}, .checked = minimapMark, .actsOnWindow = true},
    {.id = EditorCommandIds::toggleStatusBar, .title = "顯示狀態列", .image = "rectangle.bottomthird.inset.filled", .paletteTitle = "切換狀態列", .toolbar = {.symbol = "rectangle.bottomthird.inset.filled"}, .checked = statusBarMark, .actsOnWindow = true},
    {.id = EditorCommandIds::toggleHighlighting, .title = "語法高亮", .image = "textformat.abc", .paletteTitle = "切換語法高亮", .toolbar = {.symbol = "highlighter"}, .checked = highlightingMark},
    {.id = EditorCommandIds::toggleWordWrap, .title = "自動換行", .paletteTitle = "切換自動換行", .toolbar = {.icon = "text-wrap"}, .checked = wordWrapMark},
    {.id = EditorCommandIds::toggleAutoIndent, .title = "自動縮排", .image = "increase.indent", .toolbar = {.symbol = "text.alignleft"}, .checked = autoIndentMark},
    {.id = EditorCommandIds::toggleSoftTabs, .title = "使用空白縮排", .image = "space", .toolbar = {.symbol = "arrow.right.to.line"}, .checked = softTabsMark},
    {.id = EditorCommandIds::zoomResetAction, .title = "重設縮放", .key = key(cmd, "0"), .image = "arrow.counterclockwise", .toolbar = {.symbol = "1.magnifyingglass"}},
    {.id = EditorCommandIds::toggleTheme, .title = "切換主題", .image = "circle.lefthalf.filled", .toolbar = {.icon = "sun"}},
};

} // namespace

void ViewCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    for (const Switch& entry : switches) {
        CommandValidation validate;
        if (entry.enabled) {
            validate = [entry](const CommandContext& context) {
                return CommandState{.enabled = context.editor && entry.enabled(*context.editor), .checked = std::nullopt};
            };
        }
        registry.add(
            QString::fromLatin1(entry.selector), CommandReceiver::editor,
            [entry](const CommandContext& context) {
                if (!entry.enabled || entry.enabled(*context.editor))
                    entry.set(*context.editor, !entry.mark(context).value_or(false));
            },
            std::move(validate));
    }
    registry.add(QString::fromLatin1(EditorCommandIds::zoomResetAction), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->updateFontSize(13); });
    registry.add(QString::fromLatin1(EditorCommandIds::toggleTheme), CommandReceiver::editor, [](const CommandContext&) {
        ThemeManager& themes = ThemeManager::shared();
        themes.setEditorTheme(themes.resolvedUITheme().isDark ? EditorTheme::defaultLight() : EditorTheme::defaultDark());
    });
}
