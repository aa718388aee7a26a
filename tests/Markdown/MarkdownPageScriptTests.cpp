#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The page scripts, run by node over the pipeline's own pages. The editable
// page written back as Markdown must keep every special block as it was
// written, and must post nothing when it cannot; a click reports its block.
namespace {

struct PageResult {
    QJsonValue posted; // a string, or null when the page posted nothing
    int count = 0;
    QString editable;
};

class MarkdownPageScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
        if (node.isEmpty())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(folder.isValid());
        QFile image(folder.filePath(QStringLiteral("pic.png")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write("PNG");
    }

    // `edit` stands for what the user did in the page before the input event.
    PageResult run(const QString& markdown, bool allowRawHTML = false,
                   const std::function<QString(QString)>& edit = {})
    {
        const QJsonObject result = harness(markdown, allowRawHTML, {}, edit);
        return {result.value(QStringLiteral("posted")), result.value(QStringLiteral("count")).toInt(),
                result.value(QStringLiteral("editable")).toString()};
    }

    QJsonArray clicks(const QString& markdown, const QString& tag, int index = 0)
    {
        return harness(markdown, false, {QStringLiteral("click"), tag, QString::number(index)})
            .value(QStringLiteral("posted"))
            .toArray();
    }

    QJsonObject harness(const QString& markdown, bool allowRawHTML, const QStringList& arguments,
                        const std::function<QString(QString)>& edit = {})
    {
        MarkdownRenderRequest request;
        request.markdown = markdown;
        request.editable = true;
        request.allowRawHTML = allowRawHTML;
        request.baseFolder = folder.path();
        const QString pagePath = folder.filePath(QStringLiteral("page.html"));
        QFile page(pagePath);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString html = MarkdownPageRenderer::renderPage(request);
        page.write((edit ? edit(html) : html).toUtf8());
        page.close();

        QProcess process;
        process.start(node, QStringList{QStringLiteral(KORVEX_MARKDOWN_TEST_DIR "/page-harness.js"), pagePath} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    QString node;
    QTemporaryDir folder;
};

} // namespace

TEST_F(MarkdownPageScripts, SpecialBlocksComeBackAsWritten)
{
    const char* documents[] = {
        "---\ntitle: Hello\ntags: [a, b]\n---\n\n# Heading\n\nText.\n",
        "Euler $e^{i\\pi}+1=0$ here, and $a<b$.\n\n$$\\int_0^1 x\\,dx$$\n",
        "```mermaid\ngraph TD\n  A-->B\n```\n",
        "Text[^a] and again[^a], then[^b].\n\n[^a]: The note.\n[^b]: Another <one>.\n",
        "```python\ndef f():\n\n\n    return '\\\\'\n```\n",
        "```c#\nx\n```\n",
        "| a | b | c |\n| :--- | :---: | ---: |\n| 1 | 2 | 3 |\n",
        "- [x] done\n- [ ] todo\n  - nested **bold** and `code`\n    - deeper\n",
        "3. three\n4. four\n   - under four\n",
        "- loose item\n\n- with a second paragraph\n\n  continued here\n",
        "See [site](https://e.com \"T\"), `a\\b`, ![pic](pic.png) and ![far](https://e.com/x.png).\n",
        "# Title\n\n> quoted *em*\n\n---\n\n## Sub\n",
        "Refused [page](data:text/html,x) and ![f](file:///etc/passwd), kept [p](https://e.com/?a=$5&b=$10).\n",
    };
    for (const char* document : documents) {
        const PageResult result = run(QString::fromUtf8(document));
        EXPECT_EQ(result.count, 1) << document;
        EXPECT_EQ(result.posted.toString(), QString::fromUtf8(document)) << document;
    }
}

TEST_F(MarkdownPageScripts, ConvertsWhatItCanAndRefusesRawHTML)
{
    struct Case {
        const char* markdown;
        bool allowRawHTML;
        const char* expected; // nullptr: nothing is posted
    };
    const Case cases[] = {
        {"Para <b>bold</b> <div>x</div>\n", true, nullptr},
        {"<details><summary>s</summary>x</details>\n", true, nullptr},
        {"Para <b>raw off</b>\n", false, "Para <b>raw off</b>\n"},
        {"<div>hi</div>\n", false, "<div>hi</div>\n"},
        {"``a`b``\n", false, "`` a`b ``\n"},
        {"Back\\\\slash\n", false, "Back\\\\slash\n"},
    };
    for (const Case& c : cases) {
        const PageResult result = run(QString::fromUtf8(c.markdown), c.allowRawHTML);
        EXPECT_EQ(result.editable, QStringLiteral("true"));
        if (!c.expected) {
            EXPECT_EQ(result.count, 0) << c.markdown;
            EXPECT_TRUE(result.posted.isNull()) << c.markdown;
        } else {
            EXPECT_EQ(result.posted.toString(), QString::fromUtf8(c.expected)) << c.markdown;
        }
    }
}

TEST_F(MarkdownPageScripts, EditsComeBackAsTheirOwnBlocks)
{
    // What the web view makes of typing: a new line after a heading is a plain
    // div, a ticked box is a checked attribute, a removed table of contents
    // link changes nothing.
    const PageResult typed = run(QStringLiteral("# T\n\nx\n\n## U\n\n- [ ] task\n"), false, [](QString page) {
        return page.replace(QStringLiteral("</h1>"), QStringLiteral("</h1><div>typed line</div>"))
            .replace(QStringLiteral("disabled=\"\" />"), QStringLiteral("checked disabled=\"\" />"));
    });
    EXPECT_EQ(typed.posted.toString(), QStringLiteral("# T\n\ntyped line\n\nx\n\n## U\n\n- [x] task\n"));
}

TEST_F(MarkdownPageScripts, ClickReportsTheNearestBlock)
{
    const QString document = QStringLiteral("# Head\n\nPara **bold** text\n\n- item\n\n| a |\n|---|\n| cell |\n\n## Two\n\n   \n");
    EXPECT_EQ(clicks(document, QStringLiteral("strong")), QJsonArray{}); // the contents title
    EXPECT_EQ(clicks(document, QStringLiteral("strong"), 1), QJsonArray{QStringLiteral("Para bold text")});
    EXPECT_EQ(clicks(document, QStringLiteral("li")), QJsonArray{QStringLiteral("item")});
    EXPECT_EQ(clicks(document, QStringLiteral("td")), QJsonArray{QStringLiteral("cell")});
    EXPECT_EQ(clicks(document, QStringLiteral("h1")), QJsonArray{QStringLiteral("Head")});
    EXPECT_EQ(clicks(document, QStringLiteral("body")), QJsonArray{});
    EXPECT_EQ(clicks(document, QStringLiteral("a")), QJsonArray{}); // a table-of-contents link: no listed block around it

    const QString longText = QString(300, u'x');
    EXPECT_EQ(clicks(longText, QStringLiteral("p")), QJsonArray{longText.left(240)});
}
