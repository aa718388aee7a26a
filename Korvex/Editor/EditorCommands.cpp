#include "EditorCommands.h"

#include "EditorCommandGroups.h"
#include "EditorClosedTabsFeature.h"
#include "EditorFeatures.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "EditorPaneTree.h"

#include <Korvex/Commands/CommandRegistry.h>

#include "EditorCommandIds.h"

namespace {

using namespace KeyEquivalents;
using EditorCommands::editorMark;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::newTabAction, .title = "新增分頁", .key = key(cmd, "t"), .image = "plus.square", .toolbar = {.icon = "file-plus"}, .actsOnWindow = true},
    {.id = EditorCommandIds::saveDocument, .title = "儲存", .key = key(cmd, "s"), .image = "square.and.arrow.down", .toolbar = {.icon = "device-floppy"}, .enabling = CommandEnabling::modified},
    {.id = EditorCommandIds::saveDocumentAs, .title = "另存新檔…", .key = key(shift | cmd, "s"), .image = "square.and.arrow.down.on.square", .toolbar = {.icon = "file-download"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::reloadDocument, .title = "重新載入", .image = "arrow.clockwise", .paletteTitle = "重新載入目前檔案", .toolbar = {.icon = "refresh"}, .enabling = CommandEnabling::file},
    {.id = EditorCommandIds::zoomInAction, .title = "放大", .key = key(cmd, "="), .image = "plus.magnifyingglass", .toolbar = {.symbol = "plus.magnifyingglass"}},
    {.id = EditorCommandIds::zoomOutAction, .title = "縮小", .key = key(cmd, "-"), .image = "minus.magnifyingglass", .toolbar = {.symbol = "minus.magnifyingglass"}},
    {.id = EditorCommandIds::closeCurrentTabAction, .title = "關閉分頁", .key = key(cmd, "w"), .image = "xmark", .toolbar = {.symbol = "xmark"}, .enabling = CommandEnabling::document, .actsOnWindow = true},
    {.id = EditorCommandIds::reopenClosedTabAction, .title = "重新開啟關閉的分頁", .key = key(shift | cmd, "t"), .toolbar = {.symbol = "arrow.uturn.backward"}, .actsOnWindow = true},
    {.id = EditorCommandIds::goToLine, .title = "前往行…", .key = key(cmd, "l"), .image = "arrow.right.to.line", .toolbar = {.icon = "arrow-bar-to-right"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::toggleSplitEditor, .title = "分割編輯器", .key = key(opt | cmd, "\\"), .image = "rectangle.split.2x1", .toolbar = {.icon = "layout-columns"}, .checked = &editorMark<[](const EditorViewController& editor) { return editor.panes().isSplitVisible(); }>, .actsOnWindow = true},
    {.id = EditorCommandIds::widenSplit, .title = "加寬分割", .toolbar = {.symbol = "arrow.left.and.right"}, .actsOnWindow = true},
    {.id = EditorCommandIds::narrowSplit, .title = "收窄分割", .toolbar = {.symbol = "arrow.right.and.line.vertical.and.arrow.left"}, .actsOnWindow = true},
    // The pane layout belongs to the window: sent from a focused pane it reaches
    // the window's editor.
    {.id = EditorCommandIds::setPaneLayoutSingle, .title = "單一編輯器", .actsOnWindow = true},
    {.id = EditorCommandIds::setPaneLayoutTwo, .title = "左右分割", .toolbar = {.icon = "layout-columns"}, .actsOnWindow = true},
    {.id = EditorCommandIds::setPaneLayoutFour, .title = "四分割", .toolbar = {.symbol = "square.split.2x2"}, .actsOnWindow = true},
    {.id = EditorCommandIds::focusNextPane, .title = "下一個分割窗格", .toolbar = {.symbol = "rectangle.split.2x1"}, .actsOnWindow = true},
    {.id = EditorCommandIds::toggleFoldBlock, .title = "折疊目前區塊", .key = key(opt | cmd, "["), .toolbar = {.symbol = "rectangle.compress.vertical"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::unfoldAll, .title = "展開全部折疊", .key = key(opt | cmd, "]"), .toolbar = {.symbol = "rectangle.expand.vertical"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::addCursorAbove, .title = "新增上方游標", .key = key(ctrl | opt, KeyEquivalent::upArrow).onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)), .toolbar = {.symbol = "arrow.up.to.line"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::addCursorBelow, .title = "新增下方游標", .key = key(ctrl | opt, KeyEquivalent::downArrow).onLinux(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)), .toolbar = {.symbol = "arrow.down.to.line"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::clearExtraCursors, .title = "取消多重游標", .key = key(ctrl, KeyEquivalent::escape).onLinux(QKeySequence(Qt::SHIFT | Qt::Key_Escape)), .toolbar = {.symbol = "cursorarrow.slash"}, .enabling = CommandEnabling::editable},
};

} // namespace

void EditorCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto add = [&](const char* selector, void (EditorViewController::*method)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [method](const CommandContext& context) { (context.editor->*method)(); });
    };

    // Documents, saving and zoom.
    add(EditorCommandIds::newTabAction, &EditorViewController::newTabAction);
    add(EditorCommandIds::saveDocument, &EditorViewController::saveDocument);
    add(EditorCommandIds::saveDocumentAs, &EditorViewController::saveDocumentAs);
    add(EditorCommandIds::reloadDocument, &EditorViewController::menuReloadDocument);
    add(EditorCommandIds::zoomInAction, &EditorViewController::zoomInAction);
    add(EditorCommandIds::zoomOutAction, &EditorViewController::zoomOutAction);
    add(EditorCommandIds::closeCurrentTabAction, &EditorViewController::closeCurrentTabAction);
    registry.add(QString::fromLatin1(EditorCommandIds::reopenClosedTabAction), CommandReceiver::editor,
                 [](const CommandContext& context) { EditorFeatures::of<EditorClosedTabsFeature>(*context.editor).reopen(); });
    add(EditorCommandIds::goToLine, static_cast<void (EditorViewController::*)()>(&EditorViewController::goToLine));
    // Split editor and pane layouts.
    add(EditorCommandIds::toggleSplitEditor, &EditorViewController::menuToggleSplitEditor);
    add(EditorCommandIds::widenSplit, &EditorViewController::menuWidenSplit);
    add(EditorCommandIds::narrowSplit, &EditorViewController::menuNarrowSplit);
    add(EditorCommandIds::setPaneLayoutSingle, &EditorViewController::menuSetPaneLayoutSingle);
    add(EditorCommandIds::setPaneLayoutTwo, &EditorViewController::menuSetPaneLayoutTwo);
    add(EditorCommandIds::setPaneLayoutFour, &EditorViewController::menuSetPaneLayoutFour);
    add(EditorCommandIds::focusNextPane, &EditorViewController::menuFocusNextPane);
    add(EditorCommandIds::toggleFoldBlock, &EditorViewController::menuToggleFoldBlock);
    add(EditorCommandIds::unfoldAll, &EditorViewController::menuUnfoldAll);
    // Extra carets belong to the text view of the focused pane.
    const auto addForTextView = [&](const char* selector, void (*action)(EditorTextView&)) {
        EditorCommands::addForTextView(registry, selector, action);
    };
    addForTextView(EditorCommandIds::addCursorAbove, [](EditorTextView& view) { view.addCursor(true); });
    addForTextView(EditorCommandIds::addCursorBelow, [](EditorTextView& view) { view.addCursor(false); });
    addForTextView(EditorCommandIds::clearExtraCursors, [](EditorTextView& view) { view.clearExtraCursors(); });

    LineBlockCommands::registerCommands(registry);
    DelimitedCommands::registerCommands(registry);
    DocumentTextCommands::registerCommands(registry);
    ViewCommands::registerCommands(registry);
    TabWindowCommands::registerCommands(registry);
    BookmarkCommands::registerCommands(registry);
    PrintCommands::registerCommands(registry);
}
