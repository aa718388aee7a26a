// Tab cycling and moving, the tab strip and full-screen switches and the
// window pin. The router hands these to the window's top-level editor even
// from an extra pane (EditorCommands::actsOnWindow), which owns the strip.
#include "EditorCommandGroups.h"

#include "EditorRootView.h"
#include "EditorMenuValidation.h"
#include "EditorTabStrip.h"
#include "EditorViewController.h"
#include "WindowPin.h"

#include <Korvex/Commands/CommandRegistry.h>

void TabWindowCommands::registerCommands(CommandRegistry& registry)
{
    const auto addForStrip = [&](const char* selector, void (EditorTabStrip::*operation)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [operation](const CommandContext& context) {
            if (EditorTabStrip* strip = context.editor->tabBarController())
                (strip->*operation)();
        });
    };
    addForStrip("menuNextTab:", &EditorTabStrip::selectNextTab);
    addForStrip("menuPreviousTab:", &EditorTabStrip::selectPreviousTab);
    addForStrip("menuMoveTabLeft:", &EditorTabStrip::moveSelectedTabLeft);
    addForStrip("menuMoveTabRight:", &EditorTabStrip::moveSelectedTabRight);

    registry.add(QStringLiteral("menuToggleTabBar:"), CommandReceiver::editor, [](const CommandContext& context) {
        EditorViewController& editor = *context.editor;
        QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
        if (!strip)
            return;
        strip->setHidden(!strip->isHidden());
        editor.layoutBareEditor(false);
    }, &EditorMenuValidation::switchState);
    registry.add(QStringLiteral("menuToggleFullScreen:"), CommandReceiver::editor, [](const CommandContext& context) {
        QWidget* window = context.editor->view()->window();
        if (window == context.editor->view())
            return;
        if (window->isFullScreen())
            window->showNormal();
        else
            window->showFullScreen();
    });
    registry.add(QStringLiteral("toggleWindowPin"), CommandReceiver::editor,
                 [](const CommandContext& context) { WindowPin::toggle(*context.editor->view()); });
}
