/*
 * Renders pages and checks them as text: the order of their parts, the policy and its nonce, the
 * libraries an export carries, the style sheets and the order of the rendering stages. Helpers
 * build a request with a fixed nonce and pick a single rule out of a style sheet. Where a page is
 * predictable in full, it is compared with a string put together from the renderer's own public
 * pieces, so the test pins how they are joined and not what each one contains.
 */
#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownHTMLRenderer.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/Markdown/MarkdownSourceMarkers.h>

#include <QRegularExpression>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The fixed nonce makes two renderings of one request comparable as whole strings. The nonce test
// clears it again.
MarkdownRenderRequest request(const char* markdown)
{
    MarkdownRenderRequest r;
    r.markdown = QString::fromUtf8(markdown);
    r.nonce = QStringLiteral("N0NCE");
    return r;
}

// The selector must start a line, so asking for "a" does not find a selector that merely ends in
// that letter. The match runs to the last brace on the line. A missing rule gives an empty string,
// which fails the comparison.
QString cssRule(const QString& css, const QString& selector)
{
    const auto match = QRegularExpression(QStringLiteral("(?m)^") + QRegularExpression::escape(selector)
                                          + QStringLiteral(" \\{ [^\\n]*\\}")).match(css);
    return match.captured(0);
}

} // namespace

TEST(MarkdownPage, PiecesInTheirOrder)
{
    MarkdownRenderRequest r = request("# Hi");
    r.theme = MarkdownPageTheme{true, {}};
    const QString preview = MarkdownPageRenderer::renderPage(r);
    const QString head = QStringLiteral(
        "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-N0NCE'; "
        "style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri 'none'; form-action 'none'\">\n"
        "<style>\n");
    const QString scripts = QStringLiteral("</body>\n<script nonce=\"N0NCE\">") + MarkdownPageRenderer::clickScript()
        + QStringLiteral("</script>\n");
    EXPECT_EQ(preview, head + MarkdownPageRenderer::baseStyleSheet() + MarkdownHTMLRenderer::themeOverrideCSS(r.theme)
                           + QStringLiteral("\n</style>\n</head>\n<body><h1>Hi</h1>\n") + scripts + QStringLiteral("\n</html>"));

    // Editing adds source markers, a span around the text and a second script to the same page. Hi
    // starts at offset 2 of "# Hi", which is the number its span carries. The refused-edit note is
    // assigned ahead of the editing script in the same element, so it is set by the time that
    // script runs.
    r.editable = true;
    EXPECT_EQ(MarkdownPageRenderer::renderPage(r),
              head + MarkdownPageRenderer::baseStyleSheet() + MarkdownHTMLRenderer::themeOverrideCSS(r.theme)
                  + QStringLiteral("\n</style>\n</head>\n<body contenteditable=\"true\">")
                  + MarkdownSourceMarkers::marker(u"", 0) + MarkdownSourceMarkers::marker(u"# Hi", 4)
                  + QStringLiteral("<h1><span data-kx=\"2\">Hi</span></h1>\n") + scripts
                  + QStringLiteral("<script nonce=\"N0NCE\">window.__korvexEditRefusedNote = \"")
                  + MarkdownRenderRequest::editRefusedNoteSource() + QStringLiteral("\";")
                  + MarkdownPageRenderer::editableScript() + QStringLiteral("</script>\n</html>"));

    // The export: no theme, no editing, no remote images or raw HTML, same click script.
    const QString exported = MarkdownPageRenderer::renderExportPage(QStringLiteral("# Hi\n\n<b>x</b> ![r](https://e.com/r.png) ![p](//host/p.png)"),
                                                                    std::nullopt, {}, QStringLiteral("N0NCE"));
    // No theme was given, so the style element closes right after the base sheet.
    EXPECT_TRUE(exported.startsWith(head + MarkdownPageRenderer::baseStyleSheet() + QStringLiteral("\n</style>\n</head>\n<body><h1>Hi</h1>")));
    EXPECT_TRUE(exported.endsWith(scripts + QStringLiteral("\n</html>")));
    EXPECT_TRUE(exported.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // Both images count as remote, the one without a scheme too.
    EXPECT_EQ(exported.count(QStringLiteral("<img src=\"data:image/svg+xml;base64,")), 2);
    EXPECT_FALSE(exported.contains(QStringLiteral("contenteditable")));
}

TEST(MarkdownPage, AnExportCarriesTheLibrariesItsBodyNeedsInline)
{
    Vellora::PreviewResources libraries;
    // The variable names serve as marks to look for in the page. This text also holds a closing
    // script tag, which would end the element early if it were copied in as it stands; the tag
    // counts below would then differ by one.
    libraries.katexScript = QStringLiteral("var katexLibrary = '</script><!--<SCRIPT>';");
    libraries.mermaidScript = QStringLiteral("var diagramLibrary = /<!--/;");
    libraries.renderScript = QStringLiteral("var renderScript = 1;");
    // The libraries are captured by reference, so the reset further down takes effect in the last
    // call.
    const auto scriptsOf = [&](const char* markdown) {
        const QString page = MarkdownPageRenderer::renderExportPage(QString::fromUtf8(markdown), std::nullopt, {},
                                                                    QStringLiteral("N0NCE"), libraries);
        // Every script is the page's own and inline: nothing is fetched.
        EXPECT_FALSE(page.contains(QStringLiteral(" src=")));
        EXPECT_FALSE(page.contains(QStringLiteral("<link")));
        // The two counts agree only if no script tag lacks the nonce.
        EXPECT_EQ(page.count(QStringLiteral("<script")), page.count(QStringLiteral("<script nonce=\"N0NCE\">")));
        EXPECT_EQ(page.count(QStringLiteral("<script")), page.count(QStringLiteral("</script>")));
        QStringList found;
        // Results follow the order of this list, not the order in the page, and the expected lists
        // below do the same.
        for (const char* name : {"katexLibrary", "diagramLibrary", "renderScript"}) {
            if (page.contains(QLatin1String(name)))
                found << QString::fromLatin1(name);
        }
        return found;
    };
    const QStringList none, math{QStringLiteral("katexLibrary"), QStringLiteral("renderScript")},
        diagram{QStringLiteral("diagramLibrary"), QStringLiteral("renderScript")},
        both{QStringLiteral("katexLibrary"), QStringLiteral("diagramLibrary"), QStringLiteral("renderScript")};
    EXPECT_EQ(scriptsOf("# Plain\n\nA price of 5 dollars.\n"), none);
    EXPECT_EQ(scriptsOf("Inline $a^2$.\n"), math);
    EXPECT_EQ(scriptsOf("$$\n\\int x\n$$\n"), math);
    EXPECT_EQ(scriptsOf("```mermaid\ngraph TD; A-->B\n```\n"), diagram);
    EXPECT_EQ(scriptsOf("$a$\n\n```mermaid\ngraph TD; A-->B\n```\n"), both);

    // Without the render script the libraries would draw nothing: none is carried.
    libraries.renderScript.reset();
    EXPECT_EQ(scriptsOf("$a$\n\n```mermaid\ngraph TD; A-->B\n```\n"), none);
}

// Inside a script, a comment opening followed by a script tag makes an HTML parser pass over the
// next closing tag, so these openings are escaped as well as the end tag. In a JavaScript string
// or regular expression \x3C means the same character; elsewhere it would be a syntax error, so
// the comparison 1 < 2 must stay as it is. Matching ignores case and takes longer names too, as in
// scripts.
TEST(MarkdownPage, InlineScriptTextKeepsTheElementClosedOnlyByItsOwnEnd)
{
    const std::pair<const char*, const char*> cases[] = {
        {"var a = 1 < 2;", "var a = 1 < 2;"},
        {"s = '</script>';", "s = '\\x3C/script>';"},
        {"s = '</SCRIPT >';", "s = '\\x3C/SCRIPT >';"},
        {"s = '<!--<script>';", "s = '\\x3C!--\\x3Cscript>';"},
        {"r = /<!--(?:-?>)/;", "r = /\\x3C!--(?:-?>)/;"},
        {"s = '<scripts>';", "s = '\\x3Cscripts>';"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(MarkdownPageRenderer::inlineScriptText(QString::fromLatin1(script)), QString::fromLatin1(expected)) << script;
}

TEST(MarkdownPage, EveryPageGetsItsOwnNonceAndRemoteImagesWidenThePolicy)
{
    MarkdownRenderRequest r = request("x");
    // With an empty nonce the renderer makes its own, a new one for each page.
    r.nonce.clear();
    const QRegularExpression nonce(QStringLiteral("'nonce-([A-Za-z0-9+/=]{16,})'"));
    const auto first = nonce.match(MarkdownPageRenderer::renderPage(r));
    const auto second = nonce.match(MarkdownPageRenderer::renderPage(r));
    ASSERT_TRUE(first.hasMatch() && second.hasMatch());
    EXPECT_NE(first.captured(1), second.captured(1));
    EXPECT_TRUE(MarkdownPageRenderer::renderPage(r).contains(QStringLiteral("<script nonce=\"")));

    EXPECT_TRUE(MarkdownPageRenderer::contentSecurityPolicy(QStringLiteral("n"), true).contains(QStringLiteral("img-src data: http: https:;")));
}

TEST(MarkdownPage, BaseStyleSheetCoversTheTokenClassesInBothSchemes)
{
    const QString css = MarkdownPageRenderer::baseStyleSheet();
    EXPECT_TRUE(css.startsWith(QStringLiteral(":root { color-scheme: light dark; }")));
    EXPECT_TRUE(css.endsWith(u'\n'));
    // The space and brace after the name keep a longer class name from being counted. The two
    // matches are one rule for each colour scheme.
    for (const char* token : {"comment", "string", "number", "keyword", "type", "function", "variable", "constant", "operator",
                              "property", "parameter", "decorator", "preprocessor", "tag", "attribute", "module",
                              "punctuation", "regex"})
        EXPECT_EQ(css.count(QStringLiteral(".tok-%1 {").arg(QString::fromLatin1(token))), 2) << token;
    EXPECT_FALSE(css.contains(QStringLiteral(".tok-escape")));
    EXPECT_FALSE(css.contains(QStringLiteral(".tok-plain")));
}

TEST(MarkdownThemeCSS, ColoursFromTheThemeOrItsDefaults)
{
    EXPECT_TRUE(MarkdownHTMLRenderer::themeOverrideCSS(std::nullopt).isEmpty());

    const QString dark = MarkdownHTMLRenderer::themeOverrideCSS(MarkdownPageTheme{true, {}});
    EXPECT_TRUE(dark.startsWith(QStringLiteral("body { background: #1e1e1e !important; color: #d4d4d4 !important; }\n"
                                               "a { color: #4ec9b0 !important; }\n"
                                               "code, pre { background: #2a2d2e !important; color: #d4d4d4 !important; }\n"
                                               "blockquote { color: #858585 !important; border-left-color: #404040 !important; }\n")));
    EXPECT_TRUE(dark.contains(QStringLiteral(".footnotes { color: #858585 !important; }.tok-comment { color: #6a9955 !important; }\n")));
    EXPECT_TRUE(dark.endsWith(QStringLiteral(".tok-regex { color: #d16969 !important; }\n"
                                             ":root { color-scheme: dark !important; }\n")));
    // The 18 equals the number of token names in the base style sheet test, so a new token class
    // changes both tests.
    EXPECT_EQ(dark.count(QStringLiteral(".tok-")), 18);

    // The values with 3, 4 and 6 hex digits are accepted. The word red, the value with a g and the
    // one with 7 digits fall back to defaults, so the body becomes #000000 on #ffffff and numbers
    // #b5cea8. The namespace colour serves both links and module tokens.
    const MarkdownPageTheme light{false, {{"namespace", "#123456"}, {"background", "red"}, {"foreground", "#12345g"},
                                          {"keyword", "#abc"}, {"string", "#abcd"}, {"number", "#1234567"}}};
    const QString css = MarkdownHTMLRenderer::themeOverrideCSS(light);
    EXPECT_EQ(cssRule(css, QStringLiteral("body")), QStringLiteral("body { background: #ffffff !important; color: #000000 !important; }"));
    EXPECT_EQ(cssRule(css, QStringLiteral("a")), QStringLiteral("a { color: #123456 !important; }"));
    EXPECT_TRUE(css.contains(QStringLiteral(".tok-module { color: #123456 !important; }")));
    EXPECT_TRUE(css.contains(QStringLiteral(".tok-keyword { color: #abc !important; }")));
    EXPECT_TRUE(css.contains(QStringLiteral(".tok-string { color: #abcd !important; }")));
    EXPECT_TRUE(css.contains(QStringLiteral(".tok-number { color: #b5cea8 !important; }")));
    EXPECT_TRUE(css.contains(QStringLiteral(".tok-type { color: #4ec9b0 !important; }")));
    EXPECT_EQ(cssRule(css, QStringLiteral("th")), QStringLiteral("th { background: #f3f4f6 !important; }"));
    // The engine's own scroll bars follow the theme, not the desktop.
    EXPECT_EQ(cssRule(css, QStringLiteral(":root")), QStringLiteral(":root { color-scheme: light !important; }"));
}

TEST(MarkdownPage, StagesRunInTheirOrder)
{
    // Front matter, math in a heading, a footnote, a table of contents: each
    // stage's output lands where the later stages expect it, and the scheme
    // replacement never reaches text that was taken out before parsing.
    MarkdownRenderRequest r = request("---\nlink: javascript:x\n---\n# A $javascript:y$\n\n## B[^1]\n\n[^1]: javascript:z\n");
    const QString body = MarkdownPageRenderer::renderBody(r);
    EXPECT_TRUE(body.startsWith(QStringLiteral("<details class=\"frontmatter\" data-source=\"---\nlink: javascript:x\n---\">"
                                               "<summary>Front Matter</summary><table><tr><th>link</th><td>javascript:x</td></tr>"
                                               "</table></details><nav class=\"toc\"><strong>Contents</strong>")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<h1 id=\"md-heading-1\">A <span class=\"math-inline\" data-tex=\"javascript:y\">")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("<li id=\"fn-1\" data-footnote=\"1\">javascript:z <a href=\"#fnref-1\">\u21a9</a></li></ol></section>")));
}

TEST(MarkdownPage, RenderJobsMayRunAtOnce)
{
    // Render jobs run on a global queue, several at a time: the parser's
    // extension table, the shared patterns and the compiled-in page texts must
    // be safe to reach from any thread.
    MarkdownRenderRequest r = request("---\na: b\n---\n# T $x$\n\n| a |\n|---|\n| ~~b~~ |\n\n- [x] t[^1]\n\n[^1]: n\n\n## U\n");
    // The vector has its full size before a thread starts, so each thread writes its own element
    // and nothing moves in memory.
    std::vector<QString> pages(6);
    std::vector<std::thread> threads;
    // The index is copied because the loop goes on changing it while threads run. The rest is
    // captured by reference and must outlive them, which the joins below ensure.
    for (size_t i = 0; i < pages.size(); ++i)
        threads.emplace_back([&, i] { pages[i] = MarkdownPageRenderer::renderPage(r); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& page : pages)
        EXPECT_EQ(page, pages.front());
    // Equality alone would also hold for six empty pages, so the struck-out text and the ticked
    // task are looked for as well.
    EXPECT_TRUE(pages.front().contains(QStringLiteral("<del>b</del>")));
    EXPECT_TRUE(pages.front().contains(QStringLiteral("checked")));
}
