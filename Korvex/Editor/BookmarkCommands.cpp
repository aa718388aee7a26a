// Toggling, visiting and clearing the bookmarks of the shown document from the
// caret's line. The bookmarks belong to the document, so every pane showing it
// sees the same ones.
#include "EditorCommandGroups.h"

#include "EditorTextView.h"
#include "EditorViewController.h"
#include "EditorPaneTree.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>

namespace {

struct Target {
    EditorViewController* editor = nullptr;
    Document* document = nullptr;
    qint64 caretLine = 1;
};

std::optional<Target> target(const CommandContext& context)
{
    EditorViewController* editor = context.editor->panes().focusedEditor();
    EditorTextView* view = editor->editorTextView();
    if (!view || !editor->document())
        return std::nullopt;
    const qsizetype line = view->textStorage()->lineForOffset(view->selectedRange().location);
    return Target{editor, editor->document().get(), qint64(line) + 1};
}

void goTo(const Target& target, std::optional<qint64> line)
{
    const Platform::TextStorage& storage = *target.document->textStorage();
    if (line && *line <= storage.lineCount())
        target.editor->goToLine(qsizetype(*line));
}

} // namespace

void BookmarkCommands::registerCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("menuToggleBookmark:"), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context)) {
            found->document->bookmarks().toggle(found->caretLine);
            found->editor->refreshBookmarkHighlights();
        }
    });
    registry.add(QStringLiteral("menuNextBookmark:"), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context))
            goTo(*found, found->document->bookmarks().next(found->caretLine));
    });
    registry.add(QStringLiteral("menuPreviousBookmark:"), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context))
            goTo(*found, found->document->bookmarks().previous(found->caretLine));
    });
    registry.add(QStringLiteral("menuClearBookmarks:"), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context)) {
            found->document->bookmarks().clear();
            found->editor->refreshBookmarkHighlights();
        }
    });
}
