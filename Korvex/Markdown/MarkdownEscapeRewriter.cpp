#include "MarkdownEscapeRewriter.h"

#include "MarkdownEscape.h"
#include "MarkdownHTMLRenderer.h"
#include "RawHTMLSanitizer.h"

#include <cmark-gfm.h>

#include <QList>

namespace {

QString literal(cmark_node* node)
{
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

void setLiteral(cmark_node* node, const QString& text)
{
    cmark_node_set_literal(node, text.toUtf8().constData());
}

void replaceNode(cmark_node* old, cmark_node_type type, const QString& text)
{
    cmark_node* replacement = cmark_node_new(type);
    setLiteral(replacement, text);
    cmark_node_replace(old, replacement);
    cmark_node_free(old);
}

} // namespace

QString MarkdownEscapeRewriter::codeBlockLanguage(const QString& info)
{
    const QString trimmed = info.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    QString language;
    for (const QChar c : QStringView(trimmed).left(end)) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'+' || c == u'#')
            language += c;
    }
    return language;
}

QString MarkdownEscapeRewriter::codeBlockHTML(const QString& code, const QString& language) const
{
    if (language.toLower() == QLatin1String("mermaid")) {
        const QString source = markdownEscapeHTML(code);
        return QStringLiteral("<div class=\"mermaid\" data-source=\"") + source + QStringLiteral("\">") + source
            + QStringLiteral("</div>\n");
    }
    const QString attribute =
        language.isEmpty() ? QString() : QStringLiteral(" class=\"language-") + language + u'"';
    return QStringLiteral("<pre><code") + attribute + u'>'
        + MarkdownHTMLRenderer::highlightCode(code, language, highlighter) + QStringLiteral("</code></pre>\n");
}

QString MarkdownEscapeRewriter::sanitizeRawHTML(const QString& html)
{
    return RawHTMLSanitizer::sanitize(html);
}

void MarkdownEscapeRewriter::rewrite(cmark_node* document) const
{
    // Collected first: replacing nodes while the iterator walks them is not safe.
    QList<cmark_node*> nodes;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE)
            nodes.append(node);
    }
    cmark_iter_free(iter);

    for (cmark_node* node : std::as_const(nodes)) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_CODE_BLOCK: {
            const char* info = cmark_node_get_fence_info(node);
            const QString language = codeBlockLanguage(info ? QString::fromUtf8(info) : QString());
            replaceNode(node, CMARK_NODE_HTML_BLOCK, codeBlockHTML(literal(node), language));
            break;
        }
        case CMARK_NODE_HTML_BLOCK:
            // Shown as text, the block stays an HTML block holding escaped text:
            // the tree allows no text directly under the document.
            setLiteral(node, allowRawHTML ? sanitizeRawHTML(literal(node)) : markdownEscapeHTML(literal(node)));
            break;
        case CMARK_NODE_HTML_INLINE:
            if (allowRawHTML)
                setLiteral(node, sanitizeRawHTML(literal(node)));
            else
                replaceNode(node, CMARK_NODE_TEXT, literal(node));
            break;
        default:
            break;
        }
    }
}
