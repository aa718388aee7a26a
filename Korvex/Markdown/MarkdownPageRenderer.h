#pragma once

#include "MarkdownCodeHighlighter.h"
#include "MarkdownHTMLRenderer.h"
#include "MarkdownPageTheme.h"

#include <Vellora/PreviewResources.h>

#include <QString>

#include <optional>

// What one page is made from. Settings are read by the caller at the moment of
// the render ("AllowRawMarkdownHTML", "AllowRemoteMarkdownImages", the resolved
// editor theme).
struct MarkdownRenderRequest {
    QString markdown;
    std::optional<QString> baseFolder; // the document's folder; none for a document without a file
    bool editable = false;             // the page the user edits in place
    bool allowRawHTML = false;
    bool allowRemoteImages = false;
    std::optional<MarkdownPageTheme> theme;
    MarkdownCodeHighlighter highlighter; // empty: code blocks stay plain
    QString nonce;                       // the page's script nonce; empty: a fresh random one
    // Shown in place of local images past the page's limit and of one too large
    // to embed; the caller passes Localization::string of the source texts.
    QString imageLimitNote = MarkdownHTMLRenderer::imageLimitNote();
    QString imageSizeNote = MarkdownHTMLRenderer::imageSizeNote();
    // Shown on the editable page while an edit in it cannot be written back to
    // the source; the caller passes Localization::string of the source text.
    QString editRefusedNote = editRefusedNoteSource();

    static QString editRefusedNoteSource() { return QStringLiteral("此修改無法寫回原始碼，未套用：請復原，或在原始碼中編輯"); }
};

// Markdown text to the complete preview or export page. Stateless and free of
// side effects (it only reads images inside the base folder), so a render job
// may call it on any thread, several at once.
//
// The page: a fixed head with a Content-Security-Policy that lets only the
// page's own nonce-carrying scripts run, the base style sheet and the theme
// rules, the body, then the click script and, for an editable page, the
// script that writes the user's edits into the source (an edit it cannot
// place shows editRefusedNote and posts nothing). The page's scripts post
// "mdClick" (the clicked block's text) and "mdChanged" (the edited source)
// through window.webkit.messageHandlers. Scripts that the preview
// library adds must carry the same nonce (read it from any page script's
// nonce property) or be injected by the web view itself.
class MarkdownFormatCache;

class MarkdownPageRenderer {
public:
    // With a cache, the page of the previous render through it lends the HTML
    // of its unchanged blocks; the page is the same as without.
    static QString renderPage(const MarkdownRenderRequest& request, MarkdownFormatCache* cache = nullptr);
    // The HTML export: raw HTML and remote images off, no theme, not editable;
    // the click script stays. The page carries those of `libraries` that its
    // body needs (math, diagrams) and the script that typesets and draws with
    // them, inline: opened from disk without network it shows what the preview
    // shows. Without them (or with no formula or diagram) it has no other script.
    static QString renderExportPage(const QString& markdown, const std::optional<QString>& baseFolder,
                                    const MarkdownCodeHighlighter& highlighter, const QString& nonce = {},
                                    const Vellora::PreviewResources& libraries = {});
    // A script's text made safe to stand between <script> and </script>: what
    // would end the element or change how the parser reads it is written with
    // an escape that means the same inside a string, template or pattern.
    static QString inlineScriptText(const QString& script);

    // The body alone, stages 1 to 12: front matter, math, footnotes, parsing,
    // tree rewriting, formatting (math and footnote tokens inside tags put
    // back as written), script schemes, images, table of contents, then math,
    // footnotes and the front-matter box put back where text stands.
    static QString renderBody(const MarkdownRenderRequest& request, MarkdownFormatCache* cache = nullptr);

    // Fonts come only as data addresses: the formulas' fonts travel inside the
    // page, and a font address of any other scheme (a file on a network share)
    // would let a hostile document reach out when the page is opened.
    static QString contentSecurityPolicy(const QString& nonce, bool allowRemoteImages);
    static QString baseStyleSheet();
    static QString clickScript();
    static QString editableScript();

    MarkdownPageRenderer() = delete;
};
