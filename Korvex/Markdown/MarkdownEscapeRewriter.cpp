#include "MarkdownEscapeRewriter.h"

#include "MarkdownEscape.h"
#include "MarkdownHTMLRenderer.h"
#include "RawHTMLSanitizer.h"

#include <cmark-gfm.h>

#include <QList>

#include <algorithm>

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
    // What the editable page's spans know of the node goes with it.
    cmark_node_set_user_data(replacement, cmark_node_get_user_data(old));
    cmark_node_replace(old, replacement);
    cmark_node_free(old);
}

QString attributeText(const char* name, const char* value)
{
    if (!value || !*value)
        return {};
    return u' ' + QString::fromLatin1(name) + QStringLiteral("=\"") + markdownEscapeHTML(QString::fromUtf8(value)) + u'"';
}

// The text an image's alt attribute holds: its descendants' text, breaks as blanks.
QString plainText(cmark_node* node)
{
    QString text;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            text += literal(child);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u' ';
            break;
        default:
            text += plainText(child);
        }
    }
    return text;
}

// A link or image whose address the raw-HTML policy refuses loses the address
// in the page, as a raw-HTML one does; data-source keeps it for the editable
// page, which writes the Markdown back as it was written.
void refuseAddress(cmark_node* node)
{
    const char* url = cmark_node_get_url(node);
    const QString source = QStringLiteral(" data-source=\"") + markdownEscapeHTML(QString::fromUtf8(url ? url : ""))
        + u'"';
    const QString title = attributeText("title", cmark_node_get_title(node));
    if (cmark_node_get_type(node) == CMARK_NODE_IMAGE) {
        cmark_node* replacement = cmark_node_new(CMARK_NODE_HTML_INLINE);
        setLiteral(replacement, QStringLiteral("<img alt=\"") + markdownEscapeHTML(plainText(node)) + u'"' + title
                                    + source + QStringLiteral(" />"));
        cmark_node_replace(node, replacement);
        cmark_node_free(node);
        return;
    }
    cmark_node* open = cmark_node_new(CMARK_NODE_HTML_INLINE);
    setLiteral(open, QStringLiteral("<a") + title + source + u'>');
    cmark_node_insert_before(node, open);
    while (cmark_node* child = cmark_node_first_child(node))
        cmark_node_insert_before(node, child);
    cmark_node* close = cmark_node_new(CMARK_NODE_HTML_INLINE);
    setLiteral(close, QStringLiteral("</a>"));
    cmark_node_insert_before(node, close);
    cmark_node_free(node);
}

QList<cmark_node*> nodesOfTypes(cmark_node* document, std::initializer_list<cmark_node_type> types)
{
    // Collected first: replacing nodes while the iterator walks them is not safe.
    QList<cmark_node*> nodes;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark_iter_get_node(iter);
        if (std::find(types.begin(), types.end(), cmark_node_get_type(node)) != types.end())
            nodes.append(node);
    }
    cmark_iter_free(iter);
    return nodes;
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
    const QList<cmark_node*> nodes =
        nodesOfTypes(document, {CMARK_NODE_CODE_BLOCK, CMARK_NODE_HTML_BLOCK, CMARK_NODE_HTML_INLINE});
    for (cmark_node* node : std::as_const(nodes)) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_CODE_BLOCK: {
            const char* info = cmark_node_get_fence_info(node);
            const QString language = codeBlockLanguage(info ? QString::fromUtf8(info) : QString());
            replaceNode(node, CMARK_NODE_HTML_BLOCK, codeBlockHTML(literal(node), language));
            break;
        }
        case CMARK_NODE_HTML_BLOCK: {
            // Shown as text, the block stays an HTML block holding escaped text:
            // the tree allows no text directly under the document. A block may
            // run to megabytes: the text read is let go before the new one is set.
            QString text = literal(node);
            text = allowRawHTML ? sanitizeRawHTML(text) : markdownEscapeHTML(text);
            setLiteral(node, text);
            break;
        }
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

    // Addresses last, so the markup standing in for a refused one is not taken
    // for raw HTML. A refused link hands its children to its parent; a refused
    // image goes with its children.
    for (cmark_node* node : nodesOfTypes(document, {CMARK_NODE_LINK, CMARK_NODE_IMAGE})) {
        const char* url = cmark_node_get_url(node);
        if (!RawHTMLSanitizer::isSafeURL(QString::fromUtf8(url ? url : ""), cmark_node_get_type(node) == CMARK_NODE_IMAGE))
            refuseAddress(node);
    }
}
