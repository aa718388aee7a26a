#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct cmark_node;

// The editable page edits the source as text, so every character it lets the
// user edit must say which source character it shows. After parsing (with
// source positions) this wraps each run of shown text that stands in the
// document character for character in <span data-kx="OFFSET">, OFFSET being
// the document offset (UTF-16 units) of its first character; inline code runs
// get data-kx-code as well. A character written otherwise (an escape, an
// entity, smart punctuation) stands alone in such a span with
// data-kx-atom="LENGTH", the length of its source: it is deleted whole and
// takes no typing inside. What else is shown (placeholders of the pipeline,
// text of references written by their text alone, code blocks, kept raw HTML
// but the text between a block's tags) stays unwrapped: the page refuses
// edits there.
class MarkdownSourceSpans {
public:
    // Where raw HTML written in the document stands, kept through the rewriter.
    struct RawHTMLPlace {
        QList<qsizetype> offsets; // of each line of its text (-1: not placed)
        QString literal;          // its text as written
    };

    // The document offset of [start, start + length) of the parsed text when
    // the document holds exactly that text there; none otherwise.
    using Placement = std::function<std::optional<qsizetype>(qsizetype start, qsizetype length)>;

    // `parsed` is the text the parser was fed, `utf8` its UTF-8 form (the
    // parser's columns count bytes). Rewrites the tree in place; run it after
    // every other rewriting of the tree, since the wrappers are raw inline HTML.
    // `rawHTMLAsText`: the rewriter showed raw HTML as text (its blocks keep
    // their nodes, its inline pieces became text nodes carrying the user data
    // placeRawHTML gave them); its lines then become runs too, marked
    // data-kx-raw ("inline" and "inline-more" for a tag's first and further
    // lines, "first" and "block" for a block's). An autolink's text runs are
    // marked data-kx-auto. The page keeps such text the construct it was
    // when it edits it.
    static void wrap(cmark_node* document, const QString& parsed, const QByteArray& utf8, const Placement& placement,
                     bool rawHTMLAsText = false);

    // Before the rewriter: each raw HTML node gets as user data a pointer to
    // where it stands, held in `places` (which must outlive the tree's use):
    // an inline one that stands in the document as written the document
    // offset of each of its lines, a block the offset of each of its lines
    // that stands at the end of its document line, and its text. With raw
    // HTML kept, the text the sanitizer keeps between a block's tags becomes
    // runs marked data-kx-raw "kept" ("kept-first" on the block's first line).
    static void placeRawHTML(cmark_node* document, const QString& parsed, const QByteArray& utf8, const Placement& placement,
                             std::vector<RawHTMLPlace>& places);

    // Code blocks keep their text one for one, line by line: for each code
    // block in document order, the document offset of each line of its text
    // ("-1" where the line does not stand in the document as it shows, or is
    // empty), comma-separated. Read before the code blocks are rewritten.
    static QStringList codeLines(cmark_node* document, const QString& parsed, const Placement& placement);
    // Puts them on the rewritten code blocks' <code> as data-kx-lines.
    static void markCodeLines(cmark_node* document, const QStringList& lines);

    MarkdownSourceSpans() = delete;
};
