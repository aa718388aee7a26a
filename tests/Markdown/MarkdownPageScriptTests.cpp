/*
 * Renders Markdown to a full page, saves it in a temporary folder and lets node run the page's
 * click script through a harness, which answers with JSON on standard output. The test then
 * compares the texts that a click posted with the block it expects.
 */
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

// The click script, run by node over the pipeline's own pages: a click
// reports its block. (The editable page's key handling needs a real editing
// engine: its tests run in the web engine, tests/Vellora.)
namespace {

class MarkdownPageScripts : public ::testing::Test {
protected:
    // Skipping from here also keeps the test body from running, so a machine without node reports
    // a skip, not a failure.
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

    // The index picks among the elements with that tag, counted from 0 over the whole page, the
    // contents list included.
    QJsonArray clicks(const QString& markdown, const QString& tag, int index = 0)
    {
        return harness(markdown, false, {QStringLiteral("click"), tag, QString::number(index)})
            .value(QStringLiteral("posted"))
            .toArray();
    }

    QJsonObject harness(const QString& markdown, bool allowRawHTML, const QStringList& arguments)
    {
        MarkdownRenderRequest request;
        request.markdown = markdown;
        request.allowRawHTML = allowRawHTML;
        request.baseFolder = folder.path();
        const QString html = MarkdownPageRenderer::renderPage(request);
        const QString pagePath = write(QStringLiteral("page.html"), html);

        QProcess process;
        process.start(node, QStringList{QStringLiteral(KORVEX_MARKDOWN_TEST_DIR "/page-harness.js"), pagePath}
                                + arguments);
        // These checks cannot stop the function, since it returns a value. Output that does not
        // parse gives an empty object, and clicks() then returns an empty array, but a timeout or
        // a bad exit code has already failed the test.
        EXPECT_TRUE(process.waitForFinished(eventWaitLimitMs));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // Later calls in one test reuse page.html, so the old text is truncated. The file is closed on
    // return, before node reads it.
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

TEST_F(MarkdownPageScripts, ClickReportsTheNearestBlock)
{
    // Two headings make the page carry a contents list, which is why the first strong element and
    // the first link belong to that list.
    const QString document = QStringLiteral("# Head\n\nPara **bold** text\n\n- item\n\n| a |\n|---|\n| cell |\n\n## Two\n\n   \n");
    EXPECT_EQ(clicks(document, QStringLiteral("strong")), QJsonArray{}); // the contents title
    EXPECT_EQ(clicks(document, QStringLiteral("strong"), 1), QJsonArray{QStringLiteral("Para bold text")});
    EXPECT_EQ(clicks(document, QStringLiteral("li")), QJsonArray{QStringLiteral("item")});
    EXPECT_EQ(clicks(document, QStringLiteral("td")), QJsonArray{QStringLiteral("cell")});
    EXPECT_EQ(clicks(document, QStringLiteral("h1")), QJsonArray{QStringLiteral("Head")});
    EXPECT_EQ(clicks(document, QStringLiteral("body")), QJsonArray{});
    EXPECT_EQ(clicks(document, QStringLiteral("a")), QJsonArray{}); // a table-of-contents link: no listed block around it

    // The posted text is cut at 240 characters, so 60 of these 300 are dropped.
    const QString longText = QString(300, u'x');
    EXPECT_EQ(clicks(longText, QStringLiteral("p")), QJsonArray{longText.left(240)});
}
