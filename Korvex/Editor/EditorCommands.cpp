#include "EditorCommands.h"

#include "EditorCommandGroups.h"
#include "EditorClosedTabsFeature.h"
#include "EditorMenuValidation.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "EditorPaneTree.h"

#include <Korvex/Commands/CommandRegistry.h>

#include <QSet>

void EditorCommands::registerCommands(CommandRegistry& registry)
{
    // Switch items (split editor) take their check mark from the editor.
    const CommandValidation checkMark = &EditorMenuValidation::switchState;
    const auto add = [&](const char* selector, void (EditorViewController::*method)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [method](const CommandContext& context) { (context.editor->*method)(); }, checkMark);
    };
    // Folding acts on the pane whose text view has the focus.
    const auto addForPane = [&](const char* selector, void (EditorViewController::*method)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [method](const CommandContext& context) {
            (context.editor->panes().focusedEditor()->*method)();
        });
    };

    // Documents, saving and zoom.
    add("newTabAction:", &EditorViewController::newTabAction);
    add("saveDocument:", &EditorViewController::saveDocument);
    add("saveDocumentAs:", &EditorViewController::saveDocumentAs);
    add("menuReloadDocument:", &EditorViewController::menuReloadDocument);
    add("zoomInAction:", &EditorViewController::zoomInAction);
    add("zoomOutAction:", &EditorViewController::zoomOutAction);
    add("closeCurrentTabAction:", &EditorViewController::closeCurrentTabAction);
    registry.add(QStringLiteral("reopenClosedTabAction:"), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->closedTabs().reopen(); }, checkMark);
    add("menuGoToLine:", static_cast<void (EditorViewController::*)()>(&EditorViewController::goToLine));
    // Split editor and pane layouts.
    add("menuToggleSplitEditor:", &EditorViewController::menuToggleSplitEditor);
    add("menuWidenSplit:", &EditorViewController::menuWidenSplit);
    add("menuNarrowSplit:", &EditorViewController::menuNarrowSplit);
    add("menuSetPaneLayoutSingle:", &EditorViewController::menuSetPaneLayoutSingle);
    add("menuSetPaneLayoutTwo:", &EditorViewController::menuSetPaneLayoutTwo);
    add("menuSetPaneLayoutFour:", &EditorViewController::menuSetPaneLayoutFour);
    add("menuFocusNextPane:", &EditorViewController::menuFocusNextPane);
    addForPane("menuToggleFoldBlock:", &EditorViewController::menuToggleFoldBlock);
    addForPane("menuUnfoldAll:", &EditorViewController::menuUnfoldAll);
    // Extra carets belong to the text view of the focused pane.
    const auto addForTextView = [&](const char* selector, void (*action)(EditorTextView&)) {
        EditorCommands::addForTextView(registry, selector, action);
    };
    addForTextView("menuAddCursorAbove:", [](EditorTextView& view) { view.addCursor(true); });
    addForTextView("menuAddCursorBelow:", [](EditorTextView& view) { view.addCursor(false); });
    addForTextView("menuClearExtraCursors:", [](EditorTextView& view) { view.clearExtraCursors(); });

    LineBlockCommands::registerCommands(registry);
    DelimitedCommands::registerCommands(registry);
    DocumentTextCommands::registerCommands(registry);
    ViewCommands::registerCommands(registry);
    TabWindowCommands::registerCommands(registry);
    BookmarkCommands::registerCommands(registry);
    PrintCommands::registerCommands(registry);
}

bool EditorCommands::actsOnWindow(const QString& selector)
{
    static const QSet<QString> windowSelectors{
        QStringLiteral("newTabAction:"),          QStringLiteral("closeCurrentTabAction:"),
        QStringLiteral("reopenClosedTabAction:"), QStringLiteral("menuMoveTabLeft:"),
        QStringLiteral("menuMoveTabRight:"),      QStringLiteral("menuNextTab:"),
        QStringLiteral("menuPreviousTab:"),       QStringLiteral("menuToggleTabBar:"),
        QStringLiteral("toggleSidebarAction:"),   QStringLiteral("menuRevealCurrentFile:"),
        QStringLiteral("menuFilterSidebar:"),     QStringLiteral("menuClearSidebarFilter:"),
        QStringLiteral("toggleWindowPin"),        QStringLiteral("menuToggleFullScreen:"),
        QStringLiteral("toolbarTogglePin:"),      QStringLiteral("menuToggleSmallToolbar:"),
        QStringLiteral("menuCustomizeToolbar:"),  QStringLiteral("menuResetToolbar:"),
    };
    return windowSelectors.contains(selector);
}
