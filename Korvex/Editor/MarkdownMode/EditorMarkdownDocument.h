#pragma once

#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QObject>

#include <optional>

class CommandRegistry;
class Document;
class EditorTextView;
class EditorViewController;

// What any editor showing a Markdown document does with it, a pane's as well as
// its window's: its text view's Markdown editing (list continuation) follows
// the document's kind, and the document is exported as HTML or PDF and printed.
// The commands sent while a pane has the focus thus act on the pane's document.
// The window's toolbar and preview are EditorMarkdownMode's. A child of its editor.
class EditorMarkdownDocument : public QObject {
    Q_OBJECT
public:
    explicit EditorMarkdownDocument(EditorViewController& editor);

    // Registers the export and print commands, enabled for Markdown documents only.
    static void registerCommands(CommandRegistry& registry);

    // Whether the editor shows a Markdown document.
    bool isMarkdown() const;

    void exportHTML();
    void exportPDF();
    // Prints the window's open preview, or else a page rendered off screen.
    void print();

    // The render of `markdown`, a text of `document` (none: untitled), without
    // theme or settings: base folder, code colouring and the page's notes.
    static MarkdownRenderRequest renderRequest(const QString& markdown, const Document* document);
    // Code blocks coloured by the tree-sitter layer (no session: any thread).
    static MarkdownCodeHighlighter codeHighlighter();

    // File name proposed for an export: the document's name without extension,
    // or "Markdown", followed by the suffix.
    QString suggestedExportName(const QString& suffix) const;

private:
    void followDocumentKind();
    EditorTextView* textView() const;
    // Where to export, asked with the save panel; none when cancelled.
    std::optional<QString> chooseExportPath(const QString& suffix, const QString& filter) const;
    // Where to export the shown document: none after a beep when it is not a
    // shown Markdown document, or when the user cancelled the panel.
    std::optional<QString> exportDestination(const QString& suffix, const QString& filter) const;
    void reportExportFailure(const QString& path, const QString& reason);

    EditorViewController& m_editor;
};
