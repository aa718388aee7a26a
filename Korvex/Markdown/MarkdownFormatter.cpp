#include "MarkdownFormatter.h"

#include "MarkdownEscapeRewriter.h"
#include "MarkdownSourceSpans.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

struct Parsed {
    std::unique_ptr<cmark_parser, ParserDeleter> parser;
    std::unique_ptr<cmark_node, NodeDeleter> document;
};

Parsed parse(const QByteArray& utf8, int options = CMARK_OPT_SMART)
{
    // Registering the extensions writes a process-wide table: once, from any thread.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    Parsed parsed;
    parsed.parser.reset(cmark_parser_new(options));
    // The inline parser keeps the extensions' special characters in one
    // process-wide table that every parse switches on and off again, so two
    // parses at once lose each other's "~" and "|": one parse at a time.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parsed.parser.get(), extension);
    }
    cmark_parser_feed(parsed.parser.get(), utf8.constData(), size_t(utf8.size()));
    parsed.document.reset(cmark_parser_finish(parsed.parser.get()));
    return parsed;
}

// Unsafe: the rewriter has already turned every raw HTML node into sanitized
// markup or text, and the formatter would otherwise drop them.
void appendHTML(QByteArray& out, cmark_node* node, cmark_parser* parser)
{
    char* rendered = cmark_render_html(node, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
    out += rendered;
    std::free(rendered);
}

// Where each line starts, by the parser's line number (from 1).
QList<qsizetype> parserLineStarts(const QString& markdown)
{
    QList<qsizetype> lineStarts{0, 0};
    for (qsizetype at = markdown.indexOf(u'\n'); at >= 0; at = markdown.indexOf(u'\n', at + 1))
        lineStarts.append(at + 1);
    return lineStarts;
}

bool blankLine(QStringView line)
{
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

QString MarkdownFormatter::html(const QString& markdown, const MarkdownEscapeRewriter& rewriter)
{
    const Parsed parsed = parse(markdown.toUtf8());
    rewriter.rewrite(parsed.document.get());
    char* rendered = cmark_render_html(parsed.document.get(), CMARK_OPT_UNSAFE,
                                       cmark_parser_get_syntax_extensions(parsed.parser.get()));
    const QString html = QString::fromUtf8(rendered);
    std::free(rendered);
    return html;
}

std::optional<QList<MarkdownFormattedRun>> MarkdownFormatter::runs(const QString& markdown,
                                                                   const MarkdownEscapeRewriter& rewriter,
                                                                   qsizetype minimumLength, const QList<qsizetype>& cuts)
{
    if (markdown.contains(u'\r'))
        return std::nullopt;
    const QList<qsizetype> lineStarts = parserLineStarts(markdown);
    const auto lineText = [&](int line) {
        const qsizetype start = lineStarts.at(line);
        const qsizetype end = line + 1 < lineStarts.size() ? lineStarts.at(line + 1) - 1 : markdown.size();
        return QStringView(markdown).sliced(start, end - start);
    };

    const Parsed parsed = parse(markdown.toUtf8());
    cmark_node* document = parsed.document.get();
    // Where the top-level blocks start, and which of them start afresh; read
    // before the rewriter replaces blocks by new ones without positions.
    QList<qsizetype> blockStarts;
    QList<bool> fresh;
    for (cmark_node* block = cmark_node_first_child(document); block; block = cmark_node_next(block)) {
        const int line = cmark_node_get_start_line(block);
        if (line < 1 || line >= lineStarts.size())
            return std::nullopt;
        blockStarts.append(blockStarts.isEmpty() ? 0 : lineStarts.at(line));
        fresh.append(blockStarts.size() > 1 && line > 1 && blankLine(lineText(line - 1)));
    }
    rewriter.rewrite(document);

    QList<MarkdownFormattedRun> runs;
    QByteArray html;
    qsizetype runStart = 0;
    qsizetype nextCut = 0;
    const auto closeRun = [&](qsizetype end) {
        runs.append({runStart, end - runStart, QString::fromUtf8(html)});
        html.clear();
        runStart = end;
    };
    qsizetype index = 0;
    for (cmark_node* block = cmark_node_first_child(document); block; block = cmark_node_next(block), ++index) {
        // The rewriter replaces blocks one for one; anything else and the
        // positions read before no longer fit.
        if (index >= blockStarts.size())
            return std::nullopt;
        const qsizetype start = blockStarts.at(index);
        while (nextCut < cuts.size() && cuts.at(nextCut) < start)
            ++nextCut;
        const bool wanted = nextCut < cuts.size() && cuts.at(nextCut) == start;
        if (fresh.at(index) && (wanted || start - runStart >= minimumLength))
            closeRun(start);
        appendHTML(html, block, parsed.parser.get());
    }
    if (index != blockStarts.size())
        return std::nullopt;
    closeRun(markdown.size());
    return runs;
}

std::optional<QList<MarkdownFormattedRun>> MarkdownFormatter::blocks(const QString& markdown,
                                                                     const MarkdownEscapeRewriter& rewriter,
                                                                     const MarkdownSourceSpans::Placement& placement)
{
    if (markdown.contains(u'\r'))
        return std::nullopt;
    const QList<qsizetype> lineStarts = parserLineStarts(markdown);
    const QByteArray utf8 = markdown.toUtf8();
    // Inline source positions only where they are used: they cost a pass.
    const Parsed parsed = parse(utf8, placement ? CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS : CMARK_OPT_SMART);
    cmark_node* document = parsed.document.get();
    // Read before the rewriter replaces blocks by new ones without positions.
    QList<MarkdownFormattedRun> blocks;
    for (cmark_node* block = cmark_node_first_child(document); block; block = cmark_node_next(block)) {
        const int first = cmark_node_get_start_line(block);
        int last = cmark_node_get_end_line(block);
        // An HTML block that its end condition closes is reported as ending
        // one line early: its lines are those of its text.
        if (cmark_node_get_type(block) == CMARK_NODE_HTML_BLOCK) {
            const char* literal = cmark_node_get_literal(block);
            const size_t length = literal ? std::strlen(literal) : 0;
            const int lines = int(std::count(literal, literal + length, '\n')) + (length && literal[length - 1] != '\n' ? 1 : 0);
            last = std::max(last, first + lines - 1);
        }
        // A setext heading may be reported as ending on a later block's line.
        if (cmark_node* next = cmark_node_next(block); next && cmark_node_get_start_line(next) > first)
            last = std::min(last, cmark_node_get_start_line(next) - 1);
        if (first < 1 || first >= lineStarts.size() || last < first)
            return std::nullopt;
        const qsizetype start = lineStarts.at(first);
        qsizetype end = last + 1 < lineStarts.size() ? lineStarts.at(last + 1) : markdown.size();
        while (end > start && (markdown.at(end - 1) == u'\n' || markdown.at(end - 1) == u' ' || markdown.at(end - 1) == u'\t'))
            --end;
        blocks.append({start, end - start, {}});
    }
    const QStringList codeLines = placement ? MarkdownSourceSpans::codeLines(document, markdown, placement) : QStringList();
    std::vector<MarkdownSourceSpans::RawHTMLPlace> rawPlaces;
    if (placement)
        MarkdownSourceSpans::placeRawHTML(document, markdown, utf8, placement, rawPlaces);
    rewriter.rewrite(document);
    if (placement) {
        MarkdownSourceSpans::wrap(document, markdown, utf8, placement, !rewriter.allowRawHTML);
        MarkdownSourceSpans::markCodeLines(document, codeLines);
    }
    qsizetype index = 0;
    QByteArray html;
    for (cmark_node* block = cmark_node_first_child(document); block; block = cmark_node_next(block), ++index) {
        if (index >= blocks.size())
            return std::nullopt;
        html.clear();
        appendHTML(html, block, parsed.parser.get());
        blocks[index].html = QString::fromUtf8(html);
    }
    if (index != blocks.size())
        return std::nullopt;
    return blocks;
}
