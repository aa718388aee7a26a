// Toggling, visiting and clearing the bookmarks of the shown document from the
// caret's line. The bookmarks belong to the document, so every pane showing it
// sees the same ones.
#include "EditorCommandGroups.h"

#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include "EditorCommandIds.h"

namespace {

// What a bookmark command acts on. Both pointers are borrowed and meant for the length of one
// command; caretLine counts from 1, as the bookmarks do.
struct Target {
    EditorViewController* editor = nullptr;
    Document* document = nullptr;
    qint64 caretLine = 1;
};

// Finds the editor's document and the caret's line, or none when there is no text view or
// document, in which case the commands do nothing. The context's editor must be set, since it is
// used at once.
std::optional<Target> target(const CommandContext& context)
{
    EditorViewController* editor = context.editor;
    EditorTextView* view = editor->editorTextView();
    if (!view || !editor->document())
        return std::nullopt;
    // The storage counts lines from 0, hence the 1 added below: a caret in the first line gives 0
    // here and caretLine 1. With a selection, its start decides the line.
    const qsizetype line = view->textStorage()->lineForOffset(view->selectedRange().location);
    return Target{editor, editor->document().get(), qint64(line) + 1};
}

void goTo(const Target& target, std::optional<qint64> line)
{
    const Platform::TextStorage& storage = *target.document->textStorage();
    if (line && *line <= storage.lineCount())
        target.editor->goToLine(qsizetype(*line));
}

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::toggleBookmark, .title = "切換書籤", .key = key(ctrl | cmd, "b").onLinux(QKeySequence(Qt::CTRL | Qt::Key_F2)), .toolbar = {.icon = "bookmark"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::nextBookmark, .title = "下一個書籤", .toolbar = {.symbol = "chevron.right"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::previousBookmark, .title = "上一個書籤", .toolbar = {.symbol = "chevron.left"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::clearBookmarks, .title = "清除所有書籤", .toolbar = {.symbol = "bookmark.slash"}, .enabling = CommandEnabling::document},
};

} // namespace

void BookmarkCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    // The handlers capture nothing and look up their target on each call, so they act on the
    // document shown at that moment.
    registry.add(QString::fromLatin1(EditorCommandIds::toggleBookmark), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context)) {
            found->document->bookmarks().toggle(found->caretLine);
            // The highlights are built from the document's bookmarks, so the refresh has to come
            // after the toggle.
            found->editor->refreshBookmarkHighlights();
        }
    });
    registry.add(QString::fromLatin1(EditorCommandIds::nextBookmark), CommandReceiver::editor, [](const CommandContext& context) {
        // Visiting a bookmark changes none of them, so no highlights are refreshed here.
        if (const std::optional<Target> found = target(context))
            goTo(*found, found->document->bookmarks().next(found->caretLine));
    });
    registry.add(QString::fromLatin1(EditorCommandIds::previousBookmark), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context))
            goTo(*found, found->document->bookmarks().previous(found->caretLine));
    });
    registry.add(QString::fromLatin1(EditorCommandIds::clearBookmarks), CommandReceiver::editor, [](const CommandContext& context) {
        if (const std::optional<Target> found = target(context)) {
            found->document->bookmarks().clear();
            // Without this the view would keep the overlays and gutter numbers of the bookmarks
            // just removed.
            found->editor->refreshBookmarkHighlights();
        }
    });
}
