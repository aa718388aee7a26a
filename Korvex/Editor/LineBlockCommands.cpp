// Sort, reverse, dedupe, join, duplicate, indent, outdent, delete and move the
// lines under the selection. Each is one undo step; with extra carets the block
// commands rewrite each caret's lines once, and delete and move act on the
// primary selection's lines after dropping the extra carets.
#include "EditorCommandGroups.h"

#include "EditorTextView.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editing/LineBlock.h>
#include <Korvex/Editing/LineMoves.h>

namespace {

void moveOrDelete(EditorTextView& view, const std::optional<LineMoves::Edit>& edit)
{
    if (edit)
        view.replaceDroppingExtraCarets(edit->range, edit->replacement, edit->caret);
}

} // namespace

void LineBlockCommands::registerCommands(CommandRegistry& registry)
{
    const auto add = [&](const char* selector, std::function<void(EditorTextView&)> run) {
        EditorCommands::addForTextView(registry, selector, std::move(run));
    };
    const auto addRewrite = [&](const char* selector, QString (*transform)(const QString&)) {
        add(selector, [transform](EditorTextView& view) {
            view.rewriteLineBlocks([transform](const QString& block) -> std::optional<QString> { return transform(block); });
        });
    };

    addRewrite("menuSortLinesAscending:", &LineBlock::sortedAscending);
    addRewrite("menuSortLinesDescending:", &LineBlock::sortedDescending);
    addRewrite("menuReverseLines:", &LineBlock::reversed);
    addRewrite("menuUniqueLines:", &LineBlock::unique);
    addRewrite("menuJoinLines:", &LineBlock::joined);
    addRewrite("menuDuplicateLine:", &LineBlock::duplicated);
    add("menuIndentLines:", [](EditorTextView& view) { view.shiftSelectedLines(false); });
    add("menuOutdentLines:", [](EditorTextView& view) { view.shiftSelectedLines(true); });
    add("menuDeleteLine:", [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::deleteLines(*view.textStorage(), view.selectedRange()));
    });
    add("menuMoveLineUp:", [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::moveLines(*view.textStorage(), view.selectedRange(), true));
    });
    add("menuMoveLineDown:", [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::moveLines(*view.textStorage(), view.selectedRange(), false));
    });
}
