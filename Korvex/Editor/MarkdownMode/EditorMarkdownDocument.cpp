#include "EditorMarkdownDocument.h"

#include "EditorMarkdownMode.h"
#include "MarkdownCommandIds.h"

#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/SavePanel.h>

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

EditorMarkdownDocument::EditorMarkdownDocument(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    // Subscribed before the Markdown mode, which then turns the editing off
    // while its page alone is shown.
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::documentShown, this, &EditorMarkdownDocument::followDocumentKind);
    // A save under a new name may make a document Markdown or end it being one.
    connect(events, &EditorEvents::documentSaved, this, &EditorMarkdownDocument::followDocumentKind);
    // A document given before the view was built is shown without documentShown.
    connect(&editor.chrome(), &EditorChrome::viewReady, this, &EditorMarkdownDocument::followDocumentKind);
}

bool EditorMarkdownDocument::isMarkdown() const
{
    return m_editor.isMarkdownDocument();
}

EditorTextView* EditorMarkdownDocument::textView() const
{
    return m_editor.editorTextView();
}

void EditorMarkdownDocument::followDocumentKind()
{
    if (EditorTextView* view = textView())
        view->markdownEditingEnabled = isMarkdown();
}

MarkdownCodeHighlighter EditorMarkdownDocument::codeHighlighter()
{
    return [](const QString& code, const QString& extension, qsizetype limit) {
        QList<MarkdownCodeToken> tokens;
        for (const TreeSitterToken& token : TreeSitterHighlighter::shared().highlight(code, extension, std::nullopt, limit))
            tokens.append(MarkdownCodeToken{token.range, token.token});
        return tokens;
    };
}

MarkdownRenderRequest EditorMarkdownDocument::renderRequest(const QString& markdown, const Document* document)
{
    MarkdownRenderRequest request;
    request.markdown = markdown;
    if (document && document->fileURL && document->fileURL->isLocalFile())
        request.baseFolder = QFileInfo(document->fileURL->toLocalFile()).absolutePath();
    request.highlighter = codeHighlighter();
    request.imageLimitNote = Localization::string(MarkdownHTMLRenderer::imageLimitNote());
    request.imageSizeNote = Localization::string(MarkdownHTMLRenderer::imageSizeNote());
    request.editRefusedNote = Localization::string(MarkdownRenderRequest::editRefusedNoteSource());
    return request;
}

QString EditorMarkdownDocument::suggestedExportName(const QString& suffix) const
{
    const std::shared_ptr<Document>& document = m_editor.document();
    QString base = QStringLiteral("Markdown");
    if (document && document->fileURL)
        base = QFileInfo(document->fileURL->toLocalFile()).completeBaseName();
    return base + u'.' + suffix;
}

std::optional<QString> EditorMarkdownDocument::chooseExportPath(const QString& suffix, const QString& filter) const
{
    Platform::SavePanel panel;
    panel.nameFieldStringValue = suggestedExportName(suffix);
    panel.nameFilters = {filter};
    panel.defaultSuffix = suffix;
    panel.canCreateDirectories = true;
    // Beside the source, as Save As starts, rather than wherever the program was started.
    if (const std::shared_ptr<Document>& document = m_editor.document(); document && document->fileURL)
        panel.directory = QFileInfo(document->fileURL->toLocalFile()).absolutePath();
    if (panel.runModal() != Platform::ModalResponse::ok)
        return std::nullopt;
    return panel.url().toLocalFile();
}

void EditorMarkdownDocument::reportExportFailure(const QString& path, const QString& reason)
{
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("無法匯出檔案"));
    alert.informativeText = QFileInfo(path).fileName() + QStringLiteral("\n") + reason;
    alert.alertStyle = Platform::Alert::Style::warning;
    alert.runModal();
}

std::optional<QString> EditorMarkdownDocument::exportDestination(const QString& suffix, const QString& filter) const
{
    if (!isMarkdown() || !textView()) {
        QApplication::beep();
        return std::nullopt;
    }
    return chooseExportPath(suffix, filter);
}

void EditorMarkdownDocument::exportHTML()
{
    const auto chosen = exportDestination(QStringLiteral("html"), QStringLiteral("HTML (*.html *.htm)"));
    if (!chosen)
        return;
    const QString path = *chosen;
    const MarkdownRenderRequest request = renderRequest(textView()->string(), m_editor.document().get());
    // A large document takes a while to build: the page is made and written
    // off the interface thread, and only a failure comes back.
    QPointer<EditorMarkdownDocument> self(this);
    Platform::Dispatch::globalAsync([self, path, request] {
        // The page typesets and draws with the preview's own libraries, carried inline.
        const auto libraries = Vellora::PreviewResources::load(Platform::Bundle::resourcesDirectory());
        const QString page = MarkdownPageRenderer::renderExportPage(request.markdown, request.baseFolder,
                                                                    request.highlighter, {}, libraries);
        const auto written = Platform::writeFileAtomically(path, page.toUtf8());
        if (written)
            return;
        Platform::Dispatch::mainAsync([self, path, reason = written.error().description] {
            if (self)
                self->reportExportFailure(path, reason);
        });
    });
}

void EditorMarkdownDocument::exportPDF()
{
    const auto chosen = exportDestination(QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!chosen)
        return;
    const QString path = *chosen;
    QPointer<EditorMarkdownDocument> self(this);
    MarkdownPreviewController::exportPDF(renderRequest(textView()->string(), m_editor.document().get()),
                                         [self, path](std::optional<QByteArray> pdf) {
                                             if (!pdf) {
                                                 QApplication::beep();
                                                 return;
                                             }
                                             const auto written = Platform::writeFileAtomically(path, *pdf);
                                             if (!written && self)
                                                 self->reportExportFailure(path, written.error().description);
                                         });
}

void EditorMarkdownDocument::print()
{
    EditorTextView* view = textView();
    if (!isMarkdown() || !view) {
        QApplication::beep();
        return;
    }
    // A pane's editor has no Markdown mode, hence no preview.
    if (const EditorMarkdownMode* mode = EditorFeatures::find<EditorMarkdownMode>(m_editor); mode && mode->preview()) {
        mode->preview()->print();
        return;
    }
    MarkdownPreviewController::printOffscreen(renderRequest(view->string(), m_editor.document().get()));
}

// ---- commands

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = MarkdownCommandIds::exportMarkdownHTML, .title = "匯出 Markdown HTML…", .toolbar = {.symbol = "square.and.arrow.up"}, .enabling = CommandEnabling::document},
    {.id = MarkdownCommandIds::exportMarkdownPDF, .title = "匯出 Markdown PDF…", .toolbar = {.symbol = "doc.richtext"}, .enabling = CommandEnabling::document},
    {.id = MarkdownCommandIds::printMarkdown, .title = "列印 Markdown 預覽…", .key = key(ctrl | opt | cmd, "p").onLinux(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R))},
};

} // namespace

void EditorMarkdownDocument::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    // Exporting and printing render the document as Markdown: nothing to do
    // for a tab of plain text or code.
    const auto markdownOnly = [](const CommandContext& context) {
        return CommandState{.enabled = EditorFeatures::of<EditorMarkdownDocument>(*context.editor).isMarkdown()};
    };
    for (const auto& [selector, method] : {std::pair{MarkdownCommandIds::exportMarkdownHTML, &EditorMarkdownDocument::exportHTML},
                                           std::pair{MarkdownCommandIds::exportMarkdownPDF, &EditorMarkdownDocument::exportPDF},
                                           std::pair{MarkdownCommandIds::printMarkdown, &EditorMarkdownDocument::print}}) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [method](const CommandContext& context) { (EditorFeatures::of<EditorMarkdownDocument>(*context.editor).*method)(); }, markdownOnly);
    }
}
