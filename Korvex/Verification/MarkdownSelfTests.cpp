// Self-tests of the Markdown mode: the page pipeline, the editor's Markdown
// interface and PDF export, the live page in the preview library, the lint and
// list continuation; and the formatting actions with the release extras.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownDocument.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>
#include <Korvex/Markdown/MarkdownHeadingOutline.h>
#include <Korvex/Markdown/MarkdownLint.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/WebEngineReadiness.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/SavePanel.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QUuid>

#include <memory>

namespace {

// Renders a text to a complete HTML page as a string, without a web view, so the checks built on
// it also run where the web engine cannot. The defaults are the strict settings: not editable, raw
// HTML escaped, remote images blocked. A check turns on just the switch it is about.
QString page(const QString& markdown, bool editable = false, bool allowRawHTML = false, bool allowRemoteImages = false,
             const std::optional<EditorTheme>& theme = std::nullopt)
{
    MarkdownRenderRequest request;
    request.markdown = markdown;
    request.editable = editable;
    request.allowRawHTML = allowRawHTML;
    request.allowRemoteImages = allowRemoteImages;
    // Without a theme the request keeps its own default.
    if (theme)
        request.theme = EditorMarkdownMode::pageTheme(*theme);
    // The check for keyword spans in code blocks depends on this highlighter being handed over.
    request.highlighter = EditorMarkdownDocument::codeHighlighter();
    return MarkdownPageRenderer::renderPage(request);
}

// Asks the page until `store` says the awaited answer came (or the runners'
// wait limit passed); the last answer counts. One question is in flight at a
// time: on a busy machine the page answers slowly, and questions asked in
// every slice would pile up in front of whatever the test does next.
void askFor(MarkdownPreviewController& controller, const QString& script,
            const std::function<bool(const Platform::Result<QJsonValue>&)>& store)
{
    // Events run while waiting, and the controller could be destroyed by one of them; the pointer
    // then becomes null and the wait ends instead of using a dead object.
    QPointer<MarkdownPreviewController> target(&controller);
    // The flags are shared with the answer callback, since an answer can still arrive after the
    // wait limit has passed and this function has returned.
    auto awaited = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(false);
    MemoryAuditRunner::pumpUntil([&] {
        if (!*awaited && !*asking && target) {
            *asking = true;
            // The callback frees the way for the next question first. It calls store() before
            // looking at the old flag, so each answer is stored, and a flag once set stays set.
            target->evaluateJavaScriptForTesting(script,
                                                 [store, awaited, asking](const Platform::Result<QJsonValue>& answer) {
                                                     *asking = false;
                                                     *awaited = store(answer) || *awaited;
                                                 });
        }
        return *awaited || !target;
    });
}

// For details that are already at hand as text, where check() wants a function. The text is built
// even if the check passes, so the caller's expression must be valid in both cases.
void reportLine(bool outcome, const QString& name, const QString& detail)
{
    SelfTestRunner::check(outcome, name, [detail] { return detail; });
}

// Spells a state for the detail texts of failed checks.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Builds an editor through the feature table, so that EditorFeatures::of can find the Markdown
// mode the tests ask for.
std::unique_ptr<EditorViewController> makeEditor()
{
    auto editor = EditorFeatureTable::makeEditor(SelfTestHosts::editor());
    // The result is dropped; the call is made for its effect, before a document is set.
    editor->view();
    return editor;
}

// Makes a document in memory. A path only becomes its address: nothing is read from or written to
// it, so the file need not exist. Without a path the document is untitled and goes by
// untitledName, if one is given.
std::shared_ptr<Document> makeDocument(const std::optional<QString>& path, const QString& content,
                                       const std::optional<QString>& untitledName = std::nullopt)
{
    auto document = std::make_shared<Document>();
    if (path)
        document->fileURL = QUrl::fromLocalFile(*path);
    document->untitledName = untitledName;
    document->setContent(content);
    return document;
}

} // namespace

// Runs in three stages: pages rendered to strings, the Markdown interface of editors and a window,
// and pages living in the web engine. The last stage is skipped with a SKIP line if the engine
// cannot run, so checks that do without it have to stand before that point.
void SelfTestRunner::testMarkdownPreview()
{
    // ---- the page pipeline
    const QString mainSample = QStringLiteral("# Title\n\n**bold** and *italic*\n\n<script>alert(1)</script>\n\n"
                                              "| A | B |\n| --- | --- |\n| 1 | 2 |\n\n```swift\nlet x = 1 < 2\n```");
    // One page serves the checks for headings, emphasis, tables, escaping and highlighting.
    const QString p1 = page(mainSample);
    check(p1.contains(QStringLiteral("<h1>Title</h1>")), QStringLiteral("Markdown preview renders headings"));
    check(p1.contains(QStringLiteral("<strong>bold</strong>")), QStringLiteral("Markdown preview renders emphasis"));
    check(p1.contains(QStringLiteral("<table>")) && p1.contains(QStringLiteral("<td>1</td>")),
          QStringLiteral("Markdown preview renders tables"));
    // Both halves are needed: a renderer that simply dropped the element would pass the first and
    // fail the second.
    check(!p1.contains(QStringLiteral("<script>alert(1)</script>")) && p1.contains(QStringLiteral("&lt;script&gt;")),
          QStringLiteral("Markdown preview escapes raw HTML"));
    // The second switch allows raw HTML: the harmless details element has to pass while the script
    // next to it still has to go.
    const QString p2 = page(QStringLiteral("<details><summary>More</summary>Body</details>\n<script>alert(1)</script>"),
                            false, true);
    // Raw elements that pass are marked for the editable page, which cannot write them back.
    check(p2.contains(QStringLiteral("<details data-raw>")) && !p2.contains(QStringLiteral("<script>alert")),
          QStringLiteral("Optional raw HTML is sanitized"));
    const QString remote = QStringLiteral("https://images.example.com/picture.png");
    const QString p3 = page(QStringLiteral("![x](") + remote + u')');
    // Differs from the page before in the last switch alone, so a difference in the image comes
    // from that switch.
    const QString p4 = page(QStringLiteral("![x](") + remote + u')', false, false, true);
    // A blocked image keeps its address in data-source only, for the editable page.
    const QString source = QStringLiteral("src=\"") + remote + u'"';
    check(!p3.contains(source) && p4.contains(source), QStringLiteral("Remote images are blocked by default"));
    // The style sheet names every class: the body's elements are what count.
    check(p1.contains(QStringLiteral("<span class=\"tok-keyword\">")) && p1.contains(QStringLiteral("&lt;")),
          QStringLiteral("Markdown preview highlights and escapes code blocks"));
    const QString p5 = page(QStringLiteral("Text[^1]\n\n[^1]: Footnote text"));
    check(p5.contains(QStringLiteral("<sup class=\"footnote-ref\"")) && p5.contains(QStringLiteral("Footnote text")),
          QStringLiteral("Markdown preview renders GFM footnotes"));
    // The block between the dashes has to become the front matter element and must not swallow the
    // heading after it.
    const QString p6 = page(QStringLiteral("---\ntitle: Demo\ntags: test\n---\n\n# Body"));
    check(p6.contains(QStringLiteral("<details class=\"frontmatter\"")) && p6.contains(QStringLiteral("title"))
              && p6.contains(QStringLiteral("<h1>Body</h1>")),
          QStringLiteral("Markdown preview renders YAML front matter"));
    // At this stage the formulas and the diagram are just marked for the page's libraries; whether
    // they are drawn is checked in the live page.
    const QString p7 = page(QStringLiteral("Inline $x^2$\n\n$$\n\\frac{1}{2}\n$$\n\n```mermaid\ngraph TD; A-->B;\n```"));
    check(p7.contains(QStringLiteral("<span class=\"math-inline\"")) && p7.contains(QStringLiteral("<div class=\"math-display\""))
              && p7.contains(QStringLiteral("class=\"mermaid\"")),
          QStringLiteral("Markdown preview marks math and Mermaid content"));
    // The two colours looked for are those of the dark theme passed here, so they change together
    // with it.
    const QString p8 = page(QStringLiteral("# Theme"), false, false, false, EditorTheme::defaultDark());
    check(p8.contains(QStringLiteral("background: #1e1e1e")) && p8.contains(QStringLiteral("color: #d4d4d4")),
          QStringLiteral("Markdown preview follows the editor theme"));
    const QString p9 = page(QStringLiteral("# One\n\n## Two\n\n### Three"));
    check(p9.contains(QStringLiteral("class=\"toc\"")) && p9.contains(QStringLiteral("md-heading-")),
          QStringLiteral("Markdown preview generates a table of contents"), [&p9] {
              // The detail shows 200 characters from the first tag on. indexOf() gives -1 if there
              // is none, which must not be passed on as a start.
              const qsizetype start = p9.indexOf(u'<');
              return start < 0 ? QString() : p9.mid(start, 200);
          });

    // ---- the editor's Markdown interface
    auto e1 = makeEditor();
    // The name's extension makes this a Markdown document; the test never writes the file.
    e1->setDocument(makeDocument(QStringLiteral("/tmp/Preview.md"), QStringLiteral("# Preview")));
    // Asks isHidden() and not isVisible(): the editor is in no window on screen, and a child of a
    // parent that is not shown counts as invisible even if nobody hid it. The toolbar may also be
    // missing.
    const auto toolbarShown = [](const EditorViewController& editor) {
        return EditorFeatures::of<EditorMarkdownMode>(editor).toolbar() && !EditorFeatures::of<EditorMarkdownMode>(editor).toolbar()->isHidden();
    };
    check(toolbarShown(*e1), QStringLiteral("Markdown toolbar is visible for .md documents"));
    EditorFeatures::of<EditorMarkdownMode>(*e1).togglePreviewOnly();
    check(toolbarShown(*e1), QStringLiteral("Markdown toolbar remains visible in full preview"));
    // The second toggle leaves the full preview again before the switch to a text document, which
    // then has to close what is still open.
    EditorFeatures::of<EditorMarkdownMode>(*e1).togglePreviewOnly();
    e1->switchToDocument(makeDocument(QStringLiteral("/tmp/Preview.txt"), QStringLiteral("plain text")));
    const auto splitDetail = [](const EditorViewController& editor) {
        return QStringLiteral("split=%1 preview=%2").arg(flag(editor.panes().isSplitVisible()), flag(EditorFeatures::of<EditorMarkdownMode>(editor).preview()));
    };
    // The split and the preview are asked about separately, since either could stay behind without
    // the other.
    check(!e1->panes().isSplitVisible() && !EditorFeatures::of<EditorMarkdownMode>(*e1).preview(),
          QStringLiteral("Changing from a Markdown preview to a text document closes the split"),
          [&] { return splitDetail(*e1); });

    // Save As to a text name.
    auto e2 = makeEditor();
    auto d3 = makeDocument(QStringLiteral("/tmp/SaveAs.md"), QStringLiteral("# Save As"));
    e2->setDocument(d3);
    EditorFeatures::of<EditorMarkdownMode>(*e2).togglePreviewOnly();
    EditorFeatures::of<EditorMarkdownMode>(*e2).togglePreviewOnly();
    // The random part gives each run a target of its own, and the .txt ending is what has to turn
    // the Markdown interface off.
    const QString t = QDir::tempPath() + QStringLiteral("/Korvex-SaveAs-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".txt");
    (void)Platform::writeFileAtomically(t, QByteArrayLiteral("plain"));
    {
        // The hook is shared by the whole process, so the previous one is kept and put back once
        // the save is through.
        const auto previousHook = Platform::SavePanel::answerHookForTesting;
        // Answers in place of the user, so no dialog waits for input. The lambda refers to t,
        // which outlives the block in which the hook is set.
        Platform::SavePanel::answerHookForTesting = [&t](const Platform::SavePanel&) { return QUrl::fromLocalFile(t); };
        e2->saveDocumentAs();
        // The save may finish in a later turn of the event loop. The hook has to stay in place
        // until the whole end state is reached or the wait limit has passed.
        MemoryAuditRunner::pumpUntil([&] {
            return EditorFeatures::of<EditorMarkdownMode>(*e2).toolbar() && EditorFeatures::of<EditorMarkdownMode>(*e2).toolbar()->isHidden() && !EditorFeatures::of<EditorMarkdownMode>(*e2).preview()
                && !e2->panes().isSplitVisible();
        });
        Platform::SavePanel::answerHookForTesting = previousHook;
    }
    // Asks the same again because the wait also ends at its time limit, without saying which of
    // the two happened.
    check(EditorFeatures::of<EditorMarkdownMode>(*e2).toolbar() && EditorFeatures::of<EditorMarkdownMode>(*e2).toolbar()->isHidden() && !EditorFeatures::of<EditorMarkdownMode>(*e2).preview()
              && !e2->panes().isSplitVisible(),
          QStringLiteral("Saving a Markdown document as text hides the Markdown UI"), [&] {
              const MarkdownToolbarView* toolbar = EditorFeatures::of<EditorMarkdownMode>(*e2).toolbar();
              return QStringLiteral("hidden=%1 preview=%2")
                  .arg(flag(!toolbar || toolbar->isHidden()), flag(EditorFeatures::of<EditorMarkdownMode>(*e2).preview()));
          });
    QFile::remove(t);

    // Closing a Markdown tab.
    auto window = std::make_unique<DocumentWindow>(SelfTestHosts::editor(), SelfTestHosts::sidebar());
    // Lets the window take part in showing and layout without appearing on the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // Belongs to the window, so the reference holds just as long as the window does.
    EditorViewController& e3 = window->editor();
    auto d4 = makeDocument(QStringLiteral("/tmp/ClosePreview.md"), QStringLiteral("# Close"));
    auto replacement = makeDocument(std::nullopt, QStringLiteral("plain"), QStringLiteral("Replacement"));
    // A new window comes with a blank tab: the Markdown document takes its place.
    if (e3.tabBarController())
        e3.tabBarController()->clearTabs();
    // The document is set first, so that the initial tab, made after the blank one was cleared, is
    // the Markdown document's.
    e3.setDocument(d4);
    e3.ensureInitialTab();
    // Without a tab bar there is nothing to compare, so the failure is printed and counted by
    // hand; otherwise the run would pass with these checks left out.
    if (!e3.tabBarController()) {
        RunnerOutput::line(QStringLiteral("FAIL Tab bar exists for the Markdown close test"));
        ++failures;
    } else {
        // The second document gives the window something to show once the Markdown tab is closed.
        e3.tabBarController()->addTab(replacement, false, false);
        EditorFeatures::of<EditorMarkdownMode>(e3).togglePreviewOnly();
        EditorFeatures::of<EditorMarkdownMode>(e3).togglePreviewOnly();
        // Makes sure the Markdown tab is the current one, as closing a tab in the background would
        // not test the change of document.
        e3.tabBarController()->selectTab(*d4);
        MemoryAuditRunner::pumpUntil([&] { return EditorFeatures::of<EditorMarkdownMode>(e3).preview() != nullptr; });
        // Checked beforehand, because a preview that never opened would make the later check for
        // its absence pass without meaning.
        check(EditorFeatures::of<EditorMarkdownMode>(e3).preview() != nullptr, QStringLiteral("The Markdown preview is open before closing its tab"));
        e3.tabBarController()->closeTab(*d4);
        MemoryAuditRunner::pumpUntil([&] { return e3.document() == replacement && !e3.panes().isSplitVisible() && !EditorFeatures::of<EditorMarkdownMode>(e3).preview(); });
        check(e3.document() == replacement, QStringLiteral("Closing the Markdown tab shows the replacement document"));
        check(!e3.panes().isSplitVisible() && !EditorFeatures::of<EditorMarkdownMode>(e3).preview(), QStringLiteral("Closing a Markdown tab closes its preview split"),
              [&] { return splitDetail(e3); });
    }

    // This toolbar has no parent and no window to lay it out, so its size and its layout are set
    // off by hand.
    MarkdownToolbarView toolbar;
    toolbar.setGeometry(0, 0, 500, 34);
    toolbar.layoutStrip();
    check(toolbar.hasPreviewButton(), QStringLiteral("Markdown toolbar has a preview icon"));

    // The second heading is one level deeper and has to become a child of the first: one symbol at
    // the top, not two.
    const QList<LSPDocumentSymbol> outline = markdownHeadingSymbols(QStringLiteral("# One\n\n## Two"));
    check(outline.size() == 1 && !outline.first().children.isEmpty() && outline.first().children.first().name == u"Two",
          QStringLiteral("Markdown headings populate the document outline"));

    // The page needs both parts: the editable body, and the message that carries changes back.
    const QString p10 = page(QStringLiteral("# Editable"), true);
    check(p10.contains(QStringLiteral("contenteditable=\"true\"")) && p10.contains(QStringLiteral("mdChanged")),
          QStringLiteral("Markdown WYSIWYG page is editable and syncs changes"));
    // The extractor's own element, not the style sheet's class name.
    const QString p11 = page(QStringLiteral("Inline $x^2$ and $$\\frac{1}{2}$$"));
    check(p11.contains(QStringLiteral("<span class=\"math-inline\" data-tex=\"x^2\"")),
          QStringLiteral("Markdown math extractor finds inline math"), [&p11] { return p11.left(200); });

    // Holds one example of each problem: a jump from level 1 to 3, a link without a target, and a
    // fence that is deliberately left open.
    const QList<LSPDiagnostic> lint = MarkdownLint::diagnostics(QStringLiteral("# H1\n\n### H3\n\n[bad]()\n\n```swift\nlet x = 1\n"));
    // Looks for a part of the message, so the rest of its wording may change without breaking the
    // check.
    const auto hasMessage = [&lint](const QString& part) {
        return std::any_of(lint.begin(), lint.end(), [&part](const LSPDiagnostic& d) { return d.message.contains(part); });
    };
    check(hasMessage(QStringLiteral("Heading level jumps")) && hasMessage(QStringLiteral("Empty link"))
              && hasMessage(QStringLiteral("Unclosed")),
          QStringLiteral("Markdown lint reports heading, link and fence issues"));

    EditorTextView list;
    list.setGeometry(0, 0, 300, 100);
    list.setString(QStringLiteral("- item"));
    // "- item" has six characters, so the caret stands at its end and a new line has to start a
    // new item: "- item" and below it "- ".
    list.setSelectedRange({6, 0});
    // No editor is around this view to switch Markdown editing on, so the test does it.
    list.markdownEditingEnabled = true;
    list.insertNewline();
    check(list.string().contains(QStringLiteral("\n- ")), QStringLiteral("Markdown list continuation works"),
          [&list] { return list.string(); });

    window->close();

    // The rest needs the web engine running, which it cannot everywhere.
    if (const std::optional<QString>& refusal = WebEngineReadiness::refusal()) {
        RunnerOutput::line(QStringLiteral("SKIP Markdown preview page checks (PDF export, editable page, clicks, "
                                          "KaTeX, Mermaid, WYSIWYG, relative images): ")
                           + Localization::string(*refusal));
        // Everything below is left out in this case, the PDF export included.
        return;
    }

    // The web engine starts with the first pane, which takes long on a busy
    // machine: it is started before the page checks.
    {
        // A controller just for starting the engine, so that this time does not count against the
        // wait limits of the checks. Its answer is not checked.
        MarkdownPreviewController warmUp;
        MarkdownRenderRequest request;
        request.markdown = QStringLiteral("# Warm up");
        warmUp.render(request);
        askFor(warmUp, QStringLiteral("document.readyState === 'complete'"),
               [](const Platform::Result<QJsonValue>& answer) { return answer && *answer == QJsonValue(true); });
        warmUp.invalidate();
    }

    // Shared with the callback, which may come after the wait has given up. An export that fails
    // reports no bytes, so it leaves the value empty and the wait runs to its limit.
    auto pdf = std::make_shared<std::optional<QByteArray>>();
    MarkdownRenderRequest pdfRequest;
    pdfRequest.markdown = QStringLiteral("# PDF");
    MarkdownPreviewController::exportPDF(pdfRequest, [pdf](std::optional<QByteArray> bytes) { *pdf = bytes; });
    MemoryAuditRunner::pumpUntil([&pdf] { return pdf->has_value(); });
    // PDF files start with these characters, which is enough to tell a document from an error
    // text.
    check(pdf->has_value() && (*pdf)->startsWith("%PDF"), QStringLiteral("Markdown PDF export produces a PDF"));

    // ---- the live page
    const auto isTrue = [](const Platform::Result<QJsonValue>& answer) { return answer && *answer == QJsonValue(true); };
    // The folder is what relative image addresses start from; without one the request has no base.
    const auto renderInto = [](MarkdownPreviewController& controller, const QString& markdown, bool editable,
                               const std::optional<QString>& folder = std::nullopt) {
        MarkdownRenderRequest request;
        request.markdown = markdown;
        request.editable = editable;
        request.baseFolder = folder;
        controller.render(request);
    };

    // This controller is used for several pages in a row, and its callbacks stay set from one to
    // the next. The order of the steps on it therefore matters.
    auto live = std::make_unique<MarkdownPreviewController>();
    auto changed = std::make_shared<std::optional<QString>>();
    live->onMarkdownChange = [changed](const QString& text) { *changed = text; };
    renderInto(*live, QStringLiteral("# Live Preview"), true);
    // Stays false if no answer comes before the wait limit.
    bool editable = false;
    // The single = is intended: it keeps the answer for the check and returns it to end the wait.
    askFor(*live, QStringLiteral("document.body.isContentEditable"),
           [&editable, isTrue](const Platform::Result<QJsonValue>& answer) { return editable = isTrue(answer); });
    check(editable, QStringLiteral("Markdown WKWebView loads an editable preview"));

    // The body is editable as soon as its start tag is parsed, while the
    // page's click script after it may not have run yet; a click before it
    // runs reaches no listener and is never reported. The page is complete
    // once every script of it has run.
    askFor(*live, QStringLiteral("document.readyState === 'complete'"), isTrue);
    auto clicked = std::make_shared<std::optional<QString>>();
    // Set before the script clicks, as the click is reported once and would otherwise find no
    // receiver.
    live->onSourceClick = [clicked](const QString& text) { *clicked = text; };
    // The script adds a paragraph with a text of its own and clicks it, so the reported text can
    // only come from this click. The script's own answer is ignored; the result arrives through
    // onSourceClick.
    live->evaluateJavaScriptForTesting(QStringLiteral("var p=document.createElement('p'); p.textContent='JumpTarget'; "
                                                      "document.body.appendChild(p); p.click();"),
                                       [](const Platform::Result<QJsonValue>&) {});
    MemoryAuditRunner::pumpUntil([&clicked] { return clicked->has_value(); });
    check(clicked->has_value() && (*clicked)->contains(QStringLiteral("JumpTarget")),
          QStringLiteral("Markdown preview clicks map back to source text"));

    // The diagram library comes with the first diagram of a page, so the page
    // asked about holds one.
    renderInto(*live, QStringLiteral("# Live Preview\n\n```mermaid\ngraph TD; A-->B\n```\n"), true);
    bool libraries = false;
    // typeof may be used on a name that does not exist yet, so the question is harmless while the
    // libraries load: it gives "undefined" for each and is asked again until both are objects.
    askFor(*live, QStringLiteral("typeof katex + '|' + typeof mermaid"),
           [&libraries](const Platform::Result<QJsonValue>& answer) {
               return libraries = answer && *answer == QJsonValue(QStringLiteral("object|object"));
           });
    check(libraries, QStringLiteral("Markdown preview loads KaTeX and Mermaid"));

    auto math = std::make_unique<MarkdownPreviewController>();
    renderInto(*math, QStringLiteral("Inline $x^2$ and $$\\frac{1}{2}$$"), false);
    bool katex = false;
    // Elements of this class appear once the library has replaced a marked formula, so their
    // presence shows it has run.
    askFor(*math, QStringLiteral("document.querySelector('.katex') != null"),
           [&katex, isTrue](const Platform::Result<QJsonValue>& answer) { return katex = isTrue(answer); });
    // Collects the state of the page for the failure text: whether the library is there, how many
    // formulas were marked and drawn, and the start of the body. It is fetched in both cases,
    // since reportLine() takes finished text.
    auto probe = std::make_shared<QString>();
    math->evaluateJavaScriptForTesting(
        QStringLiteral("[typeof katex, document.querySelectorAll('.math-inline').length, "
                       "(document.querySelector('.math-inline') ? document.querySelector('.math-inline').getAttribute('data-tex') : 'none'), "
                       "document.querySelectorAll('.katex').length, document.body.innerHTML.slice(0, 120)].join('|')"),
        [probe](const Platform::Result<QJsonValue>& answer) {
            *probe = answer && answer->isString() ? answer->toString() : QStringLiteral("nil");
        });
    // A failed question stores "nil" and not an empty text, so it ends this wait too.
    MemoryAuditRunner::pumpUntil([&probe] { return !probe->isEmpty(); });
    reportLine(katex, QStringLiteral("KaTeX renders inline and display math"), *probe);

    math->invalidate();

    auto diagram = std::make_unique<MarkdownPreviewController>();
    renderInto(*diagram, QStringLiteral("```mermaid\ngraph TD; A-->B;\n```"), false);
    bool drawn = false;
    // Looks for the drawing inside the marked block and not for the block itself, which is there
    // before the library has drawn.
    askFor(*diagram, QStringLiteral("document.querySelector('.mermaid svg') != null"),
           [&drawn, isTrue](const Platform::Result<QJsonValue>& answer) { return drawn = isTrue(answer); });
    check(drawn, QStringLiteral("Mermaid renders fenced diagrams"));
    diagram->invalidate();

    // A key typed at the end of the heading becomes an edit of the source at
    // that place; the rest of the source stays as it was.
    renderInto(*live, QStringLiteral("# Live Preview\n\nHello *there*\n"), true);
    // The page answers only once it shows this source, not the one before.
    askFor(*live,
           QStringLiteral("!!window.__korvexEditablePage && document.readyState === 'complete' && "
                          "window.__korvexEditablePage.source() === '# Live Preview\\n\\nHello *there*\\n'"),
           isTrue);
    // Has to happen after the new page is shown and before the key is sent: a change reported
    // earlier would end the next wait at once with an old text.
    changed->reset();
    // Puts the caret behind the last text node of the heading and sends the event a browser raises
    // before it inserts a typed "!". It has to bubble and be cancelable, so that a listener
    // further up receives it and can handle the input itself.
    live->evaluateJavaScriptForTesting(
        QStringLiteral("(function(){var h=document.querySelector('h1'); var w=document.createTreeWalker(h,NodeFilter.SHOW_TEXT);"
                       "var n=null,t; while((t=w.nextNode())) n=t; var r=document.createRange(); r.setStart(n,n.nodeValue.length);"
                       "r.collapse(true); getSelection().removeAllRanges(); getSelection().addRange(r); document.body.focus();"
                       "document.body.dispatchEvent(new InputEvent('beforeinput',{inputType:'insertText',data:'!',bubbles:true,cancelable:true}));})()"),
        [](const Platform::Result<QJsonValue>&) {});
    MemoryAuditRunner::pumpUntil([&changed] { return changed->has_value(); });
    // Compares the whole source: besides the added "!" the blank line and the asterisks around
    // "there" must come back unchanged, which a source rebuilt from the page might not manage.
    reportLine(changed->has_value() && **changed == QStringLiteral("# Live Preview!\n\nHello *there*\n"),
               QStringLiteral("Markdown page edits change the source at the typed place"), changed->value_or(QStringLiteral("nil")));
    live->invalidate();

    const QString imageFolder = QDir::tempPath() + QStringLiteral("/korvex-md-image-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(imageFolder);
    const QByteArray pixel = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP8/x8AAusB9Wl2nXQAAAAASUVORK5CYII=");
    // Without image bytes no file is written; the width then stays 0 and the check fails.
    if (!pixel.isEmpty())
        (void)Platform::writeFileAtomically(imageFolder + QStringLiteral("/pixel.png"), pixel);
    auto image = std::make_unique<MarkdownPreviewController>();
    // The address is just a file name, so the image can be found only through the folder given
    // here.
    renderInto(*image, QStringLiteral("![pixel](pixel.png)"), false, imageFolder);
    qint64 width = 0;
    // Gives 0 while there is no image element and also while the image is not loaded, so the wait
    // goes on through both states and ends with the first real width.
    askFor(*image, QStringLiteral("document.images.length ? document.images[0].naturalWidth : 0"),
           [&width](const Platform::Result<QJsonValue>& answer) {
               width = answer && answer->isDouble() ? qint64(answer->toDouble()) : 0;
               return width > 0;
           });
    check(width > 0, QStringLiteral("Markdown preview loads relative images"),
          [width] { return QStringLiteral("width=%1").arg(width); });
    image->invalidate();
    // Removed after the page that reads from it has been invalidated.
    QDir(imageFolder).removeRecursively();
}

// One editor serves the formatting actions, the column alignment and then saving and reloading,
// with its text view reused throughout. The theme check at the end changes settings of the whole
// application and has to put them back.
void SelfTestRunner::testReleaseFeatureExtras()
{
    auto editor = makeEditor();
    // Untitled, with a name that ends in .md, so the Markdown actions apply although there is no
    // file.
    auto document = makeDocument(std::nullopt, QStringLiteral("word\n"), QStringLiteral("Test.md"));
    editor->setDocument(document);
    editor->ensureInitialTab();
    // The view belongs to the editor and must not be used longer than the editor lives.
    EditorTextView* view = editor->editorTextView();
    if (!view)
        return;
    // Each row names an action, a text its result has to contain and a label for the report; bold,
    // for example, turns "word" into "**word**".
    const struct {
        const char* action;
        const char* needle;
        const char* label;
    } actions[] = {
        {"bold", "**word**", "bold"},     {"italic", "*word*", "italic"},   {"code", "`word`", "inline code"},
        {"codeblock", "```", "code block"}, {"heading", "#", "heading"},     {"list", "-", "list"},
        {"task", "[ ]", "task list"},     {"quote", ">", "quote"},
    };
    for (const auto& row : actions) {
        // Each action starts from the plain text, otherwise the marks of one would still be there
        // for the next.
        view->setString(QStringLiteral("word\n"));
        document->isModified = true;
        // Covers the four letters without the line break, so that closing marks come right after
        // the word.
        view->setSelectedRange({0, 4});
        EditorFeatures::of<EditorMarkdownMode>(*editor).applyMarkdownAction(QString::fromLatin1(row.action));
        check(view->string().contains(QString::fromLatin1(row.needle)),
              QStringLiteral("Markdown action: ") + QString::fromLatin1(row.label), [view] { return view->string(); });
    }

    view->setString(QStringLiteral("name,value\na,1\nlong,22\n"));
    document->isModified = true;
    view->setSelectedRange({0, 4});
    // The final selection takes in the whole text, as the alignment needs all rows to find the
    // width of a column.
    view->setSelectedRange({0, view->string().size()});
    {
        // The command is looked up by its selector, colon included, so the text must equal the
        // registered one. The context holds a plain pointer to the editor, which outlives this
        // block.
        CommandRegistry registry;
        EditorCommands::registerCommands(registry);
        CommandContext context;
        context.selector = QStringLiteral("menuAlignDelimitedColumns:");
        context.editor = editor.get();
        registry.perform(context);
    }
    // The widest entries of the first column, "name" and "long", have four characters: "a" gets
    // three spaces before its comma, while "long" stays as it is.
    check(view->string().contains(QStringLiteral("long,22")) && view->string().contains(QStringLiteral("a   ,1")),
          QStringLiteral("CSV align pads columns"), [view] { return view->string(); });

    const QString folder = QDir::tempPath() + QStringLiteral("/korvex-save-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Save.txt");
    (void)Platform::writeFileAtomically(file, QByteArrayLiteral("one\n"));
    // Given the same text as the file, so the edit that follows is the only difference between the
    // two.
    auto saved = makeDocument(file, QStringLiteral("one\n"));
    editor->setDocument(saved);
    editor->ensureInitialTab();
    // Lets pending events of the document change run before the end of the text is measured.
    MemoryAuditRunner::pump(0.1);
    // Read from the view after the change of document; with "one" and its line break the insertion
    // starts at 4.
    const qsizetype end = view->string().size();
    view->setSelectedRange({end, 0});
    view->insertText(QStringLiteral("two\n"), {end, 0});
    editor->saveDocument();
    // Saving may finish later, so the file itself is asked, opened anew each time to see its
    // current content.
    MemoryAuditRunner::pumpUntil([&file] {
        QFile onDisk(file);
        return onDisk.open(QIODevice::ReadOnly) && onDisk.readAll() == "one\ntwo\n";
    });
    QFile written(file);
    // Reads the file once more, since the wait may have ended at its limit. A file that cannot be
    // opened gives an empty text, which fails the check.
    const QString onDisk = written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    written.close();
    check(onDisk == QStringLiteral("one\ntwo\n"), QStringLiteral("Save writes the edited buffer"), [onDisk] { return onDisk; });
    (void)Platform::writeFileAtomically(file, QByteArrayLiteral("three\n"));
    // Opening the document's own address again is what reloads it. The tests before it are needed
    // because both the document and its address can be missing.
    if (editor->document() && editor->document()->fileURL && editor->document()->fileURL->isLocalFile())
        editor->openDocument(*editor->document()->fileURL);
    MemoryAuditRunner::pumpUntil([view] { return view->string() == QStringLiteral("three\n"); });
    check(view->string() == QStringLiteral("three\n"), QStringLiteral("Reload picks up disk changes"),
          [view] { return view->string(); });

    ThemeManager& themes = ThemeManager::shared();
    const ThemeMode mode = themes.appMode();
    const EditorTheme theme = themes.editorTheme();
    // Has to be read before the theme is set below; afterwards it could no longer tell a theme the
    // user had chosen from the one set here.
    const bool storedTheme = Platform::UserDefaults::standard().hasStoredValue(QStringLiteral("EditorTheme"));
    // Picks the theme of the opposite brightness, since one of the same brightness would give the
    // app mode no reason to change.
    themes.setEditorTheme(themes.resolvedUITheme().isDark ? EditorTheme::defaultLight() : EditorTheme::defaultDark());
    MemoryAuditRunner::pumpUntil([&] { return themes.appMode() != mode; });
    check(themes.appMode() != mode, QStringLiteral("Theme toggle changes the app mode"));
    // If nothing was stored, the editor goes back to following the system; setting the remembered
    // theme instead would turn a default into a choice.
    if (!storedTheme)
        themes.useSystemEditorTheme();
    else
        themes.setEditorTheme(theme);
    // Comes after the theme, because setting a theme can change the app mode, as the check above
    // expects; the other way round the mode put back could be lost again.
    themes.setAppMode(mode);
    MemoryAuditRunner::pumpUntil([&] { return themes.appMode() == mode; });
    check(themes.appMode() == mode, QStringLiteral("Theme toggle restores the app mode"));

    QDir(folder).removeRecursively();
}
