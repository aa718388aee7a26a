#include "EditorMenuValidation.h"

#include "EditorSettings.h"
#include "EditorTabStrip.h"
#include "EditorViewController.h"
#include "EditorPaneTree.h"

#include <QWidget>

#include <functional>
#include <utility>

namespace {

using CheckSource = std::function<bool(const EditorViewController&)>;

// The check mark of each switch item. Line numbers, highlighting, auto-indent and
// soft tabs follow the stored setting (true unless it holds false), so another
// window switching them off clears the mark here too; wrap, minimap, status line
// split, the tab strip and the sidebar follow this window.
const std::pair<const char*, CheckSource> checkSources[] = {
    {"menuToggleLineNumbers:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("ShowLineNumbers"), true); }},
    {"menuToggleWordWrap:", [](const EditorViewController& editor) { return editor.isWordWrapEnabled(); }},
    {"menuToggleInvisibles:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("ShowInvisibles"), false); }},
    {"menuToggleMinimap:", [](const EditorViewController& editor) { return editor.isMinimapVisible(); }},
    {"menuToggleStatusBar:", [](const EditorViewController& editor) { return editor.isStatusBarVisible(); }},
    {"menuToggleHighlighting:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("HighlightingEnabled"), true); }},
    {"menuToggleAutoIndent:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("AutoIndent"), true); }},
    {"menuToggleSoftTabs:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("SoftTabs"), true); }},
    {"menuToggleSplitEditor:", [](const EditorViewController& editor) { return editor.panes().isSplitVisible(); }},
    {"menuToggleSmallToolbar:", [](const auto&) { return EditorSettings::storedBool(QStringLiteral("SmallToolbar"), false); }},
    {"menuToggleTabBar:", [](const EditorViewController& editor) {
         QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
         return strip && !strip->isHidden();
     }},
    {"toggleSidebarAction:", [](const EditorViewController& editor) { return editor.sidebarIsVisible(); }},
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
