/*
 * Pins down the text-level behaviour of a Markdown preview: what happens to a followed link, which
 * script an editing command turns into, and how style sheets and scripts are read from disk for
 * the page. The link and command tests walk tables of inputs and expected results, so a new rule
 * usually means a new row. The resource tests write small files into a temporary folder, load them
 * through PreviewResources and compare the resulting text exactly.
 */
#include <Vellora/LinkPolicy.h>
#include <Vellora/PageCommands.h>
#include <Vellora/PreviewResources.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Vellora;

namespace {

// The activation flag outranks the address: a file URL that is no link activation is allowed,
// while an activated one is reported or jumped to. A jump needs both a fragment and the page's own
// address, so doc.md#usage jumps from doc.md, but plain doc.md is reported as an open.
TEST(LinkPolicyTests, RulesApplyInTheirOrder)
{
    const QUrl filePage(QStringLiteral("file:///notes/doc.md"));
    const QUrl noBase(QStringLiteral("about:blank"));
    struct Case {
        const char* link;
        bool isLink;
        QUrl page;
        LinkDecision expected;
    } const cases[] = {
        // Not a link activation: the pane's own loads, whatever the address.
        {"file:///etc/passwd", false, filePage, LinkDecision::allow},
        {"", true, filePage, LinkDecision::allow},
        // In-page jumps, with and without a file base URL.
        {"file:///notes/doc.md#usage", true, filePage, LinkDecision::jumpInPage},
        {"about:blank#fn1", true, noBase, LinkDecision::jumpInPage},
        // A fragment of another file is that file.
        {"file:///notes/other.md#usage", true, filePage, LinkDecision::reportOpen},
        {"file:///notes/doc.md", true, filePage, LinkDecision::reportOpen},
        {"https://example.com/guide", true, filePage, LinkDecision::openExternally},
        {"HTTP://example.com/", true, filePage, LinkDecision::openExternally},
        {"https://example.com/guide#part", true, noBase, LinkDecision::openExternally},
        {"mailto:someone@example.com", true, filePage, LinkDecision::openExternally},
        {"korvex://open?path=/notes/a.md&line=3", true, filePage, LinkDecision::reportOpen},
        {"KORVEX://open?path=/a", true, noBase, LinkDecision::reportOpen},
        {"ftp://example.com/file", true, filePage, LinkDecision::cancel},
        {"javascript:alert(1)", true, filePage, LinkDecision::cancel},
        {"data:text/html,hi", true, filePage, LinkDecision::cancel},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since the loop carries on after a failed EXPECT.
        SCOPED_TRACE(c.link);
        EXPECT_EQ(decideLink(QUrl(QString::fromUtf8(c.link)), c.isLink, c.page), c.expected);
    }
}

TEST(PageCommandTests, CommandsBecomeTheirScripts)
{
    const QString suffix = QStringLiteral(";document.body.dispatchEvent(new Event('input',{bubbles:true}));");
    struct Case {
        const char* command;
        // An empty optional means the command is refused. Names match exactly, with no trimming or
        // case folding, so "Bold" and "bold " yield nothing.
        std::optional<QString> script; // without the suffix
    } const cases[] = {
        {"bold", QStringLiteral("document.execCommand('bold')")},
        {"list", QStringLiteral("document.execCommand('insertUnorderedList')")},
        {"task", QStringLiteral("document.execCommand('insertHTML', false, '<ul><li><input type=\"checkbox\"> "
                                "</li></ul>')")},
        {"Bold", std::nullopt},
        {"bold ", std::nullopt},
        {"", std::nullopt},
        {"link|a'b\\c", QStringLiteral("document.execCommand('createLink',false,'a\\'b\\\\c')")},
        {"link|", QStringLiteral("document.execCommand('createLink',false,'')")},
        {"table",
         QStringLiteral("document.execCommand('insertHTML', false, '<table><tr><th>Column 1</th><th>Column "
                        "2</th></tr><tr><td>Value</td><td>Value</td></tr></table>')")},
        {"table|0|1",
         QStringLiteral("document.execCommand('insertHTML',false,'<table><tr><th>Column 1</th></tr></table>')")},
        {"table|1|3", QStringLiteral("document.execCommand('insertHTML',false,'<table><tr><th>Column 1</th><th>Column "
                                     "2</th><th>Column 3</th></tr><tr><td>Value</td><td>Value</td><td>Value</td>"
                                     "</tr></table>')")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto script = commandScript(QString::fromUtf8(c.command));
        // Must be an ASSERT: the comparison below dereferences both optionals, which is only valid
        // once they agree on having a value.
        ASSERT_EQ(script.has_value(), c.script.has_value());
        if (script) {
            EXPECT_EQ(*script, *c.script + suffix);
        }
    }
}

// Parts that are empty or not numbers are skipped, and the first two numbers left are rows and
// columns, each defaulting to 2. So "table|x|3|y|4" gives 3 by 4. The floors differ: "table|-4|0"
// gives 0 rows but 1 column.
TEST(PageCommandTests, SizedTablesReadTheirNumbersAndClampCountsBelowOne)
{
    const auto count = [](const QString& html, const QString& what) { return html.count(what); };
    struct Case {
        const char* command;
        // Rows counts value rows only; the header row comes on top.
        int rows, columns;
    } const cases[] = {
        {"table|", 2, 2}, {"table|x", 2, 2}, {"table|3", 3, 2}, {"table|3|4", 3, 4},
        {"table|x|3|y|4", 3, 4}, {"table||5||1", 5, 1}, {"table|+2|-1", 2, 1}, {"table|-4|0", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString script = *commandScript(QString::fromUtf8(c.command));
        EXPECT_EQ(count(script, QStringLiteral("<th>")), c.columns);
        EXPECT_EQ(count(script, QStringLiteral("<td>Value</td>")), c.rows * c.columns);
        // The extra one is the header row: "table|3|4" has 4 header cells, 12 value cells and 4
        // rows.
        EXPECT_EQ(count(script, QStringLiteral("<tr>")), c.rows + 1);
    }
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty folder,
// which QTemporaryDir removes afterwards.
class ResourceFolder : public ::testing::Test {
protected:
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("Markdown/") + relative);
        // QFile does not create missing directories, and names such as fonts/A.woff2 need one
        // below Markdown.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so the bytes are on disk
        // before a test loads them.
        file.write(bytes);
    }
    QTemporaryDir folder;
};

TEST_F(ResourceFolder, StyleSheetCarriesItsFontsAndNamesNoOtherFile)
{
    // The page may load fonts from data URLs only: any address left in the
    // sheet is asked of the document's folder and refused, once per face and format.
    write(QStringLiteral("katex.min.css"),
          "@font-face{font-family:A;src:url(fonts/A.woff2) format(\"woff2\"),url(fonts/A.woff) format(\"woff\"),"
          "url(fonts/A.ttf) format(\"truetype\")}"
          "@font-face{font-family:M;src:url(fonts/Missing.woff2) format(\"woff2\"),url(fonts/M.woff) format(\"woff\")}"
          ".b{src:url(fonts/B.woff2)}.c{src:local(C),url( 'fonts/B.woff2' )}");
    write(QStringLiteral("fonts/A.woff2"), "AAA");
    // Present on disk yet absent from the expected sheet: only the woff2 source is kept, even when
    // another format could be read.
    write(QStringLiteral("fonts/A.woff"), "not asked for");
    // The length is explicit because the first byte is zero and would otherwise end the string.
    // The bytes 00 FF become AP8= in base64.
    write(QStringLiteral("fonts/B.woff2"), QByteArray("\x00\xff", 2));
    const auto css = PreviewResources::katexCSS(folder.path());
    ASSERT_TRUE(css.has_value());
    // Face M loses its whole src declaration because its woff2 file is missing, while local(C)
    // stays. The quoted, padded address in .c resolves like the bare one in .b.
    EXPECT_EQ(*css, QStringLiteral("@font-face{font-family:A;src:url(data:font/woff2;base64,QUFB) format(\"woff2\")}"
                                   "@font-face{font-family:M;}"
                                   ".b{src:url(data:font/woff2;base64,AP8=)}"
                                   ".c{src:local(C),url(data:font/woff2;base64,AP8=)}"));
    EXPECT_FALSE(css->contains(QStringLiteral("fonts/")));
}

TEST_F(ResourceFolder, MissingOrUndecodableFilesLeaveOutWhatNeedsThem)
{
    write(QStringLiteral("katex.min.js"), "window.katex = {};");
    // The byte FF never occurs in valid UTF-8, so this file exists but cannot be decoded, and its
    // script must come back empty.
    write(QStringLiteral("mermaid.min.js"), QByteArray("\xff\xfe bad", 6));
    PreviewResources resources = PreviewResources::load(folder.path());
    EXPECT_TRUE(resources.katexScript.has_value());
    EXPECT_FALSE(resources.mermaidScript.has_value());
    // No style sheet: no render script at all.
    EXPECT_FALSE(resources.renderScript.has_value());

    write(QStringLiteral("katex.min.css"), ".katex{}");
    // Loads again because the earlier result predates the style sheet. The trailing slash checks
    // that both spellings of the folder work, and the render script appears although the mermaid
    // script is still undecodable.
    resources = PreviewResources::load(folder.path() + u'/');
    ASSERT_TRUE(resources.renderScript.has_value());
    EXPECT_TRUE(resources.renderScript->contains(QStringLiteral("\".katex{}\"")));
}

TEST(PreviewResourcesTests, JavaScriptStringsEscapeWhatWouldEndOrBreakTheLiteral)
{
    // The result includes its own quotes, so even a null string gives a complete literal.
    EXPECT_EQ(PreviewResources::javaScriptString(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(PreviewResources::javaScriptString(QStringLiteral("a\"b\\c\n</script>")),
              QStringLiteral("\"a\\\"b\\\\c\\n</script>\""));
    // U+2028 counted as a line terminator inside JavaScript string literals before ES2019, so it
    // has to come out as an escape.
    EXPECT_EQ(PreviewResources::javaScriptString(QString(QChar(0x2028))), QStringLiteral("\"\\u2028\""));
}

} // namespace
