/*
 * Checks the HTML body made from Markdown, the sanitizer for raw HTML inside it, and the placing
 * of highlighted code tokens. Body tests send a snippet through the page renderer and look for
 * fragments that must or must not appear, while sanitizer tests compare the complete output. The
 * remaining tests call the HTML renderer and the escape rewriter directly. Most tests are tables
 * run by a loop, and a failure prints the input, so a new case usually needs just a new row.
 */
#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownEscapeRewriter.h>
#include <Korvex/Markdown/MarkdownHTMLRenderer.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/Markdown/RawHTMLSanitizer.h>

#include <gtest/gtest.h>

namespace {

// Builds a fresh request for each call, so no setting carries over from one case to the next.
// Fields not set here keep their defaults.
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
    // Holds the plain pointer, so the list has to outlive the returned highlighter.
    return [extensionsSeen](const QString& code, const QString& extension, qsizetype limit) {
        EXPECT_EQ(limit, 200000);
        // Recorded before the search for words, so a block without a keyword still leaves its
        // extension here.
        if (extensionsSeen)
            extensionsSeen->append(extension);
        QList<MarkdownCodeToken> tokens;
        // The tokens come out grouped by word, every "int" before the first "return", and so not
        // necessarily in text order; the renderer has to cope with that. The search matches
        // substrings, so "print" would give a token for its "int" as well.
        for (const QString word : {QStringLiteral("int"), QStringLiteral("return")}) {
            for (qsizetype at = code.indexOf(word); at >= 0; at = code.indexOf(word, at + 1))
                tokens.append({{at, word.size()}, QStringLiteral("keyword")});
        }
        return tokens;
    };
}

// One snippet with the fragments its HTML must hold and those it must not. Fragments are enough
// because the surrounding markup is not what a case is about; an empty list checks nothing.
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
        // Ignores case, unlike the check above, so that a forbidden "javascript:" is also found
        // when it is spelled "JavaScript:".
        for (const QString& fragment : c.absent)
            EXPECT_FALSE(html.contains(fragment, Qt::CaseInsensitive)) << c.markdown << "\nholds: " << fragment.toStdString() << "\nin: " << html.toStdString();
    }
}

// The output is compared as a whole, so anything the sanitizer adds, drops or escapes differently
// fails the case.
struct SanitizerCase {
    const char* input;
    const char* output;
};

void expectSanitized(const std::initializer_list<SanitizerCase>& cases)
{
    for (const SanitizerCase& c : cases)
        EXPECT_EQ(RawHTMLSanitizer::sanitize(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
}

} // namespace

TEST(MarkdownBody, TextLinksAndPunctuation)
{
    // The script schemes are rewritten to "unsafe:" in prose as well as in links. A link that had
    // one keeps its text but carries the rewritten address in data-source instead of href, so a
    // click has nowhere to go.
    expectBodies({
        {"a < b & c", false, {"<p>a &lt; b &amp; c</p>"}, {}},
        {"`<br>`", false, {"<code>&lt;br&gt;</code>"}, {}},
        {"\"quotes\" -- and --- dashes...", false, {"<p>\u201cquotes\u201d \u2013 and \u2014 dashes\u2026</p>"}, {}},
        {"[l](javascript:alert(1)) and JavaScript: in prose, VBScript:x", false,
         {"<a data-source=\"unsafe:alert(1)\">l</a>", "unsafe: in prose", "unsafe:x"}, {"javascript:", "vbscript:", "href=\"unsafe"}},
        {"[x](https://example.com/a?b=1&c=2 \"T\")", false, {"<a href=\"https://example.com/a?b=1&amp;c=2\" title=\"T\">x</a>"}, {}},
        {"~~gone~~ **b** *i*", false, {"<del>gone</del> <strong>b</strong> <em>i</em>"}, {}},
        {"- [x] done\n- [ ] todo", false,
         {"<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>", "<li><input type=\"checkbox\" disabled=\"\" /> todo</li>"}, {}},
        {"| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |", false,
         {"<th align=\"left\">a</th>", "<th align=\"center\">b</th>", "<td align=\"right\">3</td>"}, {}},
        {"", false, {}, {"<nav", "<section", "<details", "<p>"}},
    });
    // The fragments above cannot prove emptiness, so this asks for it directly.
    EXPECT_TRUE(body("").isEmpty());
}

TEST(MarkdownBody, CodeBlocks)
{
    // Gathers the extensions over the whole table, in the order of the rows.
    QStringList extensions;
    // The class keeps the language as the writer spelled it, while the highlighter is given the
    // extension: "C++" gives language-C++ and "cpp". Anything after the first word of the fence
    // line is ignored. A mermaid block, in any case, becomes a div with its source both as text
    // and, escaped, in data-source.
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
    // Five entries for eight blocks: the fence without a language, the indented code and the
    // mermaid diagram do not reach the highlighter. Adding a row with a language above means
    // adding its extension here.
    EXPECT_EQ(extensions, (QStringList{"cpp", "cs", "py", "r", "js"}));
}

TEST(MarkdownBody, RawHTMLOffIsShownAsText)
{
    // A raw block must not gain a paragraph around it, hence the absent "<p>&lt;div". An inline
    // tag stays within the paragraph it was written in.
    expectBodies({
        {"<div>hi</div>", false, {"&lt;div&gt;hi&lt;/div&gt;"}, {"<div", "<p>&lt;div"}},
        {"para <b>x</b>", false, {"<p>para &lt;b&gt;x&lt;/b&gt;</p>"}, {"<b>"}},
        {"<script>alert(1)</script>", false, {"&lt;script&gt;alert(1)&lt;/script&gt;"}, {"<script"}},
    });
}

TEST(MarkdownBody, RawHTMLOnIsSanitized)
{
    // Tags that survive are marked data-raw, which sets them apart from the markup the renderer
    // makes itself. A script block goes together with its content. Inside a paragraph Markdown
    // treats each tag as a piece of its own, so the tags go and "alert(1)" stays behind as
    // harmless-looking prose. Addresses are judged after their entities are decoded:
    // "jav&#x61;script:" is refused like the plain spelling, and the link remains without href.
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
    // A dropped element takes its content along when its end tag exists; without one just the tag
    // goes, so "<script>never closed" leaves "never closed". A tag that has no ">" swallows the
    // rest of the input. Numeric references count without ";" too: "&#0000106avascript" reads as
    // "javascript", because "a" ends the digits. 1114112 is one past the last code point and
    // becomes U+FFFD. In text, known entities stay as written while a bare "&" or an unknown name
    // is escaped.
    expectSanitized({
        {"<svg/onload=alert(1)>", ""},
        {"<svg><g/onload=alert(2)//<p>", ""},
        {"<img src=x onerror=alert(1)>", "<img src=\"x\" data-raw>"},
        {"<IMG SRC=\"jav&#x09;ascript:alert(1)\">", "<img data-raw>"},
        {"<img src=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert(1)\">", "<img data-raw>"},
        {"<img src=\"&#0000106avascript:x\">", "<img data-raw>"},
        {"<a href=\"&#1114112;\">x</a>", "<a href=\"\xef\xbf\xbd\" data-raw>x</a>"},
        {"<a href='vbscript:x' title='a\"b'>t</a>", "<a title=\"a&quot;b\" data-raw>t</a>"},
        {"<a href=\"data:text/html,x\">t</a>", "<a data-raw>t</a>"},
        {"<a href=\"file:///etc/hosts\">t</a><img src=\"FILE:///x.png\">", "<a data-raw>t</a><img data-raw>"},
        {"<a href=\"irc://e.net/c\">i</a><a href=\"tel:+1\">t</a>",
         "<a href=\"irc://e.net/c\" data-raw>i</a><a href=\"tel:+1\" data-raw>t</a>"},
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
    });
}

TEST(RawHTMLSanitizer, EntitiesInAttributesAreDecodedOnceAndEscapedOnce)
{
    // Decoding happens once: "&amp;copy;" becomes "&copy;", not the sign, and is then written as
    // "&amp;copy;" again. "&notit;" is not read as "&not" followed by "it;", since a letter
    // follows the short name. References from 0x80 to 0x9F follow the Windows-1252 table as HTML
    // demands, so "&#x80;" is the euro sign and "&#150;" an en dash. One name can stand for two
    // code points, as "&ngE;" does.
    expectSanitized({
        {"<a href=\"caf&eacute;.html\">x</a>", "<a href=\"caf\xc3\xa9.html\" data-raw>x</a>"},
        {"<a href=\"&ouml;&Ouml;&#xe4;&#228;\">x</a>", "<a href=\"\xc3\xb6\xc3\x96\xc3\xa4\xc3\xa4\" data-raw>x</a>"},
        // Legacy names without ";" count only when no "=", letter or digit follows.
        {"<a title=\"&copy 1 &copy=1 &copyx &amp;copy; &notin; &notit;\">x</a>",
         "<a title=\"\xc2\xa9 1 &amp;copy=1 &amp;copyx &amp;copy; \xe2\x88\x89 &amp;notit;\" data-raw>x</a>"},
        {"<a href=\"?a=1&amp=2&lt=3\">x</a>", "<a href=\"?a=1&amp;amp=2&amp;lt=3\" data-raw>x</a>"},
        {"<a title=\"&ngE;&#x80;&#150;&unknown;\">x</a>", "<a title=\"\xe2\x89\xa7\xcc\xb8\xe2\x82\xac\xe2\x80\x93&amp;unknown;\" data-raw>x</a>"},
        // Names the old short table lacked still cannot hide a scheme.
        {"<a href=\"javascript&NewLine;&colon;x\">x</a>", "<a data-raw>x</a>"},
        {"<a href=\"jav&Tab;ascript&#58;x\">x</a>", "<a data-raw>x</a>"},
        {"<img src=\"data&colon;text/html,x\" alt=\"&lt;b&gt;\">", "<img alt=\"&lt;b&gt;\" data-raw>"},
    });
}

// Names in any case, as a browser compares them: the first attribute of a name
// counts even where it is refused, and a name that lowers to a known one is it.
TEST(RawHTMLSanitizer, NamesAreReadInAnyCaseAndTheFirstAttributeCounts)
{
    // Names come out in lower case and values in double quotes, however they were written. In the
    // third row "Title=z" is dropped as a repeat of "title=x", and the onclick between them
    // changes nothing.
    expectSanitized({
        {"<a href=\"javascript:x\" HREF=\"https://ok.example\">t</a>", "<a data-raw>t</a>"},
        {"<b TITLE=\"one\" title=\"two\">x</b>", "<b title=\"one\" data-raw>x</b>"},
        {"<a title=x onclick=y Title=z href=#a>t</a>", "<a title=\"x\" href=\"#a\" data-raw>t</a>"},
        {"<td COLSPAN=2 colspan=3 Align=left>", "<td colspan=\"2\" align=\"left\" data-raw>"},
        {"<mar\u212A>k</MAR\u212A>", "<mark data-raw>k</mark>"}, // the Kelvin sign lowers to "k"
        {"<SVG>gone</SVG >kept<NoScript>gone</noSCRIPT>kept", "keptkept"},
    });
}

// Inputs that used to cost time growing with the square of their length; they
// must come out right at sizes where that took seconds to minutes.
TEST(RawHTMLSanitizer, PathologicalFragments)
{
    // Large enough that each input exceeds a hundred thousand characters. No time is asserted: a
    // return to quadratic work shows as a test that takes very long, not as a failed comparison.
    constexpr int kCount = 20000;
    const auto repeated = [](const char* piece, int count) { return QString::fromUtf8(piece).repeated(count); };
    struct Case {
        QString input;
        QString output;
    };
    // The names a0 to a19999 all differ, so looking for a repeated name by walking through the
    // earlier ones would get slower with each attribute.
    QString manyAttributes = QStringLiteral("<b");
    for (int i = 0; i < kCount; ++i)
        manyAttributes += QStringLiteral(" a%1").arg(i);
    // The one permitted attribute stands last, so it is found only if the whole tag is read.
    manyAttributes += QStringLiteral(" title=t>x");
    // In the third input the first "</svg " has no ">" anywhere after it, so it takes everything
    // behind it along and a single "x" is left. In the last one the only end tag closes the first
    // "<math>", and the 19999 others vanish as its content.
    const Case cases[] = {
        // Dropped elements that never close, each followed by end tags of others.
        {QStringLiteral("<div>\n") + repeated("<svg></b>", kCount), QStringLiteral("<div data-raw>\n") + repeated("</b>", kCount)},
        {repeated("<script>a</style>", kCount), repeated("a", kCount)},
        // End tags that never finish.
        {QStringLiteral("<svg>") + repeated("x</svg ", kCount), QStringLiteral("x")},
        {manyAttributes, QStringLiteral("<b title=\"t\" data-raw>x")},
        // A dropped element that does close, after many that do not.
        {repeated("<math>", kCount) + QStringLiteral("gone</math>kept"), QStringLiteral("kept")},
    };
    // Prints the first 40 characters, as a full input would flood the log.
    for (const Case& c : cases)
        EXPECT_EQ(RawHTMLSanitizer::sanitize(c.input), c.output) << c.input.left(40).toStdString();
}

TEST(MarkdownBody, MarkdownLinksFollowTheRawHTMLAddressPolicy)
{
    // A refused address moves unchanged from href or src to data-source, whereas the sanitizer
    // removes such an attribute from raw tags altogether. Text, title and alt survive, and the alt
    // text is flattened: "a *b* `c`" becomes "a b c". The check applies to inline links,
    // autolinks, images and references alike, and a refused link may still contain an image that
    // is allowed.
    expectBodies({
        {"[x](data:text/html,<b>) [y](FILE:///etc/passwd \"t\") <data:text/html;base64,PHNjcmlwdD4=>", false,
         {"<a data-source=\"data:text/html,&lt;b&gt;\">x</a>", "<a title=\"t\" data-source=\"FILE:///etc/passwd\">y</a>",
          "<a data-source=\"data:text/html;base64,PHNjcmlwdD4=\">data:text/html;base64,PHNjcmlwdD4=</a>"},
         {"href"}},
        {"[ref]\n\n[ref]: file:///home/u/.ssh/id_rsa", false, {"<a data-source=\"file:///home/u/.ssh/id_rsa\">ref</a>"}, {"href"}},
        {"![a *b* `c`](file:///etc/hosts) ![d](data:text/html,x)", false,
         {"<img alt=\"a b c\" data-source=\"file:///etc/hosts\" />", "<img alt=\"d\" data-source=\"data:text/html,x\" />"},
         {"src="}},
        {"[**in** ![i](data:image/png;base64,AA)](file:///x)", false,
         {"<a data-source=\"file:///x\"><strong>in</strong> <img src=\"data:image/png;base64,AA\" alt=\"i\" /></a>"}, {"href"}},
        // Every other scheme keeps its destination: the page only hands clicks to the application.
        {"<irc://irc.example.net/chan> [t](tel:+4930123) [c](x-notes:open/1) [f](ftp://x)", false,
         {"<a href=\"irc://irc.example.net/chan\">irc://irc.example.net/chan</a>", "<a href=\"tel:+4930123\">t</a>",
          "<a href=\"x-notes:open/1\">c</a>", "<a href=\"ftp://x\">f</a>"},
         {"data-source"}},
        {"[h](https://e.com) [m](mailto:a@b.c) [k](korvex://open?path=/x) [r](../a.md#x) <https://e.com/a>", false,
         {"<a href=\"https://e.com\">h</a>", "<a href=\"mailto:a@b.c\">m</a>", "<a href=\"korvex://open?path=/x\">k</a>",
          "<a href=\"../a.md#x\">r</a>", "<a href=\"https://e.com/a\">"},
         {"data-source"}},
        // The same with raw HTML allowed: the markup standing in is not sanitized away.
        {"[x](data:text/html,y) <b>b</b>", true, {"<a data-source=\"data:text/html,y\">x</a>", "<b data-raw>b</b>"}, {"href"}},
    });
}

TEST(MarkdownBody, PlaceholdersInsideTagsStayAsWritten)
{
    // Formulas and footnote references are replaced by tokens while Markdown is formatted. In text
    // a token turns into a span or a sup element, but inside an attribute it must turn back into
    // what was written, since markup there would break the tag. So "![$x$](a.png) and $y$" has the
    // alt text "$x$" and one formula, y. Within an address the restored source is percent-encoded
    // like the rest, "\a{b}" giving "%5Ca%7Bb%7D". No KORVEXMATH token may be left in the notes,
    // which are added after the text.
    expectBodies({
        {"[price](https://shop.example/?min=$5&max=$10)", false,
         {"<a href=\"https://shop.example/?min=$5&amp;max=$10\">price</a>"}, {"math"}},
        {"![$x$](a.png) and $y$", false,
         {"<img src=\"a.png\" alt=\"$x$\" />", "<span class=\"math-inline\" data-tex=\"y\">y</span>"}, {"data-tex=\"x\""}},
        {"[t](a.html \"costs $1 or $2\")", false, {"<a href=\"a.html\" title=\"costs $1 or $2\">t</a>"}, {"math"}},
        {"[t](b.html \"see [^a]\") and[^a]\n\n[^a]: note", false,
         {"<a href=\"b.html\" title=\"see [^a]\">t</a>", "and<sup class=\"footnote-ref\""}, {"title=\"see <sup"}},
        {"[t](x$\\a{b}$.html)", false, {"<a href=\"x$%5Ca%7Bb%7D$.html\">t</a>"}, {"math"}},
        {"<a title=\"$x$ & [^n]\">a $y$</a>[^n]\n\n[^n]: n", true,
         {"<a title=\"$x$ &amp; [^n]\" data-raw>a <span class=\"math-inline\" data-tex=\"y\">y</span></a><sup"}, {}},
        // Formulas in the notes appended after the text: in a note's text and in its identifier.
        {"a[^n]\n\n[^n]: see $x^2$", false,
         {"data-footnote=\"n\">see <span class=\"math-inline\" data-tex=\"x^2\">x^2</span> <a href=\"#fnref-1\">"},
         {"KORVEXMATH"}},
        {"a[^$y$]\n\n[^$y$]: n", false, {"data-footnote=\"$y$\">n <a"}, {"KORVEXMATH"}},
        // A formula in a script address must not slip past the neutralizing step.
        {"[x](javascript:$a$)", false, {"data-source=\"unsafe:$a$\""}, {"href", "javascript"}},
    });
}

TEST(MarkdownHTMLRenderer, HighlightedCodePlacesTokensInOrder)
{
    // Returns the given tokens whatever code it is asked about, so the table can feed in lists
    // that are unsorted, overlapping or out of range.
    const auto fixed = [](QList<MarkdownCodeToken> tokens) {
        return MarkdownCodeHighlighter([tokens](const QString&, const QString&, qsizetype) { return tokens; });
    };
    struct Case {
        QList<MarkdownCodeToken> tokens;
        const char* html;
    };
    // Tokens are start and length in the unescaped code, where "a<b cd" has "cd" at 4; escaping
    // "<" must not shift them. They are placed by start, and one that overlaps an earlier one is
    // dropped: {1, 3} loses to {0, 3}. With equal starts the first listed wins, even when it is
    // shorter. A token reaching outside the code, such as {5, 3} in six characters, is dropped
    // rather than cut. An unknown kind becomes tok-plain.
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
    // Case does not matter, and a name without a mapping is passed on in lower case as its own
    // extension, as "Haskell" shows.
    const std::pair<const char*, const char*> languages[] = {
        {"JSX", "js"}, {"typescript", "ts"}, {"Python", "py"}, {"zsh", "sh"}, {"C++", "cpp"}, {"c#", "cs"},
        {"objective-c", "m"}, {"golang", "go"}, {"yml", "yaml"}, {"markdown", "md"}, {"Swift", "swift"},
        {"Haskell", "haskell"},
    };
    for (const auto& [language, extension] : languages)
        EXPECT_EQ(MarkdownHTMLRenderer::extensionForLanguage(QString::fromUtf8(language)), QString::fromUtf8(extension)) << language;
    // No language gives no value at all, which differs from an empty extension.
    EXPECT_EQ(MarkdownHTMLRenderer::extensionForLanguage(QString()), std::nullopt);

    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("escape")), QStringLiteral("escape"));
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("regex")), QStringLiteral("regex"));
    // Kinds are matched exactly, with case and without splitting at the dot. Anything else falls
    // back to "plain", so a highlighter's own names do not end up in a class attribute.
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("Keyword")), QStringLiteral("plain"));
    EXPECT_EQ(MarkdownHTMLRenderer::tokenClass(QStringLiteral("keyword.control")), QStringLiteral("plain"));

    // Takes the first word of the fence line, without surrounding spaces, braces, a leading dot or
    // a trailing ";". The case is left alone here; lowering it is up to extensionForLanguage.
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("  python title=x ")), QStringLiteral("python"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("c++;")), QStringLiteral("c++"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QStringLiteral("{.js}")), QStringLiteral("js"));
    EXPECT_EQ(MarkdownEscapeRewriter::codeBlockLanguage(QString()), QString());
}
