// Align, sort by a column and filter the rows of the CSV or TSV lines under the
// primary selection, or of the whole text when nothing is selected. A block the codec could not write back as read (a quote
// inside a field) is left alone with a beep.
#include "EditorCommandGroups.h"

#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editing/DelimitedText.h>
#include "EditorCommandIds.h"

#include <QApplication>
#include <QFileInfo>

namespace {

using Scope = EditorTextView::BlockScope;

// The text a command works on, read once so that the check, the question and the rewrite all use
// the same copy. The view is borrowed.
struct Block {
    EditorTextView* view = nullptr;
    QString text;
    QChar delimiter;
};

// Reads the lines in scope and picks their delimiter, or gives none when there is no text view or
// storage.
std::optional<Block> primaryBlock(const CommandContext& context)
{
    EditorViewController* editor = context.editor;
    EditorTextView* view = editor->editorTextView();
    if (!view || !view->textStorage())
        return std::nullopt;
    const Platform::TextStorage& storage = *view->textStorage();
    // Taking the first block relies on this scope yielding at least one, also when nothing is
    // selected.
    const QString text = storage.substring(view->lineBlocks(Scope::primaryOrWholeText).front());
    const std::shared_ptr<Document>& document = editor->document();
    // A document without a file has an empty extension, so the delimiter then has to be found from
    // the text alone.
    const QString extension =
        document && document->fileURL ? QFileInfo(document->fileURL->path()).suffix() : QString();
    return Block{view, text, DelimitedText::delimiterFor(extension, text)};
}

// Puts the finished text in place of the block, or beeps and changes nothing when there is no
// replacement.
void rewrite(const Block& block, const std::optional<QString>& replacement)
{
    if (!replacement) {
        QApplication::beep();
        return;
    }
    // The callback ignores the text it is handed, because the replacement was already computed
    // from the block. This holds only while the scope is the one primaryBlock() used and neither
    // text nor selection has changed since; otherwise the result would land on other lines.
    block.view->rewriteLineBlocks([&](const QString&) { return replacement; }, Scope::primaryOrWholeText);
}

// Needs no check of its own: when the block cannot be aligned, the missing result makes rewrite()
// beep.
void alignColumns(const CommandContext& context)
{
    if (const std::optional<Block> block = primaryBlock(context))
        rewrite(*block, DelimitedText::aligned(block->text, block->delimiter));
}

void sortByColumn(const CommandContext& context)
{
    const std::optional<Block> block = primaryBlock(context);
    if (!block)
        return;
    // The rows are parsed here only as a test, so that nobody is asked for a column of a block
    // that cannot be rewritten.
    if (!DelimitedText::rows(block->text, block->delimiter)) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> answer = EditorCommands::ask({
        .message = QStringLiteral("依欄位排序 CSV/TSV"),
        .informative = QStringLiteral("輸入欄位編號（從 1 開始）"),
        .confirm = QStringLiteral("排序"),
        .initialText = QStringLiteral("1"),
        .fieldWidth = 120,
    });
    // A cancelled question and an answer that yields no column number both end here as none, and
    // the text stays as it is without a beep.
    const std::optional<qint64> column = answer ? DelimitedText::columnNumber(*answer) : std::nullopt;
    if (column)
        rewrite(*block, DelimitedText::sortedByColumn(block->text, block->delimiter, *column));
}

void filterRows(const CommandContext& context)
{
    const std::optional<Block> block = primaryBlock(context);
    if (!block)
        return;
    const std::optional<QList<QStringList>> rows = DelimitedText::rows(block->text, block->delimiter);
    if (!rows) {
        QApplication::beep();
        return;
    }
    // A single row is the first row, which the filter keeps anyway, so there is nothing to ask.
    if (rows->size() < 2)
        return;
    const std::optional<QString> answer = EditorCommands::ask({
        .message = QStringLiteral("篩選 CSV/TSV"),
        .informative = QStringLiteral("保留包含此文字的資料列（首列會保留）"),
        .confirm = QStringLiteral("篩選"),
        .fieldWidth = 240,
    });
    // An empty answer counts as a cancel.
    if (answer && !answer->isEmpty())
        rewrite(*block, DelimitedText::filtered(block->text, block->delimiter, *answer));
}

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::alignDelimitedColumns, .title = "對齊欄位", .toolbar = {.icon = "table"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::sortDelimitedColumn, .title = "依欄位排序…", .toolbar = {.symbol = "arrow.up.arrow.down.square"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::filterDelimited, .title = "篩選資料列…", .toolbar = {.symbol = "line.3.horizontal.decrease.circle"}, .enabling = CommandEnabling::editable},
};

} // namespace

void DelimitedCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    // Each handler reads its block when it runs, so nothing about the selection is held between
    // commands.
    registry.add(QString::fromLatin1(EditorCommandIds::alignDelimitedColumns), CommandReceiver::editor, &alignColumns);
    registry.add(QString::fromLatin1(EditorCommandIds::sortDelimitedColumn), CommandReceiver::editor, &sortByColumn);
    registry.add(QString::fromLatin1(EditorCommandIds::filterDelimited), CommandReceiver::editor, &filterRows);
}
