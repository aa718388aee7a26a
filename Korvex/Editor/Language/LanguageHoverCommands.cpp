#include "LanguageHoverCommands.h"

#include "CompletionPanelController.h"
#include "EditorLanguageFeature.h"
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "HoverPanelController.h"
#include "LanguageCommandFeedback.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/WorkspaceEditApplier.h>
#include "LanguageCommandIds.h"

#include <QPointer>

using Platform::TextRange;

namespace LanguageHoverCommands {

namespace {

EditorTextView* readyView(EditorLanguageFeature& language)
{
    return language.isClientReady() ? language.editor().editorTextView() : nullptr;
}

} // namespace

void requestHover(EditorLanguageFeature& language, qsizetype offset, std::optional<QPointF> point, bool automatic,
                  EditorTextView* view)
{
    EditorTextView* main = readyView(language);
    if (!main) {
        if (!automatic)
            LanguageCommandFeedback::beep();
        return;
    }
    if (!view || !point)
        view = main;
    const QRectF anchor = point ? QRectF(*point, QSizeF(1, 1)) : language.editor().caretViewRect(offset);
    const quint64 revision = main->textStorage()->revision();
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    QPointer<EditorTextView> weakView(view);
    language.lspClient()->requestHover(offset, [weak, weakView, anchor, automatic, revision](std::optional<LSPHover> hover) {
        if (!weak || !weakView || !weak->editor().editorTextView())
            return;
        // The pointer's word may have moved away meanwhile.
        if (automatic && weak->editor().editorTextView()->textStorage()->revision() != revision)
            return;
        if (hover) {
            weak->ensureHoverPanel().show(*hover, anchor, weakView.data());
            return;
        }
        if (!automatic)
            LanguageCommandFeedback::beep();
        if (HoverPanelController* panel = weak->hoverPanel())
            panel->hide();
    });
}

void menuShowHover(EditorLanguageFeature& language)
{
    if (EditorTextView* view = language.editor().editorTextView())
        requestHover(language, view->selectedRange().location, std::nullopt, false);
}

TextRange completionRange(const LSPCompletionItem& item, QStringView text, qsizetype caret)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    if (item.textEditRange && item.textEditRange->location >= 0 && item.textEditRange->length >= 0
        && item.textEditRange->end() <= text.size()) {
        TextRange range = *item.textEditRange;
        // Computed before the user typed on: the replacement reaches the caret.
        if (range.location <= caret && range.end() < caret)
            range = TextRange::fromBounds(range.location, caret);
        return range;
    }
    return WorkspaceEditApplier::wordRange(caret, text);
}

void insertCompletion(EditorLanguageFeature& language, const LSPCompletionItem& item)
{
    EditorTextView* view = language.editor().editorTextView();
    if (!view)
        return;
    const TextRange range = completionRange(item, view->textStorage()->text(), view->selectedRange().location);
    view->setSelectedRange(range);
    view->insertText(item.insertText.isEmpty() ? item.label : item.insertText);
    language.editor().focusEditorIfNeeded();
}

void requestCompletions(EditorLanguageFeature& language, bool automatic)
{
    EditorTextView* view = readyView(language);
    if (!view) {
        if (!automatic)
            LanguageCommandFeedback::beep();
        return;
    }
    const qsizetype caret = view->selectedRange().location;
    const QRectF anchor = language.editor().caretViewRect(caret);
    const quint64 revision = view->textStorage()->revision();
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    language.lspClient()->requestCompletion(caret, [weak, caret, anchor, revision, automatic](QList<LSPCompletionItem> items) {
        if (!weak)
            return;
        EditorTextView* view = weak->editor().editorTextView();
        if (!view)
            return;
        // A list for a place the user has typed past would only get in the way.
        if (automatic && (view->textStorage()->revision() != revision || view->selectedRange() != TextRange{caret, 0}))
            return;
        if (items.isEmpty()) {
            if (!automatic)
                LanguageCommandFeedback::beep();
            return;
        }
        // The list takes the caret's place: a hover note beside it would cover it.
        if (HoverPanelController* hover = weak->hoverPanel())
            hover->hide();
        weak->ensureCompletionPanel().show(
            std::move(items), anchor, view,
            [weak](const LSPCompletionItem& item) {
                if (weak)
                    insertCompletion(*weak, item);
            },
            [weak] {
                if (weak)
                    weak->editor().focusEditorIfNeeded();
            });
    });
}

void menuShowCompletions(EditorLanguageFeature& language)
{
    if (!readyView(language)) {
        LanguageCommandFeedback::beep();
        language.editor().updateStatusBar();
        return;
    }
    requestCompletions(language, false);
}

void menuSignatureHelp(EditorLanguageFeature& language)
{
    EditorTextView* view = readyView(language);
    if (!view || !language.lspClient()->supports(QStringLiteral("signatureHelpProvider"))) {
        LanguageCommandFeedback::beep();
        return;
    }
    const qsizetype offset = view->selectedRange().location;
    const QRectF anchor = language.editor().caretViewRect(offset);
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    language.lspClient()->requestSignatureHelp(offset, [weak, anchor](std::optional<LSPSignatureHelp> help) {
        if (!weak || !weak->editor().editorTextView())
            return;
        const QString text = help ? help->displayText() : QString();
        if (text.isEmpty()) {
            LanguageCommandFeedback::beep();
            return;
        }
        weak->ensureHoverPanel().show(LSPHover{text, std::nullopt}, anchor, weak->editor().editorTextView());
    });
}

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = LanguageCommandIds::showHover, .title = "懸停資訊"},
    {.id = LanguageCommandIds::showCompletions, .title = "顯示補全"},
    {.id = LanguageCommandIds::signatureHelp, .title = "簽章說明"},
};

} // namespace

void registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    auto add = [&registry](const char* selector, void (*run)(EditorLanguageFeature&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { run(EditorFeatures::of<EditorLanguageFeature>(*context.editor)); });
    };
    add(LanguageCommandIds::showHover, &menuShowHover);
    add(LanguageCommandIds::showCompletions, &menuShowCompletions);
    add(LanguageCommandIds::signatureHelp, &menuSignatureHelp);
}

} // namespace LanguageHoverCommands
