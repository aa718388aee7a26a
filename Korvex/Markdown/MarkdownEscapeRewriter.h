#pragma once

#include "MarkdownCodeHighlighter.h"

#include <QString>

struct cmark_node;

// The one pass over the parsed Markdown tree before it is formatted: code
// blocks become finished markup (coloured code, or a diagram block for
// "mermaid" fences), raw HTML is either sanitized or turned into text, and a
// link or image whose address the sanitizer would refuse (RawHTMLSanitizer::
// isSafeURL) loses it, keeping it in data-source. Text and inline code need
// nothing here: the formatter escapes them itself.
struct MarkdownEscapeRewriter {
    bool allowRawHTML = false;
    MarkdownCodeHighlighter highlighter;

    // Rewrites the tree in place.
    void rewrite(cmark_node* document) const;

    // A fence's language from its info string: the first word, trimmed, keeping
    // only letters, digits, "-", "_", "+" and "#"; letter case kept.
    static QString codeBlockLanguage(const QString& info);
    // "<pre><code class=\"language-…\">…</code></pre>\n", or for a mermaid fence
    // "<div class=\"mermaid\" data-source=\"…\">…</div>\n"; data-source keeps the
    // diagram's text once the page has drawn it.
    QString codeBlockHTML(const QString& code, const QString& language) const;
    static QString sanitizeRawHTML(const QString& html);
};
