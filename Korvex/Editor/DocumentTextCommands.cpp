// Case changes and insertions at the selection, and the encoding and line
// ending the shown document is written with (or read again with).
#include "EditorCommandGroups.h"

#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editing/CaseMapping.h>
#include "EditorCommandIds.h"

#include <QAction>
#include <QDateTime>

namespace {

// The represented object of the list item that sent the command.
QVariant itemData(const CommandContext& context)
{
    if (const auto* action = qobject_cast<const QAction*>(context.sender))
        return action->data();
    return context.sender ? context.sender->property("representedObject") : QVariant();
}

std::optional<TextEncoding> chosenEncoding(const CommandContext& context)
{
    const QVariant data = itemData(context);
    bool ok = false;
    const qsizetype index = data.toLongLong(&ok);
    const std::vector<TextEncoding>& all = TextEncoding::all();
    if (!ok || data.typeId() == QMetaType::QString || index < 0 || index >= qsizetype(all.size()))
        return std::nullopt;
    return all[std::size_t(index)];
}

void setEncoding(const CommandContext& context)
{
    EditorViewController* editor = context.editor;
    const std::optional<TextEncoding> encoding = chosenEncoding(context);
    const std::shared_ptr<Document>& document = editor->document();
    if (!encoding || !document)
        return;
    // Marked even when unchanged: the user asked for the file to be written so.
    document->encoding = *encoding;
    document->isModified = true;
    editor->updateWindowTitle();
    // The status bar names the encoding the next save writes.
    editor->updateStatusBar();
}

// The document the list items act on: the focused pane's.
const Document* shownDocument(const CommandContext& context)
{
    const EditorViewController* editor = context.editor;
    return editor ? editor->document().get() : nullptr;
}

std::optional<LineEnding> chosenLineEnding(const CommandContext& context)
{
    const QVariant data = itemData(context);
    return data.typeId() == QMetaType::QString ? lineEndingFromRawValue(data.toString()) : std::nullopt;
}

// Each list item is checked while it names the shown document's choice, so
// that the lists show what the next save writes.
CommandState encodingItemState(const CommandContext& context)
{
    const Document* document = shownDocument(context);
    const std::optional<TextEncoding> encoding = chosenEncoding(context);
    return CommandState{.enabled = true, .checked = document && encoding && document->encoding == *encoding};
}

CommandState lineEndingItemState(const CommandContext& context)
{
    const Document* document = shownDocument(context);
    const std::optional<LineEnding> ending = chosenLineEnding(context);
    return CommandState{.enabled = true, .checked = document && ending && document->lineEnding == *ending};
}

void reloadWithEncoding(const CommandContext& context)
{
    if (const std::optional<TextEncoding> encoding = chosenEncoding(context))
        context.editor->reloadActiveDocument(*encoding);
}

void setLineEnding(const CommandContext& context)
{
    EditorViewController* editor = context.editor;
    const std::optional<LineEnding> ending = chosenLineEnding(context);
    const std::shared_ptr<Document>& document = editor->document();
    if (!ending || !document)
        return;
    if (document->lineEnding != *ending) {
        document->lineEnding = *ending;
        document->isModified = true;
    }
    editor->updateWindowTitle();
    editor->updateStatusBar();
}

void insertFilePath(const CommandContext& context)
{
    EditorViewController* editor = context.editor;
    const std::shared_ptr<Document>& document = editor->document();
    if (EditorTextView* view = editor->editorTextView(); view && document && document->fileURL)
        view->insertText(document->fileURL->toLocalFile(), view->selectedRange());
}

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::uppercase, .title = "大寫", .toolbar = {.icon = "letter-case"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::lowercase, .title = "小寫", .toolbar = {.icon = "letter-case"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::insertDateTime, .title = "日期與時間", .image = "calendar", .toolbar = {.symbol = "calendar"}, .enabling = CommandEnabling::editable},
    {.id = EditorCommandIds::insertFilePath, .title = "文件路徑", .image = "link", .toolbar = {.symbol = "doc.text"}, .enabling = CommandEnabling::editable},
};

} // namespace

void DocumentTextCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    const auto addForView = [&](const char* selector, std::function<void(EditorTextView&)> run) {
        EditorCommands::addForTextView(registry, selector, std::move(run));
    };
    addForView(EditorCommandIds::uppercase, [](EditorTextView& view) { view.rewriteSelections(&CaseMapping::uppercased); });
    addForView(EditorCommandIds::lowercase, [](EditorTextView& view) { view.rewriteSelections(&CaseMapping::lowercased); });
    addForView(EditorCommandIds::insertDateTime, [](EditorTextView& view) {
        view.insertText(Localization::localizedDate(QDateTime::currentDateTime()), view.selectedRange());
    });
    registry.add(QString::fromLatin1(EditorCommandIds::insertFilePath), CommandReceiver::editor, &insertFilePath);
    registry.add(QString::fromLatin1(EditorCommandIds::setEncoding), CommandReceiver::editor, &setEncoding, &encodingItemState);
    registry.add(QString::fromLatin1(EditorCommandIds::reloadWithEncoding), CommandReceiver::editor, &reloadWithEncoding);
    registry.add(QString::fromLatin1(EditorCommandIds::setLineEnding), CommandReceiver::editor, &setLineEnding, &lineEndingItemState);
}
