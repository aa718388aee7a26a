#include "MarkdownFormatter.h"

#include "MarkdownEscapeRewriter.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>

QString MarkdownFormatter::html(const QString& markdown, const MarkdownEscapeRewriter& rewriter)
{
    // Registering the extensions writes a process-wide table: once, from any thread.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART);
    cmark_node* document = nullptr;
    {
        // The inline parser keeps the extensions' special characters in one
        // process-wide table that every parse switches on and off again, so two
        // parses at once lose each other's "~" and "|": one parse at a time.
        static std::mutex parsing;
        const std::lock_guard lock(parsing);
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        }
        cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
        document = cmark_parser_finish(parser);
    }

    rewriter.rewrite(document);

    // Unsafe: the rewriter has already turned every raw HTML node into sanitized
    // markup or text, and the formatter would otherwise drop them.
    char* rendered = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
    QString result = QString::fromUtf8(rendered);
    std::free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}
