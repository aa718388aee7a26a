#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownEscapeRewriter.h>
#include <Korvex/Markdown/MarkdownFormatCache.h>
#include <Korvex/Markdown/MarkdownFormatter.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Many runs' worth of Markdown with every kind of block, so that edits land
// before, inside and after blocks that reach across blank lines.
QString longDocument()
{
    QString text = QStringLiteral("Title\n=====\n\nFirst words with a note[^a] and $x^2$ inline.\n\n");
    for (int section = 0; section < 40; ++section) {
        text += QStringLiteral(
                    "## Section %1\n\n"
                    "Prose of section %1 with **bold**, `code`, $y_%1$ and a [link](#md-heading-2).\n"
                    "A second line of the same paragraph.\n\n"
                    "- item one\n- item two\n\n  continued after a blank line\n\n"
                    "1. first\n2. second\n\n"
                    "| a | b |\n| --- | --- |\n| %1 | two |\n\n"
                    "```cpp\nint x = %1;\n\n// a blank line above, inside the fence\n```\n\n"
                    "    indented code %1\n\n    still code\n\n"
                    "> quoted\n> lines\n\n"
                    "$$\n\\sum_{k=1}^{%1} k\n$$\n\n"
                    "<div>\nraw block\n</div>\n\n"
                    "Setext heading %1\n---\n\n"
                    "---\n\n")
                    .arg(section);
    }
    text += QStringLiteral("[^a]: The note.\n");
    return text;
}

MarkdownRenderRequest requestFor(const QString& markdown)
{
    MarkdownRenderRequest request;
    request.markdown = markdown;
    request.nonce = QStringLiteral("N0NCE");
    return request;
}

// Renders the text through the cache and alone; they must be the same page.
void expectSamePage(MarkdownFormatCache& cache, const QString& markdown, const QString& what)
{
    const MarkdownRenderRequest request = requestFor(markdown);
    const QString cached = MarkdownPageRenderer::renderPage(request, &cache);
    const QString fresh = MarkdownPageRenderer::renderPage(request);
    if (cached == fresh)
        return;
    qsizetype at = 0;
    while (at < cached.size() && at < fresh.size() && cached.at(at) == fresh.at(at))
        ++at;
    ADD_FAILURE() << what.toStdString() << ": pages differ at " << at << "\n cached: "
                  << cached.mid(std::max<qsizetype>(0, at - 80), 200).toStdString()
                  << "\n fresh:  " << fresh.mid(std::max<qsizetype>(0, at - 80), 200).toStdString();
}

} // namespace

TEST(MarkdownFormatCache, RunsJoinToTheWholeText)
{
    const QString text = longDocument();
    const MarkdownEscapeRewriter rewriter;
    const auto runs = MarkdownFormatter::runs(text, rewriter, 0);
    ASSERT_TRUE(runs);
    EXPECT_GT(runs->size(), 20);
    QString html;
    qsizetype expectedStart = 0;
    for (const MarkdownFormattedRun& run : *runs) {
        EXPECT_EQ(run.start, expectedStart);
        expectedStart += run.length;
        // Each run formats alone as it does within the text.
        EXPECT_EQ(MarkdownFormatter::html(text.sliced(run.start, run.length), rewriter), run.html);
        html += run.html;
    }
    EXPECT_EQ(expectedStart, text.size());
    EXPECT_EQ(html, MarkdownFormatter::html(text, rewriter));
    // Line breaks the parser counts otherwise are not split.
    EXPECT_FALSE(MarkdownFormatter::runs(QStringLiteral("a\r\n\r\nb"), rewriter, 1));
}

// Each edit is applied to the page the one before it left, through one cache.
TEST(MarkdownFormatCache, AnEditedPageEqualsAFreshRender)
{
    struct Edit {
        const char* what;
        const char* find;  // the edit goes in after the first occurrence of this
        const char* remove; // this much is taken out there (its text)
        const char* insert;
    };
    const Edit edits[] = {
        {"a character in prose", "Prose of section 20 ", "", "x"},
        {"a fence opened that swallows the rest", "## Section 12\n\n", "", "```\n"},
        {"the fence closed again", "## Section 12\n\n", "```\n", ""},
        {"a blank line removed, joining a paragraph to a list", "A second line of the same paragraph.\n", "\n", ""},
        {"the blank line back", "A second line of the same paragraph.\n", "", "\n"},
        {"an indent that continues the block before", "## Section 30\n\n", "", "    "},
        {"the indent removed", "## Section 30\n\n", "    ", ""},
        {"a heading added, renumbering the contents", "Prose of section 5 ", "", "\n\n# New heading\n\n"},
        {"a heading removed", "Prose of section 5 ", "\n\n# New heading\n\n", ""},
        {"a formula added, renumbering the tokens after it", "Prose of section 8 ", "", "$z$ "},
        {"a display formula opened across blocks", "## Section 9\n\n", "", "$$\n"},
        {"it closed again", "## Section 9\n\n$$\n", "", "$$\n\n"},
        {"a footnote reference added", "Prose of section 15 ", "", "[^a] "},
        {"a footnote definition added before the others", "## Section 16\n\n", "", "[^b]: Another note.\n\n"},
        {"a reference definition added", "## Section 17\n\n", "", "[ref]: https://example.com\n\n"},
        {"and used far above", "Prose of section 2 ", "", "[ref] "},
        {"the definition removed", "## Section 17\n\n", "[ref]: https://example.com\n\n", ""},
        {"a setext underline under a paragraph", "A second line of the same paragraph.\n", "", "===\n"},
        {"a list item interrupting a paragraph", "A second line of the same paragraph.\n", "===\n", "- lazy\n"},
        {"a raw block opened", "## Section 25\n\n", "", "<!--\n"},
        {"an HTML comment closed much later", "## Section 28\n\n", "", "-->\n"},
        {"the text's last characters", "[^a]: The note.", "", " More."},
        {"front matter added", "Title\n", "", ""},
    };
    MarkdownFormatCache cache;
    QString text = longDocument();
    expectSamePage(cache, text, QStringLiteral("the first page"));
    for (const Edit& edit : edits) {
        const QString find = QString::fromUtf8(edit.find);
        const qsizetype at = text.indexOf(find);
        ASSERT_GE(at, 0) << edit.what;
        const qsizetype position = at + find.size();
        const QString remove = QString::fromUtf8(edit.remove);
        ASSERT_EQ(text.mid(position, remove.size()), remove) << edit.what;
        text.replace(position, remove.size(), QString::fromUtf8(edit.insert));
        expectSamePage(cache, text, QString::fromUtf8(edit.what));
    }
    // Front matter goes before the cache's text: the body beneath it is kept.
    text.prepend(QStringLiteral("---\ntitle: T\n---\n"));
    expectSamePage(cache, text, QStringLiteral("front matter"));
}

// Random edits of characters that open and close blocks, anywhere.
TEST(MarkdownFormatCache, RandomEditsKeepThePageRight)
{
    const QStringList pieces{QStringLiteral("\n"), QStringLiteral("\n\n"), QStringLiteral("```"), QStringLiteral("    "),
                             QStringLiteral("- "), QStringLiteral("> "), QStringLiteral("# "), QStringLiteral("$"),
                             QStringLiteral("$$"), QStringLiteral("<div>"), QStringLiteral("|"), QStringLiteral("---"),
                             QStringLiteral("x"), QStringLiteral("1. "), QStringLiteral("<!--"), QStringLiteral("-->")};
    QRandomGenerator random(38);
    MarkdownFormatCache cache;
    QString text = longDocument();
    for (int step = 0; step < 150; ++step) {
        const qsizetype position = random.bounded(int(text.size() + 1));
        if (random.bounded(3) == 0 && position < text.size())
            text.remove(position, random.bounded(1, 12));
        else
            text.insert(position, pieces.at(random.bounded(int(pieces.size()))));
        expectSamePage(cache, text, QStringLiteral("step %1").arg(step));
        if (HasFailure())
            return;
    }
}

TEST(MarkdownFormatCache, ATypedCharacterFormatsAFewRunsOnly)
{
    MarkdownFormatCache cache;
    // The cache sees the text after footnote definitions are taken out.
    const QString part = longDocument().remove(QStringLiteral("[^a]: The note.\n"));
    QString text;
    while (text.size() < 200'000)
        text += part;
    const MarkdownEscapeRewriter rewriter;
    cache.html(text, rewriter);
    EXPECT_EQ(cache.lastFormattedLength(), text.size());
    text.insert(text.indexOf(QStringLiteral("Prose of section 20 ")), u'x');
    EXPECT_EQ(cache.html(text, rewriter), MarkdownFormatter::html(text, rewriter));
    EXPECT_LT(cache.lastFormattedLength(), 4 * MarkdownFormatCache::runLength);
    // Other settings format everything again.
    const MarkdownEscapeRewriter raw{true, {}};
    EXPECT_EQ(cache.html(text, raw), MarkdownFormatter::html(text, raw));
    EXPECT_EQ(cache.lastFormattedLength(), text.size());
}

// An edit on the first line of a run that joins it to the block before it,
// which ends the run before.
TEST(MarkdownFormatCache, AnEditOnARunsFirstLineReachesTheRunBefore)
{
    struct Case {
        const char* what;
        const char* before; // the last block of the run before
        const char* typed;  // typed at the start of the next run
    };
    const Case cases[] = {
        {"an indent continues indented code", "    code", "    "},
        {"an indent continues a list item", "- item", "  "},
        {"a quote marker continues a quote", "> quoted", "> "},
    };
    // The block before starts within the first run and the next one past its
    // length, so a run starts at the next one.
    const QString paragraph = QStringLiteral("Filler paragraph, long enough to fill a run of its own.\n\n");
    QString filler;
    while (filler.size() + paragraph.size() < MarkdownFormatCache::runLength)
        filler += paragraph;
    for (const Case& c : cases) {
        MarkdownFormatCache cache;
        const QString before = QString::fromUtf8(c.before) + QString(MarkdownFormatCache::runLength - filler.size(), u'x');
        QString text = filler + before + QStringLiteral("\n\nnext block\n\nlast block\n");
        expectSamePage(cache, text, QString::fromUtf8(c.what));
        text.insert(text.indexOf(QStringLiteral("next block")), QString::fromUtf8(c.typed));
        expectSamePage(cache, text, QString::fromUtf8(c.what));
    }
}
