/*
 * Turns a render request into a complete HTML document, for preview or for export. The body is
 * made by setting front matter, formulas and footnotes aside, formatting the remaining Markdown
 * and then putting them back in a fixed order. Around it go the security policy, the styles and
 * the scripts, tied together by one nonce. The body is rendered before the closing part of the
 * page, since an export picks its embedded libraries by what the body holds.
 */
#include "MarkdownPageRenderer.h"

#include "FootnoteProcessor.h"
#include "FrontMatterProcessor.h"
#include "MarkdownEscapeRewriter.h"
#include "MarkdownFormatCache.h"
#include "MarkdownFormatter.h"
#include "MarkdownHTMLRenderer.h"
#include "MarkdownSourceMarkers.h"
#include "MathProcessor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// A resource that cannot be opened ends the program, so callers have no error to handle.
QString resourceText(const char* name)
{
    QFile file(QStringLiteral(":/korvex/markdown/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Markdown page resource %s is missing from the build", name);
    return QString::fromUtf8(file.readAll());
}

// Sixteen bytes from the system's random generator, which make 24 Base64 characters.
QString freshNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64());
}

// In assemble() the exported variant leaves out the theme rules, the editing parts and the remote
// image sources of the policy. renderBody() is not told the variant and follows the request alone.
enum class Variant { preview, exported };

// Whether "script:" may stand in the text, in any case: a plain scan for ":",
// cheaper than two case-insensitive searches of a page that holds none.
// Anything but ASCII counts as a match, in case it folds to one of the letters.
bool mayHoldScriptScheme(QStringView html)
{
    static constexpr char16_t kScript[] = u"script";
    // The search starts at 6 because six letters must fit in front of the colon; this keeps the
    // index below from going negative. "javascript:" and "vbscript:" share those six letters, so
    // one scan serves both.
    for (qsizetype colon = html.indexOf(u':', 6); colon >= 0; colon = html.indexOf(u':', colon + 1)) {
        qsizetype matched = 0;
        while (matched < 6) {
            const char16_t c = html[colon - 6 + matched].unicode();
            // Setting bit 0x20 turns an ASCII capital into its small letter: "S" is 0x53 and
            // becomes 0x73.
            if ((c | 0x20) != kScript[matched] && c < 0x80)
                break;
            ++matched;
        }
        if (matched == 6)
            return true;
    }
    return false;
}

// Escapes the script itself, so callers pass the plain script text.
QString scriptElement(const QString& nonce, const QString& script)
{
    return QStringLiteral("<script nonce=\"") + nonce + QStringLiteral("\">")
        + MarkdownPageRenderer::inlineScriptText(script) + QStringLiteral("</script>\n");
}

// The libraries a page opened on its own needs for what its body holds, then
// the script that uses them. The diagram library is large: only a page with
// diagrams gets it.
QString embeddedLibraries(const QString& body, const Vellora::PreviewResources& libraries, const QString& nonce)
{
    // Without the script that uses them the libraries would do nothing, so none is embedded.
    if (!libraries.renderScript)
        return {};
    // The exact attribute text is looked for, so an element that carries a second class in the
    // same attribute would not count.
    const bool math = body.contains(QLatin1String("class=\"math-inline\""))
        || body.contains(QLatin1String("class=\"math-display\""));
    const bool diagrams = body.contains(QLatin1String("class=\"mermaid\""));
    QString scripts;
    if (math && libraries.katexScript)
        scripts += scriptElement(nonce, *libraries.katexScript);
    if (diagrams && libraries.mermaidScript)
        scripts += scriptElement(nonce, *libraries.mermaidScript);
    if (scripts.isEmpty())
        return {};
    // Inline scripts run in document order, so the script that uses the libraries has to come
    // after them.
    return scripts + scriptElement(nonce, *libraries.renderScript);
}

QString assemble(const MarkdownRenderRequest& request, Variant variant, MarkdownFormatCache* cache = nullptr,
                 const Vellora::PreviewResources& libraries = {})
{
    // The same value must reach the policy and each script element, or the browser refuses to run
    // the script. An empty nonce in the request asks for a fresh one.
    const QString nonce = request.nonce.isEmpty() ? freshNonce() : request.nonce;
    const bool editable = variant == Variant::preview && request.editable;
    const bool remote = variant == Variant::preview && request.allowRemoteImages;
    QString page;
    page += QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta http-equiv=\"Content-Security-Policy\" content=\"");
    page += MarkdownPageRenderer::contentSecurityPolicy(nonce, remote);
    page += QStringLiteral("\">\n<style>\n");
    page += MarkdownPageRenderer::baseStyleSheet();
    if (variant == Variant::preview)
        page += MarkdownHTMLRenderer::themeOverrideCSS(request.theme);
    page += QStringLiteral("\n</style>\n</head>\n<body");
    if (editable)
        page += QStringLiteral(" contenteditable=\"true\"");
    page += u'>';
    const QString body = MarkdownPageRenderer::renderBody(request, cache);
    QString tail = QStringLiteral("</body>\n<script nonce=\"") + nonce + QStringLiteral("\">")
        + MarkdownPageRenderer::clickScript() + QStringLiteral("</script>\n");
    if (variant == Variant::exported)
        tail += embeddedLibraries(body, libraries, nonce);
    if (editable) {
        // A JSON document holds an array or an object, not a bare string, so the note travels in
        // an array of one and the brackets are cut off: ["No"] leaves "No", with its quotes and
        // escapes, ready to be a script literal.
        const QByteArray note = QJsonDocument(QJsonArray{request.editRefusedNote}).toJson(QJsonDocument::Compact);
        // JSON leaves "<" as it is, so a note holding "</script" would end the element without
        // inlineScriptText(). The assignment stands ahead of the editing script, which can then
        // read the note from its first statement on.
        tail += QStringLiteral("<script nonce=\"") + nonce + QStringLiteral("\">")
            + MarkdownPageRenderer::inlineScriptText(QStringLiteral("window.__korvexEditRefusedNote = ")
                                                     + QString::fromUtf8(note.sliced(1, note.size() - 2)) + u';')
            + MarkdownPageRenderer::editableScript() + QStringLiteral("</script>");
    }
    tail += QStringLiteral("\n</html>");
    // The body may run to megabytes: copied once, into a page of its final size.
    page.reserve(page.size() + body.size() + tail.size());
    page += body;
    page += tail;
    return page;
}

} // namespace

QString MarkdownPageRenderer::baseStyleSheet()
{
    // Loaded on first use and kept for the life of the process, like the two scripts below. A
    // local static is initialised under a lock, so concurrent first calls load it once.
    static const QString css = resourceText("base.css");
    return css;
}

QString MarkdownPageRenderer::clickScript()
{
    static const QString script = resourceText("click.js");
    return script;
}

QString MarkdownPageRenderer::editableScript()
{
    static const QString script = resourceText("editable.js");
    return script;
}

QString MarkdownPageRenderer::inlineScriptText(const QString& script)
{
    // "</script" ends the element; "<script" after "<!--" makes the parser look
    // for a second "</script>". \x3C is "<" in every literal and pattern.
    static const QRegularExpression markup(QStringLiteral("<(?=!--|/?script)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = script;
    // Only the "<" is matched, the rest being a lookahead: "</script>" becomes "\x3C/script>". In
    // a replacement a backslash refers to a capture only when a digit follows, so this one goes in
    // as written.
    return text.replace(markup, QStringLiteral("\\x3C"));
}

QString MarkdownPageRenderer::contentSecurityPolicy(const QString& nonce, bool allowRemoteImages)
{
    // What is not listed falls under default-src and is refused. Both values are passed to one
    // arg() call, which fills the places in a single pass, so a "%2" inside the nonce would not be
    // taken for a placeholder.
    return QStringLiteral("default-src 'none'; script-src 'nonce-%1'; style-src 'unsafe-inline'; img-src data:%2; "
                          "font-src data:; base-uri 'none'; form-action 'none'")
        .arg(nonce, allowRemoteImages ? QStringLiteral(" http: https:") : QString());
}

QString MarkdownPageRenderer::renderBody(const MarkdownRenderRequest& request, MarkdownFormatCache* cache)
{
    // Each step reads the Markdown the one before it left, so the footnotes' text may already hold
    // math tokens. The restoring steps below rely on this order.
    const FrontMatterProcessor::Extraction frontMatter = FrontMatterProcessor::extract(request.markdown);
    const MathProcessor::Extraction math = MathProcessor::extract(frontMatter.markdown);
    const FootnoteProcessor::Extraction footnotes = FootnoteProcessor::extract(math.markdown);

    const MarkdownEscapeRewriter rewriter{request.allowRawHTML, request.highlighter};
    // The editable page marks where its blocks came from; its blocks are
    // formatted anew each time, the cache holding no markers.
    const std::optional<MarkdownSourceMarkers::Marked> marked = request.editable
        ? MarkdownSourceMarkers::format(request.markdown, frontMatter, math, footnotes, rewriter)
        : std::nullopt;
    // When the blocks of an editable page cannot be placed, marked is empty and the text is
    // formatted as for any other page, through the cache if there is one.
    QString html = marked  ? marked->html
        : cache           ? cache->html(footnotes.markdown, rewriter)
                          : MarkdownFormatter::html(footnotes.markdown, rewriter);
    // Footnotes first: a footnote's identifier may hold a math token.
    html = FootnoteProcessor::restoreInTags(footnotes.notes, html);
    // The script address and image stages below read what stands inside tags, so tokens there are
    // put back first.
    html = MathProcessor::restoreInTags(math.expressions, html);
    if (request.editable)
        html = MarkdownSourceMarkers::keepLinkAddresses(html);

    // The replacement works on plain text, not on parsed addresses, so "javascript:" in a sentence
    // is shown as "unsafe:" too.
    if (mayHoldScriptScheme(html)) {
        html.replace(QStringLiteral("javascript:"), QStringLiteral("unsafe:"), Qt::CaseInsensitive);
        html.replace(QStringLiteral("vbscript:"), QStringLiteral("unsafe:"), Qt::CaseInsensitive);
    }
    html = MarkdownHTMLRenderer::inlineLocalImages(html, request.baseFolder, request.allowRemoteImages, request.imageLimitNote,
                                                    request.imageSizeNote);
    // Runs before the notes and the front matter are added, so the contents list is built without
    // them and the front matter ends up above it.
    html = MarkdownHTMLRenderer::injectTOC(html);
    // Formulas last: the notes appended here may hold them, in their text and
    // in the identifiers they write into attributes.
    if (marked && !footnotes.notes.isEmpty())
        html += MarkdownSourceMarkers::notesMarker();
    QList<QList<FootnoteProcessor::SourceRun>> noteTextRuns;
    // The notes as written are needed only where they can be edited. Their source runs are asked
    // for only when the blocks were placed; otherwise the list stays empty.
    const QStringList definitions = request.editable && !footnotes.notes.isEmpty()
        ? MarkdownSourceMarkers::definitionsAsWritten(request.markdown, frontMatter, math, footnotes,
                                                      marked ? &noteTextRuns : nullptr)
        : QStringList();
    html = FootnoteProcessor::inject(footnotes.notes, html, definitions, noteTextRuns);
    html = MathProcessor::restoreInTags(math.expressions, html);
    html = MathProcessor::inject(math.expressions, html, request.editable);
    // What is prepended last stands first: the front matter goes in here and the opening marker
    // after it, so the marker leads the body.
    if (!frontMatter.html.isEmpty())
        html.prepend(frontMatter.html);
    // A page whose blocks could not be placed is one run: the whole document
    // is its source.
    if (marked)
        html.prepend(marked->openingMarker);
    else if (request.editable)
        html.prepend(MarkdownSourceMarkers::marker(request.markdown, request.markdown.size()));
    return html;
}

QString MarkdownPageRenderer::renderPage(const MarkdownRenderRequest& request, MarkdownFormatCache* cache)
{
    return assemble(request, Variant::preview, cache);
}

QString MarkdownPageRenderer::renderExportPage(const QString& markdown, const std::optional<QString>& baseFolder,
                                               const MarkdownCodeHighlighter& highlighter, const QString& nonce,
                                               const Vellora::PreviewResources& libraries)
{
    // The fields not set here keep their defaults, and renderBody() reads editing and remote
    // images straight from the request, so those defaults shape an exported body.
    MarkdownRenderRequest request;
    request.markdown = markdown;
    request.baseFolder = baseFolder;
    request.highlighter = highlighter;
    request.nonce = nonce;
    return assemble(request, Variant::exported, nullptr, libraries);
}
