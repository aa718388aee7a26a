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

namespace {

// What each switch turns to: the opposite of what the window shows or of the
// stored setting, as its check mark reads it.
using NewState = bool (*)(EditorViewController&);
using Setter = void (*)(EditorViewController&, bool);

struct Switch {
    const char* selector;
    NewState newState;
    Setter set;
};

const Switch switches[] = {
    {"menuToggleLineNumbers:", [](EditorViewController& editor) {
         const EditorTextView* view = editor.editorTextView();
         return !(view && view->showsLineNumbers);
     }, &ViewSwitches::setLineNumbers},
    {"menuToggleInvisibles:", [](EditorViewController&) { return !EditorSettings::plainBool(QStringLiteral("ShowInvisibles")); },
     &ViewSwitches::setInvisibles},
    {"menuToggleMinimap:", [](EditorViewController& editor) { return !editor.isMinimapVisible(); }, &ViewSwitches::setMinimap},
    {"menuToggleStatusBar:", [](EditorViewController& editor) { return !editor.isStatusBarVisible(); },
     &ViewSwitches::setStatusBar},
    // A stored value that is no bool turns these off.
    {"menuToggleHighlighting:", [](EditorViewController&) { return !EditorSettings::storedBool(QStringLiteral("HighlightingEnabled"), true); },
     &ViewSwitches::setHighlighting},
    {"menuToggleWordWrap:", [](EditorViewController& editor) { return !editor.isWordWrapEnabled(); }, &ViewSwitches::setWordWrap},
    {"menuToggleAutoIndent:", [](EditorViewController&) { return !EditorSettings::storedBool(QStringLiteral("AutoIndent"), true); },
     &ViewSwitches::setAutoIndent},
    {"menuToggleSoftTabs:", [](EditorViewController&) { return !EditorSettings::storedBool(QStringLiteral("SoftTabs"), true); },
     &ViewSwitches::setSoftTabs},
};

} // namespace

void ViewCommands::registerCommands(CommandRegistry& registry)
{
    const CommandValidation checkMark = &EditorMenuValidation::switchState;
    for (const Switch& entry : switches) {
        registry.add(QString::fromLatin1(entry.selector), CommandReceiver::editor,
                     [entry](const CommandContext& context) { entry.set(*context.editor, entry.newState(*context.editor)); },
                     checkMark);
    }
    registry.add(QStringLiteral("zoomResetAction:"), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->updateFontSize(13); });
    registry.add(QStringLiteral("menuToggleTheme:"), CommandReceiver::editor, [](const CommandContext&) {
        ThemeManager& themes = ThemeManager::shared();
        themes.setEditorTheme(themes.resolvedUITheme().isDark ? EditorTheme::defaultLight() : EditorTheme::defaultDark());
    });
}
