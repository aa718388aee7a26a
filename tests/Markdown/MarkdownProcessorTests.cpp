/*
 * Checks three passes over Markdown text: one cuts a leading front matter block out into a
 * collapsed HTML box, the other two swap formulas and footnotes for plain tokens and later put
 * HTML in their place. The token passes share one path: extract() returns the rewritten Markdown
 * with a list of what it took out, and inject() takes that list together with the HTML and fills
 * the tokens in. The table-driven tests compare exact output and stream the input into the
 * message, so a failure names its row. The tests share no state and can run in any order.
 */
#include <Korvex/Markdown/FootnoteProcessor.h>
#include <Korvex/Markdown/FrontMatterProcessor.h>
#include <Korvex/Markdown/MathProcessor.h>

#include "MarkdownTestSupport.h"

#include <gtest/gtest.h>

namespace {

QString rows(const QString& box)
{
    const qsizetype start = box.indexOf(QStringLiteral("<table>"));
    const qsizetype end = box.indexOf(QStringLiteral("</table>"));
    return start < 0 || end < 0 ? QStringLiteral("<none>") : box.mid(start + 7, end - start - 7);
}

} // namespace

TEST(FrontMatterProcessor, CutsTheBlockAndListsItsRows)
{
    struct Case {
        const char* input;
        const char* body;  // nullptr: the input comes back unchanged with no box
        // Not read when body is nullptr.
        const char* rows;
    };
    // The opening line must be exactly "---", so "--- " is refused, while the closing line may
    // have spaces on either side. A row splits at the first colon that has a key before it: "time:
    // 12:30" gives time and 12:30, and "::a:b" gives a and b. A line that lacks a key or a value,
    // such as "note:" or ":x", fills both columns, and a blank line gives no row.
    const Case cases[] = {
        {"---\ntitle: Hello\ntags: a, b\n---\n# Heading\n", "# Heading\n",
         "<tr><th>title</th><td>Hello</td></tr><tr><th>tags</th><td>a, b</td></tr>"},
        {"---\r\ntitle: Hello\r\n---\r\nText\r\n", "Text\n", "<tr><th>title</th><td>Hello</td></tr>"},
        {"# No front matter\r\nText\r\n", nullptr, nullptr},
        {"--- \ntitle: x\n---\n", nullptr, nullptr},
        {"---\ntitle: x\n---  \nBody", "Body", "<tr><th>title</th><td>x</td></tr>"},
        {"---\ntitle: x\n  ---\nBody", "Body", "<tr><th>title</th><td>x</td></tr>"},
        {"---\n---\n", "", ""},
        {"---\n---", nullptr, nullptr},
        {"---\ntime: 12:30\n---\n", "", "<tr><th>time</th><td>12:30</td></tr>"},
        {"---\nnote:\n:x\n   \n---\n", "",
         "<tr><td colspan=\"2\">note:</td></tr><tr><td colspan=\"2\">:x</td></tr>"},
        {"---\n::a:b\n---\n", "", "<tr><th>a</th><td>b</td></tr>"},
        {"---\nv: <b> & \"q\"\n---\n", "", "<tr><th>v</th><td>&lt;b&gt; &amp; &quot;q&quot;</td></tr>"},
        {"---\nA rule, never closed\n", nullptr, nullptr},
        {"---\ntitle: x\n---\rBody", nullptr, nullptr}, // a stray carriage return is no blank
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        const auto result = FrontMatterProcessor::extract(input);
        // Unchanged includes the line endings: input without front matter keeps its "\r\n",
        // whereas the body left after a cut comes back with "\n" alone. There is no box here, so
        // the checks below are skipped.
        if (!c.body) {
            EXPECT_EQ(result.markdown, input) << c.input;
            EXPECT_TRUE(result.html.isEmpty()) << c.input;
            continue;
        }
        EXPECT_EQ(result.markdown, QString::fromUtf8(c.body)) << c.input;
        EXPECT_EQ(rows(result.html), QString::fromUtf8(c.rows)) << c.input;
        EXPECT_TRUE(result.html.startsWith(QStringLiteral("<details class=\"frontmatter\"")));
        EXPECT_TRUE(result.html.endsWith(QStringLiteral("</table></details>")));
        EXPECT_TRUE(result.html.contains(QStringLiteral("><summary>Front Matter</summary><table>")));
        // A details element is collapsed unless it has the open attribute. The search covers the
        // whole box, so a new case must not have " open" in its own text.
        EXPECT_FALSE(result.html.contains(QStringLiteral(" open")));
    }
}

TEST(FrontMatterProcessor, BoxCarriesTheBlockAsWritten)
{
    const auto result = FrontMatterProcessor::extract(QStringLiteral("---\r\na: <1>\r\n  ---\r\nrest"));
    // The source attribute holds both fence lines and the indentation of the closing one, but not
    // the line break after it. Line endings become "\n" and the text is escaped to fit inside the
    // quotes.
    EXPECT_TRUE(result.html.contains(QStringLiteral("data-source=\"---\na: &lt;1&gt;\n  ---\"")));
}

TEST(MathProcessor, ExtractsFormulasOutsideFencedCode)
{
    struct Case {
        const char* input;
        const char* markdown;
        // In order: the token, the formula with outer blanks trimmed, whether it is display math,
        // and the source text with its dollar signs.
        QList<MathProcessor::Expression> expressions;
    };
    using E = MathProcessor::Expression;
    // Tokens count from 0 in reading order, and only a formula that is taken out uses up a number:
    // in "$a$ $ $ $b$ $$c$$" the blank pair stays as text, so b gets 1 and c gets 2. Any two
    // dollars with text between them on a line can pair up, so "$5 and $10." loses "$5 and $" and
    // keeps "10.". A "$$" formula may run over several lines, even across an empty one. A backtick
    // fence shields its content, but a tilde fence, inline code and a backslash do not.
    const Case cases[] = {
        {"Euler: $e^{i\\pi}+1=0$.", "Euler: KORVEXMATH0TOKEN.", {E{"KORVEXMATH0TOKEN", "e^{i\\pi}+1=0", false, "$e^{i\\pi}+1=0$"}}},
        {"$$\\int_0^1 x\\,dx$$", "KORVEXMATH0TOKEN", {E{"KORVEXMATH0TOKEN", "\\int_0^1 x\\,dx", true, "$$\\int_0^1 x\\,dx$$"}}},
        {"$$\na+b\n$$", "KORVEXMATH0TOKEN", {E{"KORVEXMATH0TOKEN", "a+b", true, "$$\na+b\n$$"}}},
        {"It costs $5 and $10.", "It costs KORVEXMATH0TOKEN10.", {E{"KORVEXMATH0TOKEN", "5 and", false, "$5 and $"}}},
        {"$ $ stays", "$ $ stays", {}},
        {"\\$x\\$", "\\KORVEXMATH0TOKEN", {E{"KORVEXMATH0TOKEN", "x\\", false, "$x\\$"}}},
        {"$a$ $ $ $b$ $$c$$", "KORVEXMATH0TOKEN $ $ KORVEXMATH1TOKEN KORVEXMATH2TOKEN",
         {E{"KORVEXMATH0TOKEN", "a", false, "$a$"}, E{"KORVEXMATH1TOKEN", "b", false, "$b$"}, E{"KORVEXMATH2TOKEN", "c", true, "$$c$$"}}},
        {"a $ b\nc", "a $ b\nc", {}},
        {"$$ no end\nnext", "$$ no end\nnext", {}},
        {"$$a\n\nb$$", "KORVEXMATH0TOKEN", {E{"KORVEXMATH0TOKEN", "a\n\nb", true, "$$a\n\nb$$"}}},
        {"```\n$x$\n```\n$y$", "```\n$x$\n```\nKORVEXMATH0TOKEN", {E{"KORVEXMATH0TOKEN", "y", false, "$y$"}}},
        {"~~~\n$x$\n~~~", "~~~\nKORVEXMATH0TOKEN\n~~~", {E{"KORVEXMATH0TOKEN", "x", false, "$x$"}}},
        {"`$x$`", "`KORVEXMATH0TOKEN`", {E{"KORVEXMATH0TOKEN", "x", false, "$x$"}}},
        {"é $ü$ 😀 $v$", "é KORVEXMATH0TOKEN 😀 KORVEXMATH1TOKEN",
         {E{"KORVEXMATH0TOKEN", "ü", false, "$ü$"}, E{"KORVEXMATH1TOKEN", "v", false, "$v$"}}},
    };
    for (const Case& c : cases) {
        const auto result = MathProcessor::extract(QString::fromUtf8(c.input));
        EXPECT_EQ(result.markdown, QString::fromUtf8(c.markdown)) << c.input;
        EXPECT_EQ(result.expressions, c.expressions) << c.input;
    }
}

TEST(MathProcessor, InjectsEscapedMathElements)
{
    // The source text is left out because the output is built from the formula and the display
    // flag.
    const QList<MathProcessor::Expression> expressions{{"KORVEXMATH0TOKEN", "a<b", false},
                                                       {"KORVEXMATH1TOKEN", "\"x\"&y", true}};
    // A token is replaced wherever it occurs, here twice in one paragraph. The formula is written
    // both as an attribute and as the element's text, so quotes are escaped as well as angle
    // brackets and ampersands.
    EXPECT_EQ(MathProcessor::inject(expressions, QStringLiteral("<p>KORVEXMATH0TOKEN and KORVEXMATH0TOKEN</p>KORVEXMATH1TOKEN")),
              QStringLiteral("<p><span class=\"math-inline\" data-tex=\"a&lt;b\">a&lt;b</span> and "
                             "<span class=\"math-inline\" data-tex=\"a&lt;b\">a&lt;b</span></p>"
                             "<div class=\"math-display\" data-tex=\"&quot;x&quot;&amp;y\">&quot;x&quot;&amp;y</div>"));
    // A token the list does not hold, or one the parser dropped, produces nothing.
    EXPECT_EQ(MathProcessor::inject(expressions, QStringLiteral("KORVEXMATH7TOKEN")), QStringLiteral("KORVEXMATH7TOKEN"));
}

TEST(FootnoteProcessor, ExtractsDefinitionsAndReferences)
{
    struct Case {
        const char* input;
        const char* markdown;
        QList<FootnoteProcessor::Note> notes;
    };
    using N = FootnoteProcessor::Note;
    // Numbers follow the order of the definitions, not of the citations: b is defined first and
    // gets 1, although the text cites a before it. If a label is defined twice, both notes are
    // kept and the reference goes to the first. Labels are case-sensitive, and a reference without
    // a definition stays as written. Taking a definition out leaves its line break behind, and
    // this happens inside a code fence too.
    const Case cases[] = {
        {"Text[^a].\n\n[^a]: The note.\n", "TextKORVEXFNREF1TOKEN.\n\n\n", {N{"a", 1, "The note."}}},
        {"[^a]: one\n[^a]: two\nx[^a]", "\n\nxKORVEXFNREF1TOKEN", {N{"a", 1, "one"}, N{"a", 2, "two"}}},
        {"[^b]: first\nx[^a] y[^b]\n[^a]: second", "\nxKORVEXFNREF2TOKEN yKORVEXFNREF1TOKEN\n",
         {N{"b", 1, "first"}, N{"a", 2, "second"}}},
        {"```\n[^c]: in code\n```\n", "```\n\n```\n", {N{"c", 1, "in code"}}},
        {"No definition [^x] here", "No definition [^x] here", {}},
        {"[^x] and [^y]\n[^y]:\tnote  ", "[^x] and KORVEXFNREF1TOKEN\n", {N{"y", 1, "note"}}},
        {"[^A][^a]\n[^a]: lower", "[^A]KORVEXFNREF1TOKEN\n", {N{"a", 1, "lower"}}},
    };
    for (const Case& c : cases) {
        const auto result = FootnoteProcessor::extract(QString::fromUtf8(c.input));
        EXPECT_EQ(result.markdown, QString::fromUtf8(c.markdown)) << c.input;
        EXPECT_EQ(result.notes, c.notes) << c.input;
    }
}

TEST(FootnoteProcessor, InjectsReferencesAndTheSection)
{
    const QList<FootnoteProcessor::Note> notes{{"a", 1, "a <b> c"}, {"unused", 2, "never cited"}};
    const QString html = FootnoteProcessor::inject(notes, QStringLiteral("<p>xKORVEXFNREF1TOKEN yKORVEXFNREF1TOKEN</p>\n"));
    // The number ties a reference to its note, through "#fn-1" and the list item's id; the label
    // appears only in data-footnote. Both citations of a note give this same markup, so one string
    // serves for both.
    const QString reference = QStringLiteral(
        "<sup class=\"footnote-ref\" id=\"fnref-1\" data-footnote=\"a\"><a href=\"#fn-1\">[1]</a></sup>");
    // The section follows the page's own HTML and lists a note that is never cited as well.
    EXPECT_EQ(html, QStringLiteral("<p>x") + reference + QStringLiteral(" y") + reference
                        + QStringLiteral("</p>\n<section class=\"footnotes\"><hr><ol>"
                                         "<li id=\"fn-1\" data-footnote=\"a\">a &lt;b&gt; c <a href=\"#fnref-1\">\u21a9</a></li>"
                                         "<li id=\"fn-2\" data-footnote=\"unused\">never cited <a href=\"#fnref-2\">\u21a9</a></li>"
                                         "</ol></section>"));
    // Without notes no empty section is added.
    EXPECT_EQ(FootnoteProcessor::inject({}, QStringLiteral("<p>x</p>")), QStringLiteral("<p>x</p>"));
}
