// The preview library as the application drives it: bound at run time through
// the application's loader, every call through the C interface, every report
// through the application's callbacks.

#include "PaneFixture.h"
#include <tests/support/EventWait.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewCallbacks.h>
#include <Platform/Foundation/Bundle.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {


// The page head the Markdown pipeline writes: only scripts with the nonce run.
QString page(const QString& body, const QString& script = {}, const QString& title = QStringLiteral("page"))
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
                          "'nonce-n0nce'; style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri "
                          "'none'; form-action 'none'\"></head><body>%2</body>"
                          "<script nonce=\"n0nce\">%3</script></html>")
        .arg(title, body, script);
}

void countCompletion(void* context)
{
    ++*static_cast<int*>(context);
}

void keepText(void* context, const char* text)
{
    *static_cast<std::optional<QByteArray>*>(context) = text ? QByteArray(text) : QByteArray("<NULL>");
}

struct DataResult {
    int calls = 0;
    QByteArray bytes;
    int64_t length = -1;
};

void keepData(void* context, const uint8_t* bytes, int64_t length)
{
    auto* result = static_cast<DataResult*>(context);
    ++result->calls;
    result->bytes = bytes ? QByteArray(reinterpret_cast<const char*>(bytes), length) : QByteArray();
    result->length = length;
}

TEST(VelloraPaneTests, ScriptResultsReachTheHostAsValuesNullOrErrors)
{
    Pane pane(page(QStringLiteral("<p id=\"p\">hi</p>")));
    EXPECT_EQ(pane.value(QStringLiteral("1+1")), QJsonValue(2));
    EXPECT_EQ(pane.value(QStringLiteral("document.getElementById('p').textContent")), QJsonValue(QStringLiteral("hi")));
    EXPECT_EQ(pane.value(QStringLiteral("undefined")), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(pane.value(QStringLiteral("({list: [1, 'x'], flag: true})")),
              QJsonValue(QJsonObject{{QStringLiteral("list"), QJsonArray{1, QStringLiteral("x")}},
                                     {QStringLiteral("flag"), true}}));
    // A value that merely looks like an error report is a value.
    EXPECT_EQ(pane.value(QStringLiteral("({error: 3})")), QJsonValue(QJsonObject{{QStringLiteral("error"), 3}}));

    for (const QString& script : {QStringLiteral("throw new Error('boom')"), QStringLiteral("nothing.here = 1")}) {
        const auto thrown = pane.evaluate(script);
        ASSERT_FALSE(thrown.has_value()) << qPrintable(script);
        EXPECT_EQ(thrown.error().domain, QStringLiteral("MarkdownPreview"));
        EXPECT_EQ(thrown.error().code, 1);
        EXPECT_FALSE(thrown.error().description.isEmpty());
    }
    EXPECT_TRUE(pane.evaluate(QStringLiteral("throw new Error('boom')")).error().description.contains(u"boom"));
    // The page is still usable after a script threw.
    EXPECT_EQ(pane.value(QStringLiteral("2*3")), QJsonValue(6));

    // The C text itself: JSON, and NULL at once for a NULL script or pane.
    std::optional<QByteArray> text;
    kit().evaluate(pane.handle, "'a\"b'", &text, keepText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, eventWaitLimitMs));
    EXPECT_EQ(*text, QByteArray("\"a\\\"b\""));
    text.reset();
    kit().evaluate(pane.handle, nullptr, &text, keepText);
    EXPECT_EQ(text, QByteArray("<NULL>"));
    text.reset();
    kit().evaluate(nullptr, "1", &text, keepText);
    EXPECT_EQ(text, QByteArray("<NULL>"));
    kit().evaluate(pane.handle, "1", nullptr, nullptr);
}

TEST(VelloraPaneTests, ClickAndEditMessagesReachTheHostCallbacks)
{
    const QString script = QStringLiteral(
        "var handlers = window.webkit.messageHandlers;"
        "document.getElementById('p').addEventListener('click', function () { handlers.mdClick.postMessage('para'); });"
        "document.body.addEventListener('input', function () { handlers.mdChanged.postMessage(document.body.innerHTML); });");
    Pane pane(page(QStringLiteral("<p id=\"p\">para</p>"), script));

    pane.value(QStringLiteral("document.getElementById('p').click(); 0"));
    pane.value(QStringLiteral("window.webkit.messageHandlers.mdChanged.postMessage(5); 0"));   // not a string
    pane.value(QStringLiteral("window.webkit.messageHandlers.mdClick.postMessage({a: 1}); 0")); // not a string
    EXPECT_FALSE(pane.evaluate(QStringLiteral("window.webkit.messageHandlers.mdOther.postMessage('x')")).has_value());
    pane.value(QStringLiteral("window.webkit.messageHandlers.mdChanged.postMessage('# Done'); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.changes.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.clicks, QStringList{QStringLiteral("para")});
    EXPECT_EQ(pane.host.changes, QStringList{QStringLiteral("# Done")});

    // A read-only page ignores editing commands until editing is switched on.
    const QString selectParagraph = QStringLiteral(
        "var range = document.createRange(); range.selectNodeContents(document.getElementById('p'));"
        "getSelection().removeAllRanges(); getSelection().addRange(range); 0");
    pane.host.changes.clear();
    pane.value(selectParagraph);
    kit().applyCommand(pane.handle, "bold");
    kit().applyCommand(pane.handle, nullptr);
    pane.value(QStringLiteral("window.webkit.messageHandlers.mdChanged.postMessage('marker'); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.changes.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.changes, QStringList{QStringLiteral("marker")});

    pane.host.changes.clear();
    kit().setEditable(pane.handle, 1);
    EXPECT_EQ(pane.value(QStringLiteral("document.body.isContentEditable")), QJsonValue(true));
    pane.value(selectParagraph);
    kit().applyCommand(pane.handle, "Bold"); // names match exactly
    kit().applyCommand(pane.handle, "bold");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.changes.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.changes.size(), 1);
    EXPECT_TRUE(pane.host.changes.first().contains(QStringLiteral("<b>para</b>"))) << qPrintable(pane.host.changes.first());

    pane.host.changes.clear();
    kit().applyCommand(pane.handle, "table|2|3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.changes.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('table td').length")), QJsonValue(6));
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

TEST(VelloraPaneTests, FollowedLinksAreRoutedAndNeverMoveTheView)
{
    UrlCatcher outside;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &outside, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &outside, "open");

    const QString body = QStringLiteral(
        "<a id=\"toc\" href=\"#far\">far</a> <a id=\"korvex\" href=\"korvex://open?path=/notes/a.md&amp;line=2\">k</a>"
        " <a id=\"file\" href=\"other.md#part\">f</a> <a id=\"ftp\" href=\"ftp://example.com/x\">ftp</a>"
        " <a id=\"web\" href=\"https://example.com/guide\">web</a> <a id=\"mail\" href=\"mailto:a@example.com\">m</a>"
        "<div style=\"height: 5000px\"></div><h2 id=\"far\">Far</h2>");
    const QString base = QStringLiteral("file:///notes/doc.md");
    Pane pane(page(body), base);
    const auto click = [&](const char* id) {
        pane.value(QStringLiteral("document.getElementById('%1').click(); 0").arg(QLatin1String(id)));
    };

    click("ftp");
    click("korvex");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.opened.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.opened, QStringList{QStringLiteral("korvex://open?path=/notes/a.md&line=2")});
    click("file");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.host.opened.size() == 2; }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.opened.last(), QStringLiteral("file:///notes/other.md#part"));

    click("web");
    click("mail");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outside.urls.size() == 2; }, eventWaitLimitMs));
    EXPECT_EQ(outside.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/guide")),
                                         QUrl(QStringLiteral("mailto:a@example.com"))}));

    // The table of contents link of a page with a file base URL jumps in the page.
    click("toc");
    EXPECT_TRUE(pane.waitFor(QStringLiteral("window.scrollY > 1000")));
    EXPECT_EQ(pane.host.opened.size(), 2);
    EXPECT_EQ(pane.value(QStringLiteral("!!document.getElementById('ftp')")), QJsonValue(true));

    // The same without a base URL. Its links resolve against a short address,
    // not one that holds the whole page: the engine hashes every link's
    // address, and a long table of contents would take seconds to show.
    ASSERT_TRUE(pane.load(page(body)));
    EXPECT_EQ(pane.value(QStringLiteral("window.scrollY")), QJsonValue(0));
    EXPECT_LT(pane.value(QStringLiteral("document.getElementById('toc').href.length")).toInt(), 300)
        << qPrintable(pane.value(QStringLiteral("document.getElementById('toc').href.slice(0, 80)")).toString());
    click("toc");
    EXPECT_TRUE(pane.waitFor(QStringLiteral("window.scrollY > 1000")));
    EXPECT_EQ(pane.host.opened.size(), 2);

    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

TEST(VelloraPaneTests, PagesTooLargeForAnInlineLoadShowAndKeepTheirBaseURL)
{
    QString body = QStringLiteral("<a id=\"file\" href=\"other.md#part\">f</a> <a id=\"self\" href=\"doc.md\">d</a>"
                                  "<p id=\"first\">first</p>");
    const QString filler = QStringLiteral("<p>%1</p>").arg(QString(200, u'x'));
    while (body.size() < 800'000)
        body += filler;
    body += QStringLiteral("<p id=\"last\">last</p>");
    Pane pane(page(QStringLiteral("<p>small</p>")));
    // A body whose blocks cannot be told apart (its last paragraph is never
    // closed) is delivered whole: this one goes through a file.
    ASSERT_TRUE(pane.load(page(body + QStringLiteral("<p>open")), QStringLiteral("file:///notes/doc.md")));
    EXPECT_EQ(pane.value(QStringLiteral("document.getElementById('last').textContent")), QJsonValue(QStringLiteral("last")));
    EXPECT_EQ(pane.value(QStringLiteral("location.protocol")), QJsonValue(QStringLiteral("file:")));

    pane.value(QStringLiteral("document.getElementById('file').click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.opened.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.opened.last(), QStringLiteral("file:///notes/other.md#part"));
    pane.value(QStringLiteral("document.getElementById('self').click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.host.opened.size() == 2; }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.opened.last(), QStringLiteral("file:///notes/doc.md"));

    // Not editable, it shows its first blocks first and then the rest, in order.
    ASSERT_TRUE(pane.load(page(body), QStringLiteral("file:///notes/doc.md")));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("document.getElementById('last') !== null")));
    const QString bodyLiteral = QString::fromUtf8(QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact));
    EXPECT_EQ(pane.value(QStringLiteral("document.body.innerHTML.indexOf(%1[0]) === 0").arg(bodyLiteral)),
              QJsonValue(true));

    // Back to a small page, shown inline again.
    ASSERT_TRUE(pane.load(page(QStringLiteral("<p id=\"small\">small</p>"))));
    EXPECT_EQ(pane.value(QStringLiteral("!!document.getElementById('small')")), QJsonValue(true));
}

// A very long page lays out only the blocks near the viewport, yet an in-page
// jump still lands on its target and an edit still reaches the right block.
// The editable page is laid out whole.
TEST(VelloraPaneTests, AVeryLongPageLaysOutNearTheViewportOnly)
{
    QString body = QStringLiteral("<p><a id=\"jump\" href=\"#target\">jump</a></p>");
    for (int block = 0; body.size() < 1'200'000; ++block) {
        // Blocks of several lines, so that skipped ones would be sized wrong.
        body += QStringLiteral("<p>%1 %2</p>").arg(block).arg(QString(600 + block % 7 * 100, u'w').replace(
            QStringLiteral("wwwww"), QStringLiteral("word ")));
        if (block == 1000)
            body += QStringLiteral("<h2 id=\"target\">Target</h2>");
    }
    body += QStringLiteral("<p id=\"last\">last</p>");
    Pane pane(page(QStringLiteral("<p>small</p>")));
    ASSERT_TRUE(pane.load(page(body), QStringLiteral("file:///notes/doc.md")));
    ASSERT_TRUE(pane.waitFor(QStringLiteral("document.getElementById('last') !== null")));
    // The blocks are skipped in groups: the body holds a few hundred of them.
    EXPECT_EQ(pane.value(QStringLiteral("getComputedStyle(document.getElementById('last').parentNode).contentVisibility")),
              QJsonValue(QStringLiteral("auto")));
    EXPECT_LT(pane.value(QStringLiteral("document.body.childElementCount")).toInt(), 200);

    pane.value(QStringLiteral("document.getElementById('jump').click(); 0"));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("Math.abs(document.getElementById('target').getBoundingClientRect().top) < 2")))
        << pane.value(QStringLiteral("document.getElementById('target').getBoundingClientRect().top")).toDouble();
    EXPECT_GT(pane.value(QStringLiteral("scrollY")).toDouble(), 1000 * 40.0) << "the blocks above it were sized";

    // An edit far below the first screen lands in its block.
    QString edited = QString(body).replace(QStringLiteral("<p id=\"last\">last</p>"),
                                           QStringLiteral("<p id=\"last\">edited</p>"));
    ASSERT_TRUE(pane.load(page(edited), QStringLiteral("file:///notes/doc.md")));
    EXPECT_EQ(pane.value(QStringLiteral("document.getElementById('last').textContent")), QJsonValue(QStringLiteral("edited")));

    // Edits that add or remove many blocks at once, across groups: the body
    // ends up holding exactly the edited blocks, in order, all in groups that
    // are neither empty nor far longer than the rest.
    const auto blockAt = [&](int block) { return edited.indexOf(QStringLiteral("<p>%1 ").arg(block)); };
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"many blocks inserted in the middle",
         [&] {
             QString fresh;
             for (int block = 0; block < 700; ++block)
                 fresh += QStringLiteral("<p>new %1</p>").arg(block);
             edited.insert(blockAt(500), fresh);
         }},
        {"a run of blocks across several groups removed", [&] { edited.remove(blockAt(100), blockAt(1100) - blockAt(100)); }},
        {"the first blocks replaced", [&] { edited.replace(0, blockAt(3), QStringLiteral("<h1>Top</h1>")); }},
        {"blocks added at the end", [&] { edited += QStringLiteral("<p>tail</p>").repeated(300); }},
    };
    const QString shownBlocks = QStringLiteral(
        "(function () { var markup = '', loose = 0, empty = 0, longest = 0;"
        "  for (var node = document.body.firstChild; node && node.nodeName !== 'SCRIPT'; node = node.nextSibling) {"
        "    if (node.className !== 'korvex-blocks') { loose++; markup += node.outerHTML || node.nodeValue; continue; }"
        "    if (!node.firstChild) empty++; longest = Math.max(longest, node.childElementCount);"
        "    for (var child = node.firstChild; child; child = child.nextSibling) markup += child.outerHTML || child.nodeValue;"
        "  }"
        "  return { markup: markup, loose: loose, empty: empty, longest: longest }; })()");
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        edit.edit();
        ASSERT_TRUE(pane.load(page(edited), QStringLiteral("file:///notes/doc.md")));
        const QJsonObject shown = pane.value(shownBlocks).toObject();
        EXPECT_TRUE(shown.value(QStringLiteral("markup")).toString() == edited) << "the page differs from the edited body";
        EXPECT_EQ(shown.value(QStringLiteral("loose")).toInt(), 0);
        EXPECT_EQ(shown.value(QStringLiteral("empty")).toInt(), 0);
        EXPECT_LE(shown.value(QStringLiteral("longest")).toInt(), 200);
    }

    Pane editable(page(QStringLiteral("<p>small</p>")), {}, true);
    ASSERT_TRUE(editable.load(page(body), QStringLiteral("file:///notes/doc.md")));
    EXPECT_EQ(editable.value(QStringLiteral("getComputedStyle(document.getElementById('last')).contentVisibility")),
              QJsonValue(QStringLiteral("visible")));
}

// Every page is laid out in standards mode, however it reaches the view: in
// quirks mode the page lays out unlike the exported one, and KaTeX, loaded
// into every document, turns itself off. So KaTeX must still typeset, and the
// page must say which mode it is in.
TEST(VelloraPaneTests, EveryKindOfPageIsLaidOutInStandardsMode)
{
    const QString filler = QStringLiteral("<p>%1</p>").arg(QString(200, u'x'));
    QString longBody;
    while (longBody.size() < 800'000)
        longBody += filler;
    QString veryLongBody = longBody;
    while (veryLongBody.size() < 1'200'000)
        veryLongBody += filler;
    const QString last = QStringLiteral("<p id=\"last\">last</p>");
    struct Row {
        const char* kind;
        QString html;
        bool editable = false;
    };
    const Row rows[] = {
        {"a new pane's blank page", QString()},
        {"a short page, shown inline", page(QStringLiteral("<p id=\"last\">short</p>"))},
        // Its last paragraph is never closed: it cannot be split, so it goes whole through a file.
        {"a long page delivered whole", page(longBody + QStringLiteral("<p id=\"last\">open"))},
        {"a long page, first blocks then appended batches", page(longBody + last)},
        {"a very long page laid out near the viewport", page(veryLongBody + last)},
        {"a very long editable page", page(veryLongBody + last), true},
    };
    const QString probe = QStringLiteral("(function () { try { katex.render('x^2', document.createElement('span')); }"
                                         " catch (error) { return String(error); } return document.compatMode; })()");
    for (const Row& row : rows) {
        Pane pane(row.html, {}, row.editable);
        if (!row.html.isEmpty())
            ASSERT_TRUE(pane.waitFor(QStringLiteral("document.getElementById('last') !== null"))) << row.kind;
        EXPECT_EQ(pane.value(probe).toString().toStdString(), "CSS1Compat") << row.kind;
    }
}

TEST(VelloraPaneTests, LoadsRequestedInOneTurnCollapseIntoTheLast)
{
    // window.name lives on across the loads of one view: each page appends its letter.
    const auto letterPage = [](const char* letter) {
        return page(QString(), QStringLiteral("window.name += '%1';").arg(QLatin1String(letter)),
                    QString::fromLatin1(letter))
            .toUtf8();
    };
    Pane pane(page(QString()));
    pane.value(QStringLiteral("window.name = ''; 0"));

    int first = 0, second = 0;
    kit().update(pane.handle, letterPage("A").constData(), nullptr, &first, countCompletion);
    kit().update(pane.handle, letterPage("B").constData(), nullptr, &second, countCompletion);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second > 0; }, eventWaitLimitMs));
    EXPECT_EQ(pane.value(QStringLiteral("window.name")), QJsonValue(QStringLiteral("B")));

    // A NULL completion drops the pending one: it never runs.
    int dropped = 0;
    kit().update(pane.handle, letterPage("C").constData(), nullptr, &dropped, countCompletion);
    kit().update(pane.handle, letterPage("D").constData(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(pane.waitFor(QStringLiteral("document.title == 'D'")));
    ASSERT_TRUE(pane.load(letterPage("E")));
    EXPECT_EQ(pane.value(QStringLiteral("window.name")), QJsonValue(QStringLiteral("BDE")));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(dropped, 0);
}

TEST(VelloraPaneTests, NothingIsCalledBackAfterInvalidate)
{
    Host host;
    void* handle = kit().create(page(QStringLiteral("<p>x</p>")).toUtf8().constData(), nullptr,
                                Platform::Bundle::resourcesDirectory().toUtf8().constData(), 0, &host,
                                markdownChangeCallback, markdownClickCallback, markdownOpenCallback);
    int completions = 0;
    kit().update(handle, page(QStringLiteral("<a id=\"k\" href=\"korvex://x\">k</a>")).toUtf8().constData(), nullptr,
                 &completions, countCompletion);
    kit().invalidate(handle);
    kit().invalidate(handle); // harmless when repeated

    // The page still loads and answers scripts; its messages and links go nowhere.
    const auto ask = [&](const char* script) {
        std::optional<QByteArray> text;
        kit().evaluate(handle, script, &text, keepText);
        EXPECT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, eventWaitLimitMs));
        return text.value_or(QByteArray());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ask("!!document.getElementById('k')") == "true"; }, eventWaitLimitMs));
    ask("window.webkit.messageHandlers.mdClick.postMessage('late');"
        "window.webkit.messageHandlers.mdChanged.postMessage('late');"
        "document.getElementById('k').click(); 1");
    kit().release(handle);

    // A second pane's full load gives the first one every chance to call back.
    Pane other(page(QStringLiteral("<p>other</p>")));
    EXPECT_EQ(other.value(QStringLiteral("1")), QJsonValue(1));
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(host.clicks.isEmpty());
    EXPECT_TRUE(host.changes.isEmpty());
    EXPECT_TRUE(host.opened.isEmpty());
}

int pdfPageCount(const QByteArray& pdf)
{
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(pageObject));
}

TEST(VelloraPaneTests, PdfPaginatesTheWholePageOnceItIsRendered)
{
    QString body = QStringLiteral("<h1>Long</h1><p><span class=\"math-inline\" data-tex=\"e^{i\\pi}+1=0\"></span></p>"
                                  "<div class=\"mermaid\">graph TD; A-->B</div>");
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("<p>Paragraph %1 of a page much taller than its view.</p>").arg(i);
    Pane pane(page(QString()), {}, false, Platform::Bundle::resourcesDirectory(), {400, 300});

    // Asked for while the page is still only queued: the PDF waits for it.
    kit().update(pane.handle, page(body).toUtf8().constData(), nullptr, nullptr, nullptr);
    DataResult pdf;
    kit().createPDF(pane.handle, &pdf, keepData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf.calls > 0; }, eventWaitLimitMs));
    EXPECT_EQ(pdf.calls, 1);
    ASSERT_GT(pdf.length, 0);
    EXPECT_EQ(pdf.length, pdf.bytes.size());
    EXPECT_TRUE(pdf.bytes.startsWith("%PDF-"));
    EXPECT_GT(pdfPageCount(pdf.bytes), 2);

    // Math and the diagram were drawn before the PDF was made.
    EXPECT_EQ(pane.value(QStringLiteral("!!document.querySelector('.mermaid svg') && "
                                        "!!document.querySelector('.math-inline .katex')")),
              QJsonValue(true));

    // No pane: no call back. No callback: the result is dropped.
    DataResult none;
    kit().createPDF(nullptr, &none, keepData);
    kit().takeSnapshot(nullptr, &none, keepData);
    kit().createPDF(pane.handle, nullptr, nullptr);
    DataResult again;
    kit().createPDF(pane.handle, &again, keepData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.calls > 0; }, eventWaitLimitMs));
    EXPECT_EQ(none.calls, 0);
}

TEST(VelloraPaneTests, SnapshotIsAPngOfTheViewsSize)
{
    Pane pane(page(QStringLiteral("<h1>Snapshot</h1>")), {}, false, Platform::Bundle::resourcesDirectory(),
              {640, 480});
    DataResult png;
    kit().takeSnapshot(pane.handle, &png, keepData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return png.calls > 0; }, eventWaitLimitMs));
    ASSERT_GT(png.length, 0);
    EXPECT_TRUE(png.bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(png.bytes, "PNG");
    const qreal scale = pane.window.devicePixelRatioF();
    EXPECT_EQ(image.size(), QSize(qRound(640 * scale), qRound(480 * scale)));
}

TEST(VelloraPaneTests, PageLibrariesDrawMathAndDiagramsUnderThePagePolicy)
{
    const QString body = QStringLiteral(
        "<p>Inline <span class=\"math-inline\" data-tex=\"a^2+b^2=c^2\">a^2+b^2=c^2</span>.</p>"
        "<div class=\"math-display\" data-tex=\"\\int_0^1 x\\,dx\">\\int_0^1 x\\,dx</div>"
        "<div class=\"math-inline\" data-tex=\"\\frac{\">\\frac{</div>"
        "<div class=\"mermaid\">graph LR; Start-->Stop</div>");
    Pane pane(page(body));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("!!document.querySelector('.mermaid svg')")));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.math-inline .katex').length")), QJsonValue(1));
    // Bad TeX shows KaTeX's error text in place, the rest of the page is drawn.
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.math-inline .katex-error').length")), QJsonValue(1));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.math-display .katex-display').length")),
              QJsonValue(1));

    // Without the KaTeX style sheet no render script runs, even with both libraries.
    QTemporaryDir resources;
    QDir().mkpath(resources.filePath(QStringLiteral("Markdown")));
    for (const char* name : {"katex.min.js", "mermaid.min.js"})
        ASSERT_TRUE(QFile::copy(Platform::Bundle::resourcesDirectory() + QStringLiteral("/Markdown/") + QLatin1String(name),
                                resources.filePath(QStringLiteral("Markdown/") + QLatin1String(name))));
    Pane bare(page(body), {}, false, resources.path());
    EXPECT_EQ(bare.value(QStringLiteral("typeof katex + ' ' + typeof mermaid")), QJsonValue(QStringLiteral("object object")));
    EXPECT_EQ(bare.value(QStringLiteral("document.querySelectorAll('.katex').length")), QJsonValue(0));
    EXPECT_EQ(bare.value(QStringLiteral("document.querySelector('.mermaid').textContent")),
              QJsonValue(QStringLiteral("graph LR; Start-->Stop")));

    // The diagram library comes after the page has shown; one that fails to
    // start leaves the diagram as written and the page still counts as
    // rendered: its math is drawn and a PDF is made.
    QTemporaryDir broken;
    QDir().mkpath(broken.filePath(QStringLiteral("Markdown")));
    for (const char* name : {"katex.min.js", "katex.min.css"})
        ASSERT_TRUE(QFile::copy(Platform::Bundle::resourcesDirectory() + QStringLiteral("/Markdown/") + QLatin1String(name),
                                broken.filePath(QStringLiteral("Markdown/") + QLatin1String(name))));
    QFile library(broken.filePath(QStringLiteral("Markdown/mermaid.min.js")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write("throw new Error('the library does not start');");
    library.close();
    Pane failing(page(body), {}, false, broken.path());
    DataResult pdf;
    kit().createPDF(failing.handle, &pdf, keepData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf.calls > 0; }, eventWaitLimitMs));
    EXPECT_TRUE(pdf.bytes.startsWith("%PDF-"));
    EXPECT_EQ(failing.value(QStringLiteral("document.querySelectorAll('.math-inline .katex').length")), QJsonValue(1));
    EXPECT_EQ(failing.value(QStringLiteral("document.querySelector('.mermaid').textContent")),
              QJsonValue(QStringLiteral("graph LR; Start-->Stop")));
}

// The formulas' fonts travel inside the page: nothing is asked of the
// document's folder, where the page's policy would refuse every font.
TEST(VelloraPaneTests, MathFontsComeWithThePageAndNoneIsAskedOfTheDocumentsFolder)
{
    QTemporaryDir folder;
    const QString base = QUrl::fromLocalFile(folder.filePath(QStringLiteral("notes.md"))).toString();
    const QString body = QStringLiteral(
        "<p><span class=\"math-inline\" data-tex=\"\\mathcal{A}\\mathbb{R}\\mathfrak{g}\\mathscr{L}\\mathbf{v}"
        "\\mathsf{s}\\mathtt{t}\\textit{i}\\sum_{k}^{n}\\int x\">x</span></p>"
        "<div class=\"math-display\" data-tex=\"\\left(\\frac{a}{b}\\right)^{2}\">x</div>");
    const QString watch = QStringLiteral(
        "window.__refused = [];"
        "document.addEventListener('securitypolicyviolation', function (e) { window.__refused.push(e.blockedURI); });");
    Pane pane(page(body, watch), base);
    EXPECT_TRUE(pane.waitFor(QStringLiteral("document.querySelectorAll('.katex').length === 2")));
    EXPECT_TRUE(pane.waitFor(QStringLiteral(
        "document.fonts.status === 'loaded' && [...document.fonts].some(f => f.family.includes('KaTeX') && f.status === 'loaded')")));
    EXPECT_EQ(pane.value(QStringLiteral("JSON.stringify(window.__refused)")), QJsonValue(QStringLiteral("[]")));
    EXPECT_EQ(pane.value(QStringLiteral("[...document.fonts].filter(f => f.status === 'error').length")), QJsonValue(0));
}

// An editor theme's page is dark whatever the desktop prefers: its diagrams
// must be drawn for a dark page, their lines light enough to see.
TEST(VelloraPaneTests, DiagramLinesStandOutFromThePageTheyAreDrawnOn)
{
    const QString diagram = QStringLiteral("<div class=\"mermaid\">graph LR; Start-->Stop</div>");
    // How far the first edge's stroke is from the page's background, in luminance (0 to 255).
    const QString contrast = QStringLiteral(
        "(function () {"
        "  function luminance(colour) {"
        "    var c = colour.match(/[\\d.]+/g).map(Number);"
        "    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];"
        "  }"
        "  var edge = document.querySelector('.mermaid svg .flowchart-link');"
        "  return Math.round(Math.abs(luminance(getComputedStyle(edge).stroke)"
        "                             - luminance(getComputedStyle(document.body).backgroundColor)));"
        "})()");
    for (const char* background : {"#1e1e1e", "#ffffff"}) {
        SCOPED_TRACE(background);
        const QString style = QStringLiteral("<style>body { background: %1 !important; }</style>").arg(QLatin1String(background));
        Pane pane(page(style + diagram));
        ASSERT_TRUE(pane.waitFor(QStringLiteral("!!document.querySelector('.mermaid svg .flowchart-link')")));
        EXPECT_GT(pane.value(contrast).toInt(), 100);
    }
}

TEST(VelloraPaneTests, PipelinePagesDrawAndReportClicks)
{
    MarkdownRenderRequest request;
    request.markdown = QStringLiteral("# Title\n\nInline $a^2+b^2$ math.\n\n$$\\int_0^1 x\\,dx$$\n\n"
                                      "```mermaid\ngraph TD; A-->B\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    Pane pane(MarkdownPageRenderer::renderPage(request));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("!!document.querySelector('.mermaid svg')")));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.katex').length")), QJsonValue(2));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('table td').length")), QJsonValue(2));

    pane.value(QStringLiteral("document.querySelector('h1').click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.clicks.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.clicks, QStringList{QStringLiteral("Title")});
}

TEST(VelloraPaneTests, AnExportedPageTypesetsAndDrawsWithNothingButItself)
{
    const QString markdown = QStringLiteral("# Export\n\nInline $a^2+b^2=c^2$ math.\n\n$$\n\\int_0^1 x\\,dx\n$$\n\n"
                                            "```mermaid\ngraph TD\n  Start --> Stop\n```\n");
    const QString exported = MarkdownPageRenderer::renderExportPage(
        markdown, std::nullopt, {}, {}, Vellora::PreviewResources::load(Platform::Bundle::resourcesDirectory()));
    // A pane without libraries of its own: what is drawn, the page drew.
    QTemporaryDir nothing;
    Pane pane(exported, {}, false, nothing.path());
    EXPECT_EQ(pane.value(QStringLiteral("typeof window.__korvexTypeset")), QJsonValue(QStringLiteral("function")));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("!!document.querySelector('.mermaid svg')")));
    EXPECT_TRUE(pane.waitFor(QStringLiteral("document.querySelectorAll('.katex').length === 2")));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.math-display .katex-display').length")),
              QJsonValue(1));
    // Drawn once: the library does not draw again on its own when the page has loaded.
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelectorAll('.mermaid svg').length")), QJsonValue(1));
    // The formulas' fonts came with the page.
    EXPECT_TRUE(pane.waitFor(QStringLiteral("[...document.fonts].some(f => f.family.includes('KaTeX') && f.status === 'loaded')")));
}

// The editable page as the preview shows it, formulas typeset and the diagram
// drawn, edited with keys: the source comes back changed where the user
// typed and nowhere else, footnotes included, links as written.
TEST(VelloraPaneTests, TypingOnTheEditablePageChangesOnlyWhatWasTyped)
{
    const QString document = QStringLiteral(
        "# Sheet\n\n"
        "| Name   |  Value |\n|:-------|-------:|\n| alpha  |      1 |\n| beta   |     22 |\n\n"
        "$$\n\\int_0^1 x^2 \\, dx\n$$\n\n"
        "See <irc://irc.example.org/chan>, [call](tel:+1-555-0100) and [js](javascript:alert(1)) here[^p].\n\n"
        "* one\n* two\n\n"
        "```mermaid\ngraph TD\n  A --> B\n```\n\n"
        "[^p]: Pythagoras: $a^2+b^2=c^2$ holds.\n");
    MarkdownRenderRequest request;
    request.markdown = document;
    request.editable = true;

    struct Case {
        const char* name;
        const char* caret; // a script that puts the caret where the user clicked
        const char* typed;
        QString expected;
    };
    const auto replaced = [&](const char* from, const char* to) {
        QString text = document;
        EXPECT_EQ(text.count(QString::fromUtf8(from)), 1) << from;
        return text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    };
    // The caret goes after the first `count` characters of the first text
    // node that holds `text` below an element matching `selector`.
    const auto caretScript = QStringLiteral(
        "(function (selector, text, count) {"
        "  var roots = document.querySelectorAll(selector);"
        "  for (var r = 0; r < roots.length; r++) {"
        "    var walker = document.createTreeWalker(roots[r], NodeFilter.SHOW_TEXT);"
        "    for (var node = walker.nextNode(); node; node = walker.nextNode()) {"
        "      var at = node.nodeValue.indexOf(text);"
        "      if (at < 0) continue;"
        "      document.body.focus();"
        "      var range = document.createRange(); range.setStart(node, at + count); range.collapse(true);"
        "      getSelection().removeAllRanges(); getSelection().addRange(range); return true;"
        "    }"
        "  }"
        "  return false; })(%1)");
    const Case cases[] = {
        {"table cell", "'tbody tr:first-child td', 'alpha', 5", " EDITED",
         replaced("| alpha  |      1 |", "| alpha EDITED  |      1 |")},
        {"footnote", "'.footnotes li', ' holds.', 7", " Really", replaced(" holds.\n", " holds. Really\n")},
        {"link text", "'a[href^=\"tel:\"]', 'call', 2", "X", replaced("[call]", "[caXll]")},
        {"paragraph with links", "'p', ' here', 5", " now", replaced(" here[^p].", " here now[^p].")},
        {"list item", "'ul li:last-child', 'two', 3", ", too", replaced("* two\n", "* two, too\n")},
    };
    Pane pane(page(QString()), {}, true);
    QWidget* view = static_cast<QWidget*>(kit().view(pane.handle));
    for (const Case& c : cases) {
        pane.host.changes.clear();
        // Each page has a nonce of its own, so it is loaded anew, not patched.
        ASSERT_TRUE(pane.load(MarkdownPageRenderer::renderPage(request))) << c.name;
        // As the preview shows it: the footnote's formula typeset, the diagram drawn.
        ASSERT_TRUE(pane.waitFor(QStringLiteral("!!document.querySelector('.footnotes .katex') && "
                                                "!!document.querySelector('.math-display .katex-display') && "
                                                "!!document.querySelector('.mermaid svg')")))
            << c.name;
        pane.window.activateWindow();
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->focusProxy() && view->focusProxy()->hasFocus(); }, eventWaitLimitMs));
        ASSERT_EQ(pane.value(caretScript.arg(QString::fromUtf8(c.caret))), QJsonValue(true)) << c.name;
        QTest::keyClicks(view->focusProxy(), QString::fromUtf8(c.typed));
        // Each key reaches the source at once, on its own.
        const qsizetype keys = QString::fromUtf8(c.typed).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane.host.changes.size() >= keys; }, eventWaitLimitMs)) << c.name;
        EXPECT_EQ(pane.host.changes.size(), keys) << c.name;
        EXPECT_EQ(pane.host.changes.last().toStdString(), c.expected.toStdString()) << c.name;
    }

    // Typing into kept raw HTML where the page cannot tell its source (after
    // a character reference) cannot be written back: nothing reaches the
    // source, and the page says why.
    request.markdown = QStringLiteral("Before.\n\n<div>&amp; raw block</div>\n\nAfter.\n");
    request.allowRawHTML = true;
    request.editRefusedNote = QStringLiteral("refused here");
    pane.host.changes.clear();
    ASSERT_TRUE(pane.load(MarkdownPageRenderer::renderPage(request)));
    view->setFocus();
    ASSERT_EQ(pane.value(caretScript.arg(QStringLiteral("'[data-raw]', 'raw', 3"))), QJsonValue(true));
    QTest::keyClicks(view->focusProxy(), QStringLiteral("X"));
    ASSERT_TRUE(pane.waitFor(QStringLiteral("(function () { var n = document.querySelector('.korvex-edit-refused');"
                                            " return !!n && n.textContent === 'refused here' && n.style.display !== 'none'; })()")));
    EXPECT_TRUE(pane.host.changes.isEmpty());
    // The page was left as it was; the next edit that can be written goes
    // in, and the note goes.
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelector('[data-raw]').textContent")), QJsonValue(QStringLiteral("& raw block")));
    ASSERT_EQ(pane.value(caretScript.arg(QStringLiteral("'p', 'Before', 6"))), QJsonValue(true));
    QTest::keyClicks(view->focusProxy(), QStringLiteral("Y"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.host.changes.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(pane.host.changes.last(), QStringLiteral("BeforeY.\n\n<div>&amp; raw block</div>\n\nAfter.\n"));
    EXPECT_EQ(pane.value(QStringLiteral("document.querySelector('.korvex-edit-refused').style.display")),
              QJsonValue(QStringLiteral("none")));
}

TEST(VelloraPaneTests, ScrollingClampsTheRatio)
{
    Pane pane(page(QStringLiteral("<div style=\"height: 5000px\"></div>")));
    const double bottom = pane.value(QStringLiteral("document.body.scrollHeight - window.innerHeight")).toDouble();
    ASSERT_GT(bottom, 1000);
    struct Case {
        double ratio;
        double expected;
    } const cases[] = {{2, bottom}, {-1, 0}, {0.5, std::floor(bottom / 2)}, {NAN, 0}, {1, bottom}};
    for (const auto& c : cases) {
        kit().scrollToRatio(pane.handle, c.ratio);
        EXPECT_NEAR(pane.value(QStringLiteral("window.scrollY")).toDouble(), c.expected, 1.0) << c.ratio;
    }
}

TEST(VelloraPaneTests, NullPaneIsIgnoredEverywhere)
{
    const MarkdownKitAPI& api = kit();
    EXPECT_EQ(api.view(nullptr), nullptr);
    api.update(nullptr, "<p>x</p>", nullptr, nullptr, countCompletion);
    api.setEditable(nullptr, 1);
    api.applyCommand(nullptr, "bold");
    api.scrollToRatio(nullptr, 0.5);
    api.invalidate(nullptr);
    api.release(nullptr);
    api.print(nullptr);

    // A pane made of nothing shows an empty page.
    void* handle = api.create(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(api.view(handle), nullptr);
    std::optional<QByteArray> text;
    api.evaluate(handle, "document.body ? document.body.innerHTML : ''", &text, keepText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, eventWaitLimitMs));
    EXPECT_EQ(*text, QByteArray("\"\""));
    api.invalidate(handle);
    api.release(handle);
}

} // namespace

#include "VelloraPaneTests.moc"
