#include <tests/support/EventWait.h>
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

    // `edit` turns the loaded page into what the user made of it before the input event.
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
        const QString html = MarkdownPageRenderer::renderPage(request);
        const QString pagePath = write(QStringLiteral("page.html"), html);
        QStringList editArguments;
        if (edit) {
            const QString edited = edit(html);
            EXPECT_NE(edited, html) << "the edit changes nothing";
            editArguments = {QStringLiteral("edit"), write(QStringLiteral("edited.html"), edited)};
        }

        QProcess process;
        process.start(node, QStringList{QStringLiteral(KORVEX_MARKDOWN_TEST_DIR "/page-harness.js"), pagePath}
                                + editArguments + arguments);
        EXPECT_TRUE(process.waitForFinished(eventWaitLimitMs));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    QString write(const QString& name, const QString& text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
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
        const char* typedAt; // the user types " E" where "|" stands in the first occurrence of this markup
        const char* expected;   // nullptr: nothing is posted
    };
    const Case cases[] = {
        {"Para <b>bold</b> <div>x</div>\n", true, "bold|</b>", nullptr},
        {"<details><summary>s</summary>x</details>\n", true, "s|</summary>", nullptr},
        {"Para <b>raw off</b>\n", false, "&lt;/b&gt;|</p>", "Para <b>raw off</b> E\n"},
        {"<div>hi</div>\n", false, "&lt;/div&gt;|\n", "<div>hi</div> E\n"},
        {"``a`b``\n", false, "</code>|</p>", "``a`b`` E\n"},
        {"Back\\\\slash\n", false, "slash|</p>", "Back\\\\slash E\n"},
        // Raw HTML elsewhere does not stop an edit from coming back.
        {"<b>raw</b> kept\n\nplain\n", true, "plain|</p>", "<b>raw</b> kept\n\nplain E\n"},
    };
    for (const Case& c : cases) {
        const PageResult result = run(QString::fromUtf8(c.markdown), c.allowRawHTML, [&](QString page) {
            const QString at = QString::fromUtf8(c.typedAt);
            const qsizetype found = page.indexOf(QString(at).remove(u'|'), page.indexOf(QStringLiteral("<body")));
            EXPECT_GE(found, 0) << c.typedAt;
            return page.insert(found + at.indexOf(u'|'), QStringLiteral(" E"));
        });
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

TEST_F(MarkdownPageScripts, AnEditRewritesOnlyTheBlocksItTouched)
{
    // Forms the conversion would rewrite: display math over three lines, a
    // tight list, a padded table, a setext heading, a starred list, front
    // matter, a footnote and its definition.
    const QString document = QStringLiteral(
        "---\ntitle: T\n---\n\n"
        "Heading\n=======\n\n"
        "Inline $a_1$ math[^n].\n\n"
        "$$\n\\int_0^1 x^2 \\, dx\n$$\n\n"
        "* one\n* two\n\n"
        "| Name   |  Value |\n|:-------|-------:|\n| alpha  |      1 |\n| beta   |     22 |\n\n"
        "[^n]: The note.\n\n"
        "Last   paragraph.");
    struct Case {
        const char* name;
        const char* from; // page markup the user's edit changes
        const char* to;
        QString expected;
    };
    // Inside the touched block too, only what was typed changes.
    QString table = document;
    table.replace(QStringLiteral("| alpha  |"), QStringLiteral("| alpha EDITED  |"));
    QString list = document;
    list.replace(QStringLiteral("* two"), QStringLiteral("* two, too"));
    QString removed = document;
    removed.remove(QStringLiteral("Inline $a_1$ math[^n].\n\n"));
    QString last = document;
    last.append(QStringLiteral(" More."));
    const Case cases[] = {
        {"table cell", "alpha</td>", "alpha EDITED</td>", table},
        {"list item", "two</li>", "two, too</li>", list},
        {"last block", "paragraph.</p>", "paragraph. More.</p>", last},
    };
    for (const Case& c : cases) {
        const PageResult result = run(document, false, [&](QString page) {
            return page.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        });
        EXPECT_EQ(result.posted.toString(), c.expected) << c.name;
    }

    // A block taken out whole, marker and all, takes its source along.
    const PageResult deleted = run(document, false, [](QString page) {
        const qsizetype paragraph = page.indexOf(QStringLiteral("<p>Inline"));
        const qsizetype marker = page.lastIndexOf(QStringLiteral("<!--kx:"), paragraph);
        const qsizetype end = page.indexOf(QStringLiteral("</p>"), paragraph) + 4;
        return page.remove(marker, end - marker);
    });
    EXPECT_EQ(deleted.posted.toString(), removed);

    // Unchanged, the page gives the source back byte for byte.
    EXPECT_EQ(run(document).posted.toString(), document);
}

TEST_F(MarkdownPageScripts, FootnotesLinksAndTakenBlocksKeepTheirSource)
{
    const QString document = QStringLiteral(
        "Links <irc://irc.example.org/c>, [call](tel:+1-555) and [js](javascript:alert(1))[^a].\n\n"
        "Gone paragraph.\n\n"
        "[^a]: Note with $a^2+b^2=c^2$ in it.\n"
        "[^b]: Second note.\n");
    struct Case {
        const char* name;
        std::function<QString(QString)> edit;
        const char* from; // the expected source: the document with `from` replaced by `to`; nullptr: refused
        const char* to;
    };
    const auto replacing = [](const char* from, const char* to) {
        return [=](QString page) {
            const qsizetype at = page.indexOf(QString::fromUtf8(from), page.indexOf(QStringLiteral("<body")));
            EXPECT_GE(at, 0) << from;
            return page.replace(at, qstrlen(from), QString::fromUtf8(to));
        };
    };
    // Takes away the markup from `from` (from the marker in front of it, for
    // a block) through the first `upTo` after it.
    const auto removingFrom = [](const char* from, const char* upTo, bool withMarker) {
        return [=](QString page) {
            qsizetype at = page.indexOf(QString::fromUtf8(from));
            EXPECT_GE(at, 0) << from;
            if (withMarker)
                at = page.lastIndexOf(QStringLiteral("<!--kx:"), at);
            const qsizetype end = page.indexOf(QString::fromUtf8(upTo), at) + qstrlen(upTo);
            return page.remove(at, end - at);
        };
    };
    const Case cases[] = {
        {"footnote text", replacing(" in it.", " in it, too."), "in it.\n", "in it, too.\n"},
        {"link text beside a rewritten address", replacing(">js</a>", ">jsX</a>"), "[js]", "[jsX]"},
        {"text after the links", replacing("</sup>.</p>", "</sup>. More.</p>"), "[^a].\n", "[^a]. More.\n"},
        // The definitions after a block taken away stay with the source.
        {"block taken away", removingFrom("<p>Gone", "</p>", true), "Gone paragraph.\n\n", ""},
        {"line typed in front of the first block", replacing("<!--kx:0:-->", "<!--kx:0:--><div>Typed first</div>"),
         "Links <", "Typed first\n\nLinks <"},
        {"footnote taken away", removingFrom("<li id=\"fn-2\"", "</li>", false), nullptr, nullptr},
        {"footnote edited into two lines", replacing("Second note.", "Second<br>note."), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const PageResult result = run(document, false, c.edit);
        if (!c.from) {
            EXPECT_EQ(result.count, 0) << c.name;
            continue;
        }
        QString expected = document;
        ASSERT_EQ(expected.count(QString::fromUtf8(c.from)), 1) << c.name;
        expected.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        EXPECT_EQ(result.posted.toString(), expected) << c.name;
    }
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
