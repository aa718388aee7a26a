#pragma once

#include "FootnoteProcessor.h"
#include "FrontMatterProcessor.h"
#include "MathProcessor.h"

#include <QString>

#include <optional>

struct MarkdownEscapeRewriter;

// The editable page writes back only the blocks the user changed, so it has
// to know where each block came from. In front of each top-level block's HTML
// stands a comment "kx:" + the block's length + ":" + the base64 of its
// source as UTF-8: the block's lines and what follows them up to the next
// block (blank lines, link definitions, taken-out footnote definitions), in
// the document's own text. A comment "kx:" + 0 + ":" + the base64 of what
// precedes the first block (front matter, leading blank lines) opens the body,
// and "kx-notes" stands in front of the footnotes section. Joined in order,
// the sources are the document. Comments carry no offsets, so a block keeps
// its marker however the blocks around it change. Inside the blocks, each run
// of text that the page may edit as source stands in <span data-kx="N">, N
// being its offset from the start of its block's source (MarkdownSourceSpans).
class MarkdownSourceMarkers {
public:
    struct Marked {
        QString html;         // the formatted blocks, each behind its marker
        QString openingMarker; // goes in front of everything else in the body
    };

    // The formatted HTML of `footnotes.markdown` with markers, the stages'
    // extractions taking its blocks back to `markdown`; none when the blocks
    // cannot be placed (line breaks other than "\n", a rewriter that does not
    // replace blocks one for one).
    static std::optional<Marked> format(const QString& markdown, const FrontMatterProcessor::Extraction& frontMatter,
                                        const MathProcessor::Extraction& math,
                                        const FootnoteProcessor::Extraction& footnotes,
                                        const MarkdownEscapeRewriter& rewriter);

    // Each note's definition line as the document has it ("[^id]: text", its
    // formulas as written), in the notes' order; an empty string for one
    // that cannot be placed in the document. With `textRuns`, where each
    // note's text stands in the document as it is shown (formulas aside).
    static QStringList definitionsAsWritten(const QString& markdown, const FrontMatterProcessor::Extraction& frontMatter,
                                            const MathProcessor::Extraction& math,
                                            const FootnoteProcessor::Extraction& footnotes,
                                            QList<QList<FootnoteProcessor::SourceRun>>* textRuns = nullptr);
    // Every link of the formatted HTML also carries its address as the
    // formatter wrote it, base64 of UTF-8 in data-kx-href: the later stages
    // rewrite script schemes for display, and the editable page writes back
    // the address the author wrote. Runs before those stages.
    static QString keepLinkAddresses(const QString& html);

    static QString marker(QStringView source, qsizetype blockLength);
    static QString notesMarker();

    MarkdownSourceMarkers() = delete;
};
