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
    // The KaTeX style sheet with every url(fonts/<file>) it names replaced by a
    // base64 data URL of <root>/Markdown/fonts/<file>; an unreadable font keeps
    // its relative address.
    static std::optional<QString> katexCSS(const QString& root);
    // The text as a double-quoted JavaScript string literal.
    static QString javaScriptString(const QString& text);
    // Adds the style sheet, typesets math and draws diagrams once the document is
    // parsed, then tells the host through __korvexPreview.rendered().
    static QString renderScriptText(const QString& styleSheet);
};

} // namespace Vellora
