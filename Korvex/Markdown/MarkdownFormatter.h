#pragma once

#include <QString>

struct MarkdownEscapeRewriter;

// Markdown text to HTML through cmark-gfm: CommonMark with the table,
// strikethrough and task-list extensions and smart punctuation, the tree
// rewritten by the given rewriter before formatting. Raw HTML and link
// addresses reach the output as the rewriter left them; the page stages after
// this one neutralize script addresses.
class MarkdownFormatter {
public:
    static QString html(const QString& markdown, const MarkdownEscapeRewriter& rewriter);

    MarkdownFormatter() = delete;
};
