#include "ToolbarCommands.h"

#include "FlatToolbarSetup.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorMenuValidation.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/UndoManager.h>

namespace {

CommandContext forwarded(const CommandContext& context, const QString& selector)
{
    CommandContext target = context;
    target.selector = selector;
    return target;
}

} // namespace

void ToolbarCommands::registerCommands(CommandRegistry& registry)
{
    const auto forward = [&](const char* alias, const char* selector) {
        const QString target = QString::fromLatin1(selector);
        registry.add(
            QString::fromLatin1(alias), CommandReceiver::editor,
            [&registry, target](const CommandContext& context) { registry.perform(forwarded(context, target)); },
            [&registry, target](const CommandContext& context) { return registry.state(forwarded(context, target)); });
    };
    forward("toolbarNewWindow:", "newDocument:");
    forward("toolbarOpenDocument:", "openDocumentFromMenu:");
    forward("toolbarOpenFolder:", "openFolderFromMenu:");
    forward("toolbarOpenHex:", "openHexFromMenu:");
    forward("toolbarCompare:", "openCompareFromMenu:");
    forward("toolbarCompareCurrent:", "compareWithCurrentTab:");
    forward("toolbarSaveAll:", "saveAllDocuments:");
    forward("toolbarPreferences:", "openPreferences:");
    forward("toolbarTogglePin:", "toggleWindowPin");
    forward("toolbarFindInFiles:", "findInFiles:");
    forward("toolbarFindInOpenTabs:", "findInOpenTabs:");
    forward("toolbarReplaceInFiles:", "replaceInFiles:");
    forward("toolbarUndoLastReplaceInFiles:", "undoLastReplaceInFiles:");
    forward("toolbarMacroRecord:", "toggleMacroRecording:");
    forward("toolbarMacroPlay:", "playMacro:");
    forward("toolbarMacroSave:", "saveMacro:");

    // The preview beside the editor, also from preview-only mode; a beep for other documents.
    registry.add(QStringLiteral("toolbarMarkdownPreview:"), CommandReceiver::editor,
                 [](const CommandContext& context) { context.editor->markdown().toolbarPreview(); });

    const auto addForTextView = [&](const char* selector, void (*action)(EditorTextView&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [action](const CommandContext& context) {
            if (EditorTextView* view = context.editor->editorTextView())
                action(*view);
        });
    };
    addForTextView("toolbarCut:", [](EditorTextView& view) { view.cut(); });
    addForTextView("toolbarCopy:", [](EditorTextView& view) { view.copy(); });
    addForTextView("toolbarPaste:", [](EditorTextView& view) { view.paste(); });
    addForTextView("toolbarSelectAll:", [](EditorTextView& view) { view.selectAll(); });
    addForTextView("toolbarUndo:", [](EditorTextView& view) { view.undo(); });
    addForTextView("toolbarRedo:", [](EditorTextView& view) { view.redo(); });

    const auto addForWindow = [&](const char* selector, void (*action)(EditorViewController&)) {
        registry.add(
            QString::fromLatin1(selector), CommandReceiver::editor,
            [action](const CommandContext& context) { action(*context.editor); },
            [](const CommandContext& context) {
                return CommandState{.enabled = true,
                                    .checked = EditorMenuValidation::checkMark(*context.editor, context.selector)};
            });
    };
    addForWindow("menuToggleSmallToolbar:", FlatToolbarSetup::toggleSmallToolbar);
    addForWindow("menuCustomizeToolbar:", FlatToolbarSetup::customizeToolbar);
    addForWindow("menuResetToolbar:", FlatToolbarSetup::resetToolbar);
}
