// Sort, reverse, dedupe, join, duplicate, indent, outdent, delete and move the
// lines under the selection. Each is one undo step; with extra carets the block
// commands rewrite each caret's lines once, and delete and move act on the
// primary selection's lines after dropping the extra carets.
#include "EditorCommandGroups.h"

#include "EditorTextView.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editing/LineBlock.h>
#include <Korvex/Editing/LineMoves.h>
#include "EditorCommandIds.h"

namespace {

void moveOrDelete(EditorTextView& view, const std::optional<LineMoves::Edit>& edit)
{
    if (edit)
        view.replaceDroppingExtraCarets(edit->range, edit->replacement, edit->selection);
}

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::sortLinesAscending, .title = "遞增排序", .paletteTitle = "遞增排序行", .toolbar = {.symbol = "arrow.up.to.line"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::sortLinesDescending, .title = "遞減排序", .paletteTitle = "遞減排序行", .toolbar = {.symbol = "arrow.down.to.line"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::reverseLines, .title = "反轉行序", .toolbar = {.symbol = "arrow.up.arrow.down"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::uniqueLines, .title = "移除重複行", .toolbar = {.symbol = "line.3.horizontal.decrease"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::joinLines, .title = "合併行", .toolbar = {.symbol = "arrow.triangle.merge"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::duplicateLine, .title = "複製目前行", .key = key(cmd, "d"), .toolbar = {.symbol = "plus.square.on.square"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::deleteLine, .title = "刪除目前行", .key = key(shift | cmd, "k"), .toolbar = {.symbol = "trash"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::moveLineUp, .title = "上移一行", .key = key(opt | cmd, KeyEquivalent::upArrow), .toolbar = {.symbol = "arrow.up"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::moveLineDown, .title = "下移一行", .key = key(opt | cmd, KeyEquivalent::downArrow), .toolbar = {.symbol = "arrow.down"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::indentLines, .title = "增加縮排", .key = key(cmd, "]"), .toolbar = {.symbol = "increase.indent"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::outdentLines, .title = "減少縮排", .key = key(cmd, "["), .toolbar = {.symbol = "decrease.indent"}, .enabling = CommandEnabling::editable},
};

} // namespace

void LineBlockCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto add = [&](const char* selector, std::function<void(EditorTextView&)> run) {
        EditorCommands::addForTextView(registry, selector, std::move(run));
    };
    const auto addRewrite = [&](const char* selector, QString (*transform)(const QString&)) {
        add(selector, [transform](EditorTextView& view) {
            view.rewriteLineBlocks([transform](const QString& block) -> std::optional<QString> { return transform(block); });
        });
    };

    addRewrite(EditorCommandIds::sortLinesAscending, &LineBlock::sortedAscending);
    addRewrite(EditorCommandIds::sortLinesDescending, &LineBlock::sortedDescending);
    addRewrite(EditorCommandIds::reverseLines, &LineBlock::reversed);
    addRewrite(EditorCommandIds::uniqueLines, &LineBlock::unique);
    addRewrite(EditorCommandIds::joinLines, &LineBlock::joined);
    addRewrite(EditorCommandIds::duplicateLine, &LineBlock::duplicated);
    add(EditorCommandIds::indentLines, [](EditorTextView& view) { view.shiftSelectedLines(false); });
    add(EditorCommandIds::outdentLines, [](EditorTextView& view) { view.shiftSelectedLines(true); });
    add(EditorCommandIds::deleteLine, [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::deleteLines(*view.textStorage(), view.selectedRange()));
    });
    add(EditorCommandIds::moveLineUp, [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::moveLines(*view.textStorage(), view.selectedRange(), true));
    });
    add(EditorCommandIds::moveLineDown, [](EditorTextView& view) {
        moveOrDelete(view, LineMoves::moveLines(*view.textStorage(), view.selectedRange(), false));
    });
}
