// The preview controller over the real preview library: renders built off the
// interface thread, numbered so that a late older page is dropped, a pane made
// once and reloaded in place, links opened through the owner, PDF export.

#include <tests/support/EventWait.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewSparePane.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {


MarkdownRenderRequest request(const QString& markdown, bool editable = false)
{
    MarkdownRenderRequest r;
    r.markdown = markdown;
    r.editable = editable;
    return r;
}

// Renders and waits for the render's completion.
bool renderAndWait(MarkdownPreviewController& controller, const QString& markdown, bool editable = false)
{
    auto done = std::make_shared<bool>(false);
    controller.render(request(markdown, editable), [done] { *done = true; });
    return QTest::qWaitFor([&] { return *done; }, eventWaitLimitMs);
}

QJsonValue evaluate(MarkdownPreviewController& controller, const QString& script)
{
    auto outcome = std::make_shared<std::optional<Platform::Result<QJsonValue>>>();
    controller.evaluateJavaScriptForTesting(script, [outcome](Platform::Result<QJsonValue> r) { *outcome = r; });
    if (!QTest::qWaitFor([&] { return outcome->has_value(); }, eventWaitLimitMs) || !outcome->value())
        return QJsonValue(QJsonValue::Undefined);
    return ***outcome;
}

// The page's text once it says `expected`, or what it said last.
QString waitForBodyText(MarkdownPreviewController& controller, const QString& expected)
{
    QString text;
    QTest::qWaitFor(
        [&] {
            text = evaluate(controller, QStringLiteral("document.body.innerText")).toString();
            return text.contains(expected);
        },
        eventWaitLimitMs);
    return text;
}

class PreviewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MarkdownKitLoader::api())
            GTEST_SKIP() << "the preview library did not bind";
        host.resize(600, 400);
        controller = new MarkdownPreviewController(&host);
        controller->setGeometry(0, 0, 600, 400);
        host.show();
    }
    QWidget host;
    MarkdownPreviewController* controller = nullptr;
};

} // namespace

TEST_F(PreviewControllerTest, FirstRenderMakesThePaneLaterRendersReloadIt)
{
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# First")));
    void* pane = controller->handle();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(controller->paneView(), nullptr);
    EXPECT_EQ(controller->paneView()->geometry(), controller->rect());
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("First")).contains(QStringLiteral("First")));

    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Second")));
    EXPECT_EQ(controller->handle(), pane);
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("Second")).contains(QStringLiteral("Second")));

    // After invalidate() the next render makes a new pane; the dropped
    // completion of an interrupted render never runs.
    int dropped = 0;
    controller->render(request(QStringLiteral("# Dropped")), [&dropped] { ++dropped; });
    controller->invalidate();
    EXPECT_EQ(controller->handle(), nullptr);
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Third")));
    EXPECT_NE(controller->handle(), nullptr);
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("Third")).contains(QStringLiteral("Third")));
    QTest::qWait(200);
    EXPECT_EQ(dropped, 0);
}

TEST_F(PreviewControllerTest, AnEditUpdatesOnlyTheChangedBlocksInPlace)
{
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Top\n\nFirst $x^2$\n\nSecond\n\nThird")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, QStringLiteral("document.querySelectorAll('.katex').length")) == 1; }, eventWaitLimitMs));
    // Marks that a reload would lose: a window property and the typeset block.
    evaluate(*controller, QStringLiteral("window.__kept = 1; document.querySelector('p').__kept = 1; "
                                         "window.scrollTo(0, 0); 1"));
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Top\n\nFirst $x^2$\n\nSecond, edited\n\nThird\n\n$y$")));
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("edited")).contains(QStringLiteral("Second, edited")));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.__kept")), QJsonValue(1));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("document.querySelector('p').__kept")), QJsonValue(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, QStringLiteral("document.querySelectorAll('.katex').length")) == 2; }, eventWaitLimitMs));
    // Another frame (the editable page) loads the page anew.
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Top"), true));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.__kept === undefined")), QJsonValue(true));
}

// The diagram library comes with the first page or update that has a diagram,
// and what it leaves in the body does not turn later edits into reloads.
TEST_F(PreviewControllerTest, DiagramsArriveWithTheirLibraryAndKeepLaterEditsInPlace)
{
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Plain\n\nText")));
    // The first completion runs after a fixed delay; a second render's once the
    // page has loaded.
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Plain\n\nText")));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.mermaid === undefined")), QJsonValue(true));
    const QString diagram = QStringLiteral("```mermaid\ngraph TD; A-->B;\n```\n\n");
    evaluate(*controller, QStringLiteral("window.__kept = 1; 1"));
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Plain\n\n") + diagram + QStringLiteral("Text")));
    const QString drawn = QStringLiteral("document.querySelectorAll('.mermaid svg').length === 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, drawn) == true; }, eventWaitLimitMs));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.__kept")), QJsonValue(1));
    evaluate(*controller, QStringLiteral("document.querySelector('.mermaid svg').__kept = 1; 1"));
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Plain\n\n") + diagram + QStringLiteral("Text, edited")));
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("edited")).contains(QStringLiteral("Text, edited")));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.__kept")), QJsonValue(1));
    EXPECT_EQ(evaluate(*controller, QStringLiteral("document.querySelector('.mermaid svg').__kept")), QJsonValue(1));
    // Each block once: nothing was inserted twice or left behind.
    EXPECT_EQ(evaluate(*controller, QStringLiteral("document.querySelectorAll('body > h1, body > .mermaid, body > p').length")), QJsonValue(3));

    // A page loaded whole with a diagram draws it too.
    controller->invalidate();
    ASSERT_TRUE(renderAndWait(*controller, diagram + QStringLiteral("Fresh")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, drawn) == true; }, eventWaitLimitMs));
}

TEST_F(PreviewControllerTest, AnOlderPageArrivingLateIsDropped)
{
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Start")));
    // Two renders in flight; the newer page is finished first.
    const quint64 older = controller->renderSequence().latest() + 1;
    const quint64 newer = older + 1;
    int olderDone = 0, newerDone = 0;
    controller->render(request(QStringLiteral("# Older")), [&olderDone] { ++olderDone; });
    controller->render(request(QStringLiteral("# Newer")), [&newerDone] { ++newerDone; });
    const QString newerPage = MarkdownPageRenderer::renderPage(request(QStringLiteral("# Newer by hand")));
    const QString olderPage = MarkdownPageRenderer::renderPage(request(QStringLiteral("# Older by hand")));
    controller->pageArrived(newer, newerPage, {}, false);
    controller->pageArrived(older, olderPage, {}, false);
    EXPECT_EQ(controller->renderSequence().shown(), newer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return newerDone == 1; }, eventWaitLimitMs));
    // The background pages of both renders arrive too, and change nothing.
    QTest::qWait(500);
    EXPECT_EQ(olderDone, 0);
    EXPECT_EQ(newerDone, 1);
    const QString text = waitForBodyText(*controller, QStringLiteral("Newer by hand"));
    EXPECT_TRUE(text.contains(QStringLiteral("Newer by hand"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Older")));
}

TEST_F(PreviewControllerTest, PageEditsAndClicksReachTheOwner)
{
    QStringList changes, clicks;
    controller->onMarkdownChange = [&changes](const QString& text) { changes << text; };
    controller->onSourceClick = [&clicks](const QString& text) { clicks << text; };
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# Editable\n\n$x^2$ and text"), true));
    QTest::qWaitFor([&] { return evaluate(*controller, QStringLiteral("document.body.isContentEditable")) == true; },
                    eventWaitLimitMs);
    evaluate(*controller, QStringLiteral("var p=document.createElement('p');p.textContent='Jump';"
                                         "document.body.appendChild(p);p.click();"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.isEmpty(); }, eventWaitLimitMs));
    // A key at the end of the heading's text, as the web view hands it to the page.
    evaluate(*controller, QStringLiteral("var text=document.querySelector('h1 span').firstChild;"
                                         "var range=document.createRange();range.setStart(text,text.length);"
                                         "getSelection().removeAllRanges();getSelection().addRange(range);"
                                         "document.body.dispatchEvent(new InputEvent('beforeinput',"
                                         "{inputType:'insertText',data:'!',bubbles:true,cancelable:true}));"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, eventWaitLimitMs));
    // The source with exactly that key: the formula as written, the ending
    // kept, nothing of the page's own that is no source.
    EXPECT_EQ(changes.last(), QStringLiteral("# Editable!\n\n$x^2$ and text")) << qPrintable(changes.last());
}

TEST_F(PreviewControllerTest, ExportedPDFCoversALongPageOnSeveralPages)
{
    QString markdown;
    for (int section = 0; section < 60; ++section)
        markdown += QStringLiteral("## Section %1\n\nSome text of the section, with $x_%1$.\n\n").arg(section);
    auto pdf = std::make_shared<std::optional<std::optional<QByteArray>>>();
    MarkdownPreviewController::exportPDF(request(markdown), [pdf](std::optional<QByteArray> bytes) { *pdf = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf->has_value(); }, eventWaitLimitMs));
    ASSERT_TRUE(pdf->value().has_value());
    const QByteArray& bytes = *pdf->value();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.count("/Type /Page\n") + bytes.count("/Type /Page>") + bytes.count("/Type/Page/") + bytes.count("/Type /Page "), 1)
        << "one page only";
}

// A spare pane made ahead of time is taken over by the first preview, once:
// the next preview makes its own, and a spare nobody took is freed with its
// last claim.
TEST_F(PreviewControllerTest, ASparePaneGoesToOneFirstPageAndIsFreedUnclaimed)
{
    MarkdownPreviewSparePane& spares = MarkdownPreviewSparePane::shared();
    ASSERT_EQ(spares.spareForTesting(), nullptr);
    auto claim = spares.claim(false);
    void* spare = spares.spareForTesting();
    ASSERT_NE(spare, nullptr);

    QStringList clicks;
    controller->onSourceClick = [&clicks](const QString& text) { clicks << text; };
    ASSERT_TRUE(renderAndWait(*controller, QStringLiteral("# First\n\nText")));
    EXPECT_EQ(controller->handle(), spare);
    EXPECT_EQ(spares.spareForTesting(), nullptr);
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("Text")).contains(QStringLiteral("Text")));
    // The page's callbacks reach the controller that took the pane over.
    evaluate(*controller, QStringLiteral("document.querySelector('p').click(); 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.isEmpty(); }, eventWaitLimitMs));

    auto* second = new MarkdownPreviewController(&host);
    second->setGeometry(0, 0, 300, 200);
    second->show();
    ASSERT_TRUE(renderAndWait(*second, QStringLiteral("# Second")));
    EXPECT_NE(second->handle(), nullptr);
    EXPECT_NE(second->handle(), spare);
    EXPECT_TRUE(waitForBodyText(*second, QStringLiteral("Second")).contains(QStringLiteral("Second")));
    claim.reset();
    EXPECT_EQ(controller->handle(), spare) << "a spare taken over is no longer the spares' to free";
    EXPECT_TRUE(waitForBodyText(*controller, QStringLiteral("Text")).contains(QStringLiteral("Text")));

    // Claimed and let go unused: the pane and its view go.
    claim = spares.claim(false);
    ASSERT_NE(spares.spareForTesting(), nullptr);
    QPointer<QWidget> unusedView = static_cast<QWidget*>(MarkdownKitLoader::api()->view(spares.spareForTesting()));
    ASSERT_FALSE(unusedView.isNull());
    claim.reset();
    EXPECT_EQ(spares.spareForTesting(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unusedView.isNull(); }, eventWaitLimitMs));
}

// A claim made for when the window is idle makes the spare only then, and
// not at all when it is let go first.
TEST_F(PreviewControllerTest, AnIdleClaimMakesTheSpareLaterOrNotAtAll)
{
    MarkdownPreviewSparePane& spares = MarkdownPreviewSparePane::shared();
    auto claim = spares.claim(true);
    EXPECT_EQ(spares.spareForTesting(), nullptr);
    claim.reset();
    QTest::qWait(int(MarkdownPreviewSparePane::idleDelay * 1000) + 300);
    EXPECT_EQ(spares.spareForTesting(), nullptr);

    claim = spares.claim(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spares.spareForTesting() != nullptr; }, eventWaitLimitMs));
    claim.reset();
    EXPECT_EQ(spares.spareForTesting(), nullptr);
}

TEST(PreviewControllerLinks, KorvexAndFileLinksOpenThroughTheOwner)
{
    MarkdownPreviewController controller;
    QList<std::pair<QString, int>> opened;
    controller.onOpenFile = [&opened](const QString& path, int line) { opened.append({path, line}); };
    const struct {
        const char* url;
        std::optional<std::pair<QString, int>> opens;
    } cases[] = {
        {"korvex://open?path=/tmp/a.md&line=12", std::pair{QStringLiteral("/tmp/a.md"), 12}},
        {"KORVEX://any-host?path=/tmp/a.md&line=x", std::pair{QStringLiteral("/tmp/a.md"), 1}},
        {"korvex://open?path=/tmp/a.md&line", std::pair{QStringLiteral("/tmp/a.md"), 1}},
        {"korvex://open?path=/tmp/a%20b.md", std::pair{QStringLiteral("/tmp/a b.md"), 1}},
        {"korvex://open?line=3", std::nullopt},
        {"file:///tmp/b.md#part", std::pair{QStringLiteral("/tmp/b.md"), 1}},
        {"https://example.org/", std::nullopt},
        {"not a url at all %%", std::nullopt},
    };
    for (const auto& c : cases) {
        opened.clear();
        controller.receiveOpenRequest(QString::fromLatin1(c.url));
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1) << c.url;
            EXPECT_EQ(opened.first(), *c.opens) << c.url;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.url;
        }
    }
}

namespace {

// A long page: sections of prose, a formula in every fourth, a table in every
// fifth and display math in every seventh, about 200 KB of body.
QString longDocument()
{
    QString markdown = QStringLiteral("# Long page\n\n");
    for (int section = 0; section < 600; ++section) {
        markdown += QStringLiteral("## Section %1\n\nParagraph %1 of the long page, with *some* words%2. The quick brown "
                                   "fox jumps over the lazy dog, and over the lazy dog once more, and again.\n\n")
                        .arg(section)
                        .arg(section % 4 == 0 ? QStringLiteral(" and $x_{%1}$").arg(section) : QString());
        if (section % 5 == 0)
            markdown += QStringLiteral("| a | b |\n| --- | --- |\n| %1 | two |\n\n").arg(section);
        if (section % 7 == 0)
            markdown += QStringLiteral("$$\\sum_{k=1}^{%1} k$$\n\n").arg(section);
    }
    return markdown;
}

// The body's blocks as markup, the page's own scripts left out.
const QString bodyBlocks = QStringLiteral(
    "Array.prototype.filter.call(document.body.children, function (e) { return e.nodeName !== 'SCRIPT'; })"
    ".map(function (e) { return e.outerHTML; }).join('\\n')");

// The last section is in the page and every formula is typeset.
const QString longPageComplete = QStringLiteral(
    "document.getElementById('md-heading-601') !== null"
    " && document.querySelectorAll('.math-inline > .katex').length === document.querySelectorAll('.math-inline').length"
    " && document.querySelectorAll('.math-display > .katex-display').length"
    " === document.querySelectorAll('.math-display').length");

// Records what reaches the page's update functions.
const QString updateHook = QStringLiteral(
    "window.__updates = [];"
    "var replace = window.__korvexReplaceBlocks, patch = window.__korvexPatch;"
    "window.__korvexReplaceBlocks = function (version, next, start, removed, html, count) {"
    "  window.__updates.push({ kind: 'blocks', removed: removed, count: count, size: html.length });"
    "  return replace.apply(this, arguments); };"
    "window.__korvexPatch = function (html) {"
    "  window.__updates.push({ kind: 'body', size: html.length });"
    "  return patch.apply(this, arguments); };"
    "1");

} // namespace

// A long page comes in by its first blocks and then the rest; an edit then
// sends the page only the blocks it changed, and the page ends up as a fresh
// render of the edited text would be.
TEST_F(PreviewControllerTest, AnEditInALongPageSendsOnlyItsBlocks)
{
    QString markdown = longDocument();
    ASSERT_TRUE(renderAndWait(*controller, markdown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, longPageComplete) == true; }, eventWaitLimitMs));
    // The page was delivered with fewer blocks than it holds now.
    EXPECT_EQ(evaluate(*controller, QStringLiteral("window.__korvexExpectedBlocks < window.__korvexBlocks.length")),
              QJsonValue(true));
    ASSERT_EQ(evaluate(*controller, updateHook), QJsonValue(1));

    const struct {
        const char* from;
        const char* to;
        int removed;
        int count;
    } edits[] = {
        // Markup that holds placeholders of string formatting ("%1").
        {"Paragraph 300 of", "Paragraph 300, edited to 50%1 with [a link](a%20b%2Fc), of", 1, 1},
        {"and again.\n\n## Section 13\n", "and again.\n\nA new paragraph $y$.\n\n## Section 13\n", 0, 2},
        {"| 595 | two |", "| 595 | three |", 1, 1},
        {"Paragraph 2 of the long page, with *some* words. The quick brown fox jumps over the lazy dog, and over the "
         "lazy dog once more, and again.\n\n", "", 2, 0},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.to);
        const qsizetype at = markdown.indexOf(QString::fromUtf8(edit.from));
        ASSERT_GE(at, 0);
        markdown.replace(at, qstrlen(edit.from), QString::fromUtf8(edit.to));
        evaluate(*controller, QStringLiteral("window.__updates.length = 0; 1"));
        ASSERT_TRUE(renderAndWait(*controller, markdown));
        const QJsonArray updates = evaluate(*controller, QStringLiteral("window.__updates")).toArray();
        ASSERT_EQ(updates.size(), 1) << "the page was loaded anew or updated twice";
        const QJsonObject update = updates.first().toObject();
        EXPECT_EQ(update.value(QStringLiteral("kind")).toString(), QStringLiteral("blocks"));
        EXPECT_EQ(update.value(QStringLiteral("removed")).toInt(), edit.removed);
        EXPECT_EQ(update.value(QStringLiteral("count")).toInt(), edit.count);
        EXPECT_LT(update.value(QStringLiteral("size")).toInt(), 500);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(*controller, longPageComplete) == true; }, eventWaitLimitMs));
    const QString patched = evaluate(*controller, bodyBlocks).toString();

    MarkdownPreviewController fresh(&host);
    fresh.setGeometry(0, 0, 600, 400);
    fresh.show();
    ASSERT_TRUE(renderAndWait(fresh, markdown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(fresh, longPageComplete) == true; }, eventWaitLimitMs));
    const QString rendered = evaluate(fresh, bodyBlocks).toString();
    EXPECT_GT(rendered.size(), 100000);
    EXPECT_TRUE(patched == rendered) << "the updated page differs from a fresh render";

    // The editable page is delivered whole: an edit in it sends all of it back.
    ASSERT_TRUE(renderAndWait(fresh, markdown, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(fresh, longPageComplete) == true; }, eventWaitLimitMs));
    EXPECT_EQ(evaluate(fresh, QStringLiteral("window.__korvexExpectedBlocks === window.__korvexBlocks.length")),
              QJsonValue(true));
}
