// Body markup split into the top-level nodes the web view's parser makes, and
// the change between two block lists. A wrong split would put an edited block
// in the wrong place of the shown page, so anything unsure must refuse.

#include <Vellora/PageBlocks.h>

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Vellora;

namespace {

TEST(PageBlocksTests, BodiesSplitIntoTheirTopLevelNodes)
{
    struct Case {
        const char* body;
        std::vector<const char*> blocks;
    } const cases[] = {
        {"", {}},
        {"<h1 id=\"a\">Title</h1>\n<p>One <em>two</em></p>\n",
         {"<h1 id=\"a\">Title</h1>", "\n", "<p>One <em>two</em></p>", "\n"}},
        // Void elements and self-closing forms of them take no end tag.
        {"<hr />\n<p>a<br>b<img src=\"x.png\" alt=\"\"></p>", {"<hr />", "\n", "<p>a<br>b<img src=\"x.png\" alt=\"\"></p>"}},
        // Quoted attribute values may hold '>' and '<'; tag names any case.
        {"<P title=\"a > b <c>\" data-x='>'>x</p><DIV>y</Div>",
         {"<P title=\"a > b <c>\" data-x='>'>x</p>", "<DIV>y</Div>"}},
        // Nested lists and tables stay one block each.
        {"<ul>\n<li>a<ul><li>b</li></ul></li>\n</ul>\n<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>",
         {"<ul>\n<li>a<ul><li>b</li></ul></li>\n</ul>", "\n",
          "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>"}},
        // Comments are nodes of their own at the top, part of their element inside one.
        {"<!-- note -->text<p><!-- </p> --></p><!---->",
         {"<!-- note -->", "text", "<p><!-- </p> --></p>", "<!---->"}},
        // Raw text runs to its own end tag, whatever it holds.
        {"<style>p > a { }</style><textarea></div></TEXTAREA ><p>after</p>",
         {"<style>p > a { }</style>", "<textarea></div></TEXTAREA >", "<p>after</p>"}},
        // Inside svg, self-closing elements close; a lone '<' is text.
        {"<svg><path d=\"M0\"/><g/></svg>a < b", {"<svg><path d=\"M0\"/><g/></svg>", "a < b"}},
        // Outside svg a self-closing form opens the element all the same.
        {"<div/><p>x</p></div>", {"<div/><p>x</p></div>"}},
        // A block inside a paragraph ends it; the paragraph's end tag then
        // makes an empty one, as the parser does.
        {"<p>a <div class=\"math-display\">x</div> b</p><p></p>",
         {"<p>a ", "<div class=\"math-display\">x</div>", " b", "</p>", "<p></p>"}},
        {"<blockquote><p>a<div>x</div></p></blockquote>", {"<blockquote><p>a<div>x</div></p></blockquote>"}},
        {"<table><tr><td><p>a<div>x</div></p></td></tr></table>", {"<table><tr><td><p>a<div>x</div></p></td></tr></table>"}},
        {"<pre><code class=\"language-cpp\">a &lt; b\n</code></pre>\n",
         {"<pre><code class=\"language-cpp\">a &lt; b\n</code></pre>", "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto blocks = splitBlocks(QString::fromUtf8(c.body));
        ASSERT_TRUE(blocks.has_value());
        QStringList expected;
        for (const char* block : c.blocks)
            expected.append(QString::fromUtf8(block));
        EXPECT_EQ(*blocks, expected);
        EXPECT_EQ(blocks->join(QString()), QString::fromUtf8(c.body));
    }
}

TEST(PageBlocksTests, MarkupThatOnlyARealParserCanSplitIsRefused)
{
    const char* bodies[] = {
        "<p>open",                       // never closed
        "<ul><li>a</ul>",                // closed implicitly by the parser
        "<b><i>x</b></i>",               // misnested
        "</div><p>x</p>",                // a stray end tag, dropped by the parser
        "<p>x</p><script>1</script>",    // a script where the page's own begin
        "<!doctype html><p>x</p>",       // dropped by the parser
        "<?php x ?><p>y</p>",            // a bogus comment
        "<p title=\"never closed>x</p>", // a value that runs to the end
        "<!-- never closed",
        "<style>p {}",                   // raw text without its end tag
        "<plaintext>all the rest",
        "</ >",
        "<p><em>a<div>x</div></em></p>", // the parser closes the paragraph around the emphasis
    };
    for (const char* body : bodies)
        EXPECT_FALSE(splitBlocks(QString::fromUtf8(body)).has_value()) << body;
}

TEST(PageBlocksTests, PagesSplitAroundTheirBody)
{
    const QString page = QStringLiteral("<html><head><style>body{}</style></head><body contenteditable=\"true\">"
                                        "<p>a</p>\n<p>b</p></body>\n<script>x()</script></html>");
    const auto parts = splitPage(page);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->frame.head, QStringLiteral("<html><head><style>body{}</style></head><body contenteditable=\"true\">"));
    EXPECT_EQ(parts->frame.tail, QStringLiteral("</body>\n<script>x()</script></html>"));
    EXPECT_EQ(parts->body, QStringLiteral("<p>a</p>\n<p>b</p>"));
    ASSERT_TRUE(parts->blocks.has_value());
    EXPECT_EQ(parts->blocks->size(), 3);

    EXPECT_FALSE(splitPage(QStringLiteral("<p>no body</p>")).has_value());
    // A body that does not split still comes with its frame.
    const auto unsplit = splitPage(QStringLiteral("<body><p>open</body>"));
    ASSERT_TRUE(unsplit.has_value());
    EXPECT_FALSE(unsplit->blocks.has_value());
    EXPECT_EQ(unsplit->body, QStringLiteral("<p>open"));
}

TEST(PageBlocksTests, ChangesKeepTheCommonEnds)
{
    const auto list = [](const char* letters) {
        QStringList blocks;
        for (const char* c = letters; *c; ++c)
            blocks.append(QString(QChar::fromLatin1(*c)));
        return blocks;
    };
    struct Case {
        const char* shown;
        const char* fresh;
        BlockChange change;
    } const cases[] = {
        {"abcde", "abXde", {2, 1, 1}},
        {"abcde", "abcde", {5, 0, 0}},
        {"abcde", "abde", {2, 1, 0}},
        {"abde", "abcde", {2, 0, 1}},
        {"", "ab", {0, 0, 2}},
        {"ab", "", {0, 2, 0}},
        {"abc", "abcd", {3, 0, 1}},  // appended at the end
        {"abc", "xabc", {0, 0, 1}},  // inserted at the front
        {"aaa", "aa", {2, 1, 0}},    // repeated blocks: the common ends never overlap
        {"abcb", "axyb", {1, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " -> " + c.fresh);
        const QStringList shown = list(c.shown), fresh = list(c.fresh);
        const BlockChange change = diffBlocks(shown, fresh);
        EXPECT_EQ(change, c.change);
        // Applying the change to the shown list gives the fresh one.
        QStringList applied = shown;
        applied.remove(change.start, change.removed);
        for (qsizetype i = 0; i < change.inserted; ++i)
            applied.insert(change.start + i, fresh[change.start + i]);
        EXPECT_EQ(applied, fresh);
    }
}

} // namespace

// Splitting against the blocks of the body before an edit gives the blocks a
// whole split gives, whatever the edit joins, splits or leaves unsplittable.
TEST(PageBlocksTests, AnEditedBodySplitsAsAWholeSplitDoes)
{
    const QString body = QStringLiteral(
        "<h2 id=\"a\">Title</h2>\n<p>one <em>two</em></p>\ntext run\n<!-- note -->"
        "<p>before<div class=\"math-display\">x</div>after</p>\n<ul>\n<li>item</li>\n</ul>\n"
        "<table><tr><td>cell</td></tr></table>\n<pre><code>&lt;b&gt;</code></pre>\n"
        "<svg><circle/></svg>\nlast text");
    const QStringList pieces{QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("<p>new</p>"),
                             QStringLiteral("</p>"), QStringLiteral("<div>"), QStringLiteral("</div>"),
                             QStringLiteral("<!-- c -->"), QStringLiteral("<hr>"), QStringLiteral("<p>"),
                             QStringLiteral("<script>s</script>")};
    QRandomGenerator random(38);
    int compared = 0;
    for (int trial = 0; trial < 400; ++trial) {
        QString before = body;
        for (int edits = random.bounded(3); edits > 0; --edits)
            before.insert(random.bounded(int(before.size() + 1)), pieces.at(random.bounded(int(pieces.size()))));
        const auto shown = splitBlocks(before);
        if (!shown)
            continue;
        QString after = before;
        const qsizetype at = random.bounded(int(after.size() + 1));
        if (random.bounded(3) == 0)
            after.remove(at, random.bounded(1, 8));
        else
            after.insert(at, pieces.at(random.bounded(int(pieces.size()))));
        SCOPED_TRACE((before + QStringLiteral("  ->  ") + after).toStdString());
        EXPECT_EQ(splitBlocks(after, *shown), splitBlocks(after));
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
