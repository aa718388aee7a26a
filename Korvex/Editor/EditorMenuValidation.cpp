#include "EditorMenuValidation.h"

#include "EditorSettings.h"
#include "EditorTabStrip.h"
#include "EditorViewController.h"

#include "EditorCommandIds.h"

#include <functional>
#include <utility>

namespace {

using CheckSource = std::function<bool(const EditorViewController&)>;

// The check mark of each switch item. Line numbers, highlighting, auto-indent and
// soft tabs follow the stored setting (true unless it holds false), so another
// window switching them off clears the mark here too; wrap, minimap, status line
// split and the tab strip follow this window. Each switch turns to the opposite
// of its mark, so the mark always shows what the switch toggles.
const std::pair<const char*, CheckSource> checkSources[] = {
    {EditorCommandIds::toggleLineNumbers, [](const auto&) { return EditorSettings::storedBool(QStringLiteral("ShowLineNumbers"), true); }},
    {EditorCommandIds::toggleWordWrap, [](const EditorViewController& editor) { return editor.isWordWrapEnabled; }},
    {EditorCommandIds::toggleInvisibles, [](const auto&) { return EditorSettings::storedBool(QStringLiteral("ShowInvisibles"), false); }},
    {EditorCommandIds::toggleMinimap, [](const EditorViewController& editor) { return editor.isMinimapVisible; }},
    {EditorCommandIds::toggleStatusBar, [](const EditorViewController& editor) { return editor.isStatusBarVisible; }},
    {EditorCommandIds::toggleHighlighting, [](const auto&) { return EditorSettings::storedBool(QStringLiteral("HighlightingEnabled"), true); }},
    {EditorCommandIds::toggleAutoIndent, [](const auto&) { return EditorSettings::storedBool(QStringLiteral("AutoIndent"), true); }},
    {EditorCommandIds::toggleSoftTabs, [](const auto&) { return EditorSettings::storedBool(QStringLiteral("SoftTabs"), true); }},
    {EditorCommandIds::toggleSplitEditor, [](const EditorViewController& editor) { return editor.isSplitVisible; }},
    {EditorCommandIds::toggleTabBar, [](const EditorViewController& editor) {
         QWidget* strip = editor.tabBarController ? editor.tabBarController->view() : nullptr;
         return strip && !strip->isHidden();
     }},
};

} // namespace

CommandState EditorMenuValidation::switchState(const CommandContext& context)
{
    return CommandState{.enabled = true, .checked = checkMark(*context.editor, context.selector)};
}

std::optional<bool> EditorMenuValidation::checkMark(const EditorViewController& editor, const QString& selector)
{
    for (const auto& [action, isOn] : checkSources) {
        if (selector == QLatin1String(action))
            return isOn(editor);
    }
    return std::nullopt;
}
