#pragma once

#include "MarkdownSourceSpans.h"

#include <QList>
#include <QString>

#include <optional>

struct MarkdownEscapeRewriter;

// A run of whole top-level blocks of a Markdown text: its range in UTF-16
// units of the text, and its HTML.
struct MarkdownFormattedRun {
    qsizetype start = 0;
    qsizetype length = 0;
    QString html;
};

// Markdown text to HTML through cmark-gfm: CommonMark with the table,
// strikethrough and task-list extensions and smart punctuation, the tree
// rewritten by the given rewriter before formatting. Raw HTML and link
// addresses reach the output as the rewriter left them; the page stages after
// this one neutralize script addresses.
class MarkdownFormatter {
public:
    static QString html(const QString& markdown, const MarkdownEscapeRewriter& rewriter);

    // The same HTML in runs that follow each other over the whole text; joined,
    // their HTML is html()'s. A run starts only where the parser starts afresh:
    // at a top-level block whose previous line is blank, where every block
    // before it is closed and nothing after it can reach back. So a run formats
    // alone as it does within the whole text, and a run whose text is unchanged
    // and that still starts afresh keeps its HTML.
    //
    // A run ends once it holds at least `minimumLength` units, at the next
    // place it may; every offset in `cuts` (ascending) where a run may start
    // starts one. None for a text with line breaks other than "\n", whose lines
    // the parser counts otherwise.
    static std::optional<QList<MarkdownFormattedRun>> runs(const QString& markdown, const MarkdownEscapeRewriter& rewriter,
                                                           qsizetype minimumLength, const QList<qsizetype>& cuts = {});

    // One run per top-level block, its range the block's own lines without
    // the blank lines after it; joined, their HTML is html()'s. None as for runs().
    // With a placement, the shown text that stands in the document as it is
    // carries its document offsets (MarkdownSourceSpans).
    static std::optional<QList<MarkdownFormattedRun>> blocks(const QString& markdown, const MarkdownEscapeRewriter& rewriter,
                                                             const MarkdownSourceSpans::Placement& placement = {});

    MarkdownFormatter() = delete;
};
