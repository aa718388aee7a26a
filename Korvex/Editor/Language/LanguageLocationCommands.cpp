#include "LanguageLocationCommands.h"

#include "EditorLanguageFeature.h"
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "LanguageCommandFeedback.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/WorkspaceEditApplier.h>
#include "LanguageCommandIds.h"

#include <QDir>
#include <QPointer>

#include <climits>

using Platform::TextRange;

namespace LanguageLocationCommands {

namespace {

bool isShownFile(EditorViewController& editor, const QUrl& url)
{
    const std::shared_ptr<Document>& document = editor.document();
    if (!document || !document->fileURL || !url.isLocalFile() || !document->fileURL->isLocalFile())
        return false;
    return QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(document->fileURL->toLocalFile());
}

} // namespace

TextRange targetRange(const LSPLocation& location, QStringView text)
{
    const qsizetype length = text.size();
    if (location.range.length > 0) {
        const qsizetype start = std::clamp<qsizetype>(location.range.location, 0, length);
        return TextRange::fromBounds(start, std::clamp<qsizetype>(location.range.end(), start, length));
    }
    if (const auto offset = WorkspaceEditApplier::offset(location.start, text))
        return WorkspaceEditApplier::wordRange(*offset, text);
    return TextRange{std::clamp<qsizetype>(location.range.location, 0, length), 0};
}

void openLocation(EditorLanguageFeature& language, const LSPLocation& location)
{
    EditorViewController& editor = language.editor();
    EditorTextView* view = editor.editorTextView();
    if (view && isShownFile(editor, location.url)) {
        view->setSelectedRange(targetRange(location, view->textStorage()->text()));
        editor.ensureCaretVisible();
        editor.focusEditorIfNeeded();
        return;
    }
    if (!location.url.isLocalFile()) {
        LanguageCommandFeedback::beep();
        return;
    }
    editor.host().openFile(location.url.toLocalFile(), int(std::clamp<qint64>(location.start.line, 0, INT_MAX - 1) + 1));
}

void goToDefinition(EditorLanguageFeature& language, qsizetype offset)
{
    if (!language.isClientReady()) {
        LanguageCommandFeedback::beep();
        return;
    }
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    language.lspClient()->requestDefinition(offset, [weak](QList<LSPLocation> locations) {
        if (!weak || locations.isEmpty()) {
            LanguageCommandFeedback::beep();
            return;
        }
        openLocation(*weak, locations.first());
    });
}

void menuGoToDefinition(EditorLanguageFeature& language)
{
    if (EditorTextView* view = language.editor().editorTextView())
        goToDefinition(language, view->selectedRange().location);
}

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = LanguageCommandIds::goToDefinition, .title = "前往定義"},
};

} // namespace

void registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    registry.add(QString::fromLatin1(LanguageCommandIds::goToDefinition), CommandReceiver::editor,
                 [](const CommandContext& context) { menuGoToDefinition(EditorFeatures::of<EditorLanguageFeature>(*context.editor)); });
}

} // namespace LanguageLocationCommands
