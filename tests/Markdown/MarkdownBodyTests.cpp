#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownEscapeRewriter.h>
#include <Korvex/Markdown/MarkdownHTMLRenderer.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/Markdown/RawHTMLSanitizer.h>

#include <gtest/gtest.h>

namespace {

QString body(const char* markdown, bool allowRawHTML = false, const MarkdownCodeHighlighter& highlighter = {})
{
    MarkdownRenderRequest request;
    request.markdown = QString::fromUtf8(markdown);
    request.allowRawHTML = allowRawHTML;
    request.highlighter = highlighter;
    return MarkdownPageRenderer::renderBody(request);
}

// Each keyword of the code becomes one token, the rest plain: enough to see
// where spans land.
MarkdownCodeHighlighter keywordHighlighter(QStringList* extensionsSeen = nullptr)
{
    return [extensionsSeen](const QString& code, const QString& extension, qsizetype limit) {
        EXPECT_EQ(limit, 200000);
        if (extensionsSeen)
            extensionsSeen->append(extension);
        QList<MarkdownCodeToken> tokens;
        for (const QString word : {QStringLiteral("int"), QStringLiteral("return")}) {
            for (qsizetype at = code.indexOf(word); at >= 0; at = code.indexOf(word, at + 1))
                tokens.append({{at, word.size()}, QStringLiteral("keyword")});
        }
        return tokens;
    };
}

struct BodyCase {
    const char* markdown;
    bool allowRawHTML;
    QStringList present;
    QStringList absent;
};

void expectBodies(const std::initializer_list<BodyCase>& cases, const MarkdownCodeHighlighter& highlighter = {})
{
    for (const BodyCase& c : cases) {
        const QString html = body(c.markdown, c.allowRawHTML, highlighter);
        for (const QString& fragment : c.present)
            EXPECT_TRUE(html.contains(fragment)) << c.markdown << "\nlacks: " << fragment.toStdString() << "\nin: " << html.toStdString();
        for (const QString& fragment : c.absent)
            EXPECT_FALSE(html.contains(fragment, Qt::CaseInsensitive)) << c.markdown << "\nholds: " << fragment.toStdString() << "\nin: " << html.toStdString();
    }
}

} // namespace

TEST(MarkdownBody, TextLinksAndPunctuation)
{
    expectBodies({
        {"a < b & c", false, {"<p>a &lt; b &amp; c</p>"}, {}},
        {"`<br>`", false, {"<code>&lt;br&gt;</code>"}, {}},
        {"\"quotes\" -- and --- dashes...", false, {"<p>\u201cquotes\u201d \u2013 and \u2014 dashes\u2026</p>"}, {}},
        {"[l](javascript:alert(1)) and JavaScript: in prose, VBScript:x", false,
         {"<a href=\"unsafe:alert(1)\">l</a>", "unsafe: in prose", "unsafe:x"}, {"javascript:", "vbscript:"}},
        {"[x](https://example.com/a?b=1&c=2 \"T\")", false, {"<a href=\"https://example.com/a?b=1&amp;c=2\" title=\"T\">x</a>"}, {}},
        {"~~gone~~ **b** *i*", false, {"<del>gone</del> <strong>b</strong> <em>i</em>"}, {}},
        {"- [x] done\n- [ ] todo", false,
         {"<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>", "<li><input type=\"checkbox\" disabled=\"\" /> todo</li>"}, {}},
        {"| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |", false,
         {"<th align=\"left\">a</th>", "<th align=\"center\">b</th>", "<td align=\"right\">3</td>"}, {}},
        {"", false, {}, {"<nav", "<section", "<details", "<p>"}},
    });
    EXPECT_TRUE(body("").isEmpty());
}

TEST(MarkdownBody, CodeBlocks)
{
    QStringList extensions;
    expectBodies({
        {"```C++\nint x;\n```", false, {"<pre><code class=\"language-C++\"><span class=\"tok-keyword\">int</span> x;\n</code></pre>"}, {}},
        {"```c#\nreturn;\n```", false, {"<code class=\"language-c#\"><span class=\"tok-keyword\">return</span>;"}, {}},
        {"```python title=x\nint\n```", false, {"<code class=\"language-python\">"}, {"title"}},
        {"```{.r a=b}\nint\n```", false, {"<code class=\"language-r\">"}, {}},
        {"```\nint <x>\n```", false, {"<pre><code>int &lt;x&gt;\n</code></pre>"}, {"tok-", "class="}},
        {"    indented int", false, {"<pre><code>indented int\n</code></pre>"}, {"tok-"}},
        {"```Mermaid\ngraph TD\n  A-->B\n```", false,
         {"<div class=\"mermaid\" data-source=\"graph TD\n  A--&gt;B\n\">graph TD\n  A--&gt;B\n</div>"}, {"<pre"}},
        {"- item\n\n  ```js\n  int\n  ```", false, {"<li>", "<code class=\"language-js\"><span class=\"tok-keyword\">int</span>"}, {}},
    }, keywordHighlighter(&extensions));
    EXPECT_EQ(extensions, (QStringList{"cpp", "cs", "py", "r", "js"}));
}

TEST(MarkdownBody, RawHTMLOffIsShownAsText)
{
    expectBodies({
        {"<div>hi</div>", false, {"&lt;div&gt;hi&lt;/div&gt;"}, {"<div", "<p>&lt;div"}},
        {"para <b>x</b>", false, {"<p>para &lt;b&gt;x&lt;/b&gt;</p>"}, {"<b>"}},
        {"<script>alert(1)</script>", false, {"&lt;script&gt;alert(1)&lt;/script&gt;"}, {"<script"}},
    });
}

TEST(MarkdownBody, RawHTMLOnIsSanitized)
{
    expectBodies({
        {"<div onclick=\"x()\" title=\"t\">hi <b>b</b></div>", true, {"<div title=\"t\" data-raw>hi <b data-raw>b</b></div>"}, {"onclick"}},
        {"<script>alert(1)</script>\n\npara", true, {"<p>para</p>"}, {"script", "alert"}},
        {"a <script>alert(1)</script> b", true, {"<p>a alert(1) b</p>"}, {"<script"}},
        {"<iframe src=\"https://e.com\"></iframe>\n\nafter", true, {"<p>after</p>"}, {"iframe", "e.com"}},
        {"<img src=x onerror=alert(1)>", true, {"<img src=\"x\" data-raw>"}, {"onerror", "alert"}},
        {"<a href=\"jav&#x61;script:alert(1)\">x</a>", true, {"<a data-raw>x</a>"}, {"href", "script:"}},
        {"<a href=\"JavaScript:alert(1)\">x</a>", true, {"<a data-raw>x</a>"}, {"href"}},
        {"x <a href=\" jav&Tab;ascript&colon;alert(1)\">y</a>", true, {"<a data-raw>y</a>"}, {"href"}},
        {"<a href=\"https://ok.example/?a=1&amp;b=2\">ok</a>", true, {"<a href=\"https://ok.example/?a=1&amp;b=2\" data-raw>ok</a>"}, {}},
        {"<svg/onload=alert(1)>", true, {}, {"<svg"}},
        {"<div>\n<svg><script>alert(1)</script><text>t</text></svg>\n</div>", true, {"<div data-raw>"}, {"svg", "script", "alert"}},
        {"<!-- note --><p>x</p>", true, {"<p data-raw>x</p>"}, {"note"}},
        {"<p style=\"color:red\" class=\"math-display\" id=\"webkit\">x</p>", true, {"<p data-raw>x</p>"}, {"style", "class", "id="}},
    });
}

TEST(RawHTMLSanitizer, HostileFragments)
{
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"<svg/onload=alert(1)>", ""},
        {"<svg><g/onload=alert(2)//<p>", ""},
        {"<img src=x onerror=alert(1)>", "<img src=\"x\" data-raw>"},
        {"<IMG SRC=\"jav&#x09;ascript:alert(1)\">", "<img data-raw>"},
        {"<img src=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert(1)\">", "<img data-raw>"},
        {"<img src=\"&#0000106avascript:x\">", "<img data-raw>"},
        {"<a href=\"&#1114112;\">x</a>", "<a href=\"\xef\xbf\xbd\" data-raw>x</a>"},
        {"<a href='vbscript:x' title='a\"b'>t</a>", "<a title=\"a&quot;b\" data-raw>t</a>"},
        {"<a href=\"data:text/html,x\">t</a>", "<a data-raw>t</a>"},
        {"<a href=\"mailto:a@b\">m</a><a href=\"korvex://open?path=/x\">k</a><a href=\"#top\">h</a>",
         "<a href=\"mailto:a@b\" data-raw>m</a><a href=\"korvex://open?path=/x\" data-raw>k</a><a href=\"#top\" data-raw>h</a>"},
        {"<img src=\"data:image/png;base64,AA\"><img src=\"data:text/html,x\">", "<img src=\"data:image/png;base64,AA\" data-raw><img data-raw>"},
        {"<style>body{}</style><b>x</b>", "<b data-raw>x</b>"},
        {"<ScRiPt>a</sCrIpT >b", "b"},
        {"<script>never closed", "never closed"},
        {"<b title=\"unterminated>x", ""},
        {"<b", ""},
        {"1 < 2 && 3 > 2 &amp; &copy; &#169; &bogus", "1 &lt; 2 &amp;&amp; 3 &gt; 2 &amp; &copy; &#169; &amp;bogus"},
        {"<unknown attr=1>text</unknown>", "text"},
        {"<br/><hr><br></br>", "<br data-raw><hr data-raw><br data-raw>"},
        {"<td colspan=2 rowspan=\"3\" align=center onmouseover=x>", "<td colspan=\"2\" rowspan=\"3\" align=\"center\" data-raw>"},
        {"<?php echo 1 ?><!DOCTYPE html>x", "x"},
        {"<!---->a<!-->b", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RawHTMLSanitizer::sanitize(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
}

TEST(MarkdownHTMLRenderer, HighlightedCodePlacesTokensInOrder)
{
    const auto fixed = [](QList<MarkdownCodeToken> tokens) {
        return MarkdownCodeHighlighter([tokens](const QString&, const QString&, qsizetype) { return tokens; });
    };
    struct Case {
        QList<MarkdownCodeToken> tokens;
        const char* html;
    };
    const Case cases[] = {
        {{}, "a&lt;b cd"},
        {{{{4, 2}, "function"}, {{0, 1}, "keyword"}}, "<span class=\"tok-keyword\">a</span>&lt;b <span class=\"tok-function\">cd</span>"},
        {{{{0, 3}, "string"}, {{1, 3}, "number"}, {{4, 1}, "made.up"}},
         "<span class=\"tok-string\">a&lt;b</span> <span class=\"tok-plain\">c</span>d"},
        {{{{0, 1}, "comment"}, {{0, 2}, "type"}}, "<span class=\"tok-comment\">a</span>&lt;b cd"},
        {{{{5, 3}, "keyword"}, {{-1, 2}, "keyword"}}, "a&lt;b cd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownHTMLRenderer::highlightCode(QStringLiteral("a<b cd"), QStringLiteral("js"), fixed(c.tokens)),
                  QString::fromUtf8(c.html));
    // No language means no extension, and no highlighter is ever asked.
    EXPECT_EQ(MarkdownHTMLRenderer::highlightCode(QStringLiteral("<"), QString(), fixed({{{0, 1}, "keyword"}})),
              QStringLiteral("&lt;"));
}

TEST(MarkdownHTMLRenderer, LanguagesAndTokenClasses)
{
    const std::pair<const char*, const char*> languages[] = {
        {"JSX", "js"}, {"typescript", "ts"}, {"Python", "py"}, {"zsh", "sh"}, {"C++", "cpp"}, {"c#", "cs"},
        {"objective-c", "m"}, {"golang", "go"}, {"yml", "yaml"}, {"markdown", "md"}, {"Swift", "swift"},
        {"Haskell", "haskell"},
    };
    for (const auto& [language, extension] : languages)
        EXPECT_EQ(MarkdownHTMLRenderer::extensionForLanguage(QString::fromUtf8(language)), QString::fromUtf8(extension)) << language;
    EXPECT_EQ(MarkdownHTMLRenderer::extensionForLanguage(QString()), std::nullopt);

    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("escape")), QStringLiteral("escape"));
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("regex")), QStringLiteral("regex"));
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("Keyword")), QStringLiteral("plain"));
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("keyword.control")), QStringLiteral("plain"));

    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("  python title=x ")), QStringLiteral("python"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("c++;")), QStringLiteral("c++"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("{.js}")), QStringLiteral("js"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QString()), QString());
}
