#pragma once

#include <QString>

#include <optional>

namespace Vellora {

// The page libraries a pane reads once, when it is created, from the "Markdown"
// folder below its resource root. A file that is missing or not valid UTF-8 is
// absent: a missing script leaves out its library, a missing KaTeX style sheet
// leaves out the whole render script.
struct PreviewResources {
    std::optional<QString> katexScript;
    std::optional<QString> mermaidScript;
    std::optional<QString> renderScript;

    static PreviewResources load(const QString& root);

    // <root>/Markdown/<name>.<extension> as UTF-8 text.
    static std::optional<QString> resourceString(const QString& name, const QString& extension, const QString& root);
    // The KaTeX style sheet with its fonts inside it: in each font source list,
    // a url(fonts/<file>.woff2) becomes a base64 data URL of
    // <root>/Markdown/fonts/<file>.woff2, and every other url(fonts/...) (the
    // WOFF and TrueType copies, a font that cannot be read) is left out. The
    // page's policy allows fonts from data URLs only: a relative address would
    // be asked of the document's folder and refused.
    static std::optional<QString> katexCSS(const QString& root);
    // The text as a double-quoted JavaScript string literal.
    static QString javaScriptString(const QString& text);
    // Adds the style sheet, typesets math and draws diagrams once the document is
    // parsed, then tells the host through __korvexPreview.rendered().
    static QString renderScriptText(const QString& styleSheet);
};

} // namespace Vellora
