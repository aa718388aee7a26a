// The Markdown mode of an editor window: its display modes as the commands move
// between them, edits coming back from the page as one undo step, the
// formatting dialogs' answers, and HTML and PDF export into a scratch folder.
#include <tests/support/EventWait.h>
#include "EditorWindowFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandContext.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownDocument.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Platform/Foundation/UndoManager.h>

#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Fixture for the tests below, which drive the window through commands and read the result from
// the text view, the panes and the stored settings. The two accessors look the feature up from the
// current editor on each call. A test first shows a document, since its file name decides whether
// Markdown commands apply, then sends actions to the mode or an export to the document feature.
// Dialogs are answered through a hook that has to be installed before the action that opens them.
class EditorMarkdownModeTest : public EditorWindowTest {
protected:
    EditorMarkdownMode& mode() { return EditorFeatures::of<EditorMarkdownMode>(*editor); }
    EditorMarkdownDocument& document() { return EditorFeatures::of<EditorMarkdownDocument>(*editor); }

    // The URL and the content are set before the editor receives the document, so the editor sees
    // the final extension and text at once instead of a change to an open document.
    std::shared_ptr<Document> showMarkdown(const QString& name, const QString& text)
    {
        auto document = std::make_shared<Document>();
        document->fileURL = url(name);
        document->setContent(text);
        editor->setDocument(document);
        return document;
    }
    std::optional<bool> storedAutoOpen() const
    {
        // A missing or non-boolean value comes back as nullopt, which equals neither true nor
        // false. A comparison with false therefore fails if the setting was never written, rather
        // than passing by default.
        const QJsonValue value = Platform::UserDefaults::standard().object(QStringLiteral("MarkdownPreviewAutoOpen"));
        return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
    // The next alert's field gets `text` and its first button is pressed; none cancels.
    void answerNextDialog(const std::optional<QString>& text)
    {
        // The text is captured by value because the hook runs after this method has returned. The
        // lambda does not remove itself, so a test that needs another answer installs a new one
        // first.
        Platform::Alert::answerHookForTesting = [this, text](const Platform::Alert& alert) {
            alertsShown.append(alert.messageText);
            // Button results count up from firstButtonReturn, so adding the index of the cancel
            // button gives the code for a press on it.
            if (!text)
                return Platform::Alert::firstButtonReturn + alert.cancelButtonIndex();
            // The cast gives null when the alert has no accessory view or one that isn't a line
            // edit. The text is then dropped and the first button is still pressed.
            if (auto* field = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
                field->setText(*text);
            return Platform::Alert::firstButtonReturn;
        };
    }
    QString selectedText() { return view().string().mid(view().selectedRange().location, view().selectedRange().length); }
};

} // namespace

TEST_F(EditorMarkdownModeTest, MarkdownDocumentsByExtension)
{
    // Extensions match without regard to case, and .mdx does not count as Markdown. With no URL
    // the untitled name decides, and with neither the document is plain.
    const struct {
        std::optional<const char*> file;
        std::optional<const char*> untitled;
        bool markdown;
    } cases[] = {
        {"notes.MD", std::nullopt, true},  {"notes.markdown", std::nullopt, true}, {"notes.mkd", std::nullopt, true},
        {"notes.mdx", std::nullopt, false}, {std::nullopt, "notes.markdown", true}, {std::nullopt, "notes.txt", false},
        {std::nullopt, std::nullopt, false},
    };
    // One editor goes through all the cases, so the toolbar and the editing flag must switch off
    // again after a Markdown document as well as on.
    for (const auto& c : cases) {
        auto document = std::make_shared<Document>();
        if (c.file)
            document->fileURL = url(QString::fromLatin1(*c.file));
        if (c.untitled)
            document->untitledName = QString::fromLatin1(*c.untitled);
        editor->setDocument(document);
        EXPECT_EQ(editor->isMarkdownDocument(), c.markdown) << c.file.value_or("") << c.untitled.value_or("");
        // The toolbar exists for plain documents too and is merely hidden, so callers can rely on
        // the pointer after a document is set.
        ASSERT_NE(mode().toolbar(), nullptr);
        EXPECT_EQ(mode().toolbar()->isHidden(), !c.markdown);
        EXPECT_EQ(view().markdownEditingEnabled, c.markdown);
    }
}

// The toolbar belongs to the text: with the sidebar shown it starts beside it
// and ends before the scroller, instead of covering the sidebar's top.
TEST_F(EditorMarkdownModeTest, ToolbarSpansTheEditorAreaBesideTheSidebar)
{
    editor->view()->resize(1000, 600);
    showMarkdown(QStringLiteral("notes.md"), QStringLiteral("# Notes"));
    for (const bool sidebar : {false, true}) {
        editor->markSidebarVisible(sidebar);
        editor->relayout();
        const int left = sidebar ? int(editor->sidebarPreferredWidth()) : 0;
        const QRect frame = mode().toolbar()->geometry();
        EXPECT_EQ(frame.x(), left) << sidebar;
        // 14 is the width of the vertical scroller at the right edge. Without the sidebar the
        // toolbar is 1000 - 14 = 986 wide, and with it the sidebar's width comes off as well.
        EXPECT_EQ(frame.width(), 1000 - 14 - left) << sidebar;
        EXPECT_EQ(frame.height(), 30);
        // QRect::bottom() is top + height - 1, so the extra 1 gives the first row below the
        // toolbar, where the text has to begin without gap or overlap.
        EXPECT_EQ(frame.bottom() + 1, editor->editorTextView()->geometry().top()) << sidebar;
    }
}

// The icons are drawn in the strip's text colour, the two preview buttons in the
// accent colour, and follow a change of palette (the dark appearance).
TEST_F(EditorMarkdownModeTest, ToolbarIconsTakeThePaletteColours)
{
    MarkdownToolbarView strip;
    // Whether the visible pixels of a button's icon (there are some) all have the colour.
    const auto drawnIn = [&strip](qsizetype index, const QColor& colour) {
        // ARGB32 holds colours that are not multiplied by alpha. In a premultiplied format the
        // half-transparent edge pixels would read darker than the colour they were drawn in.
        const QImage image = strip.buttons().at(index)->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Faint edge pixels are skipped, because their colour is rounded too coarsely to
                // compare. The tolerance of 8 per channel below absorbs the rounding in the rest.
                if (qAlpha(pixel) < 128)
                    continue;
                ++drawn;
                if (std::abs(qRed(pixel) - colour.red()) > 8 || std::abs(qGreen(pixel) - colour.green()) > 8
                    || std::abs(qBlue(pixel) - colour.blue()) > 8)
                    return false;
            }
        }
        // A blank icon has no pixel of the wrong colour, so it must be rejected here or it would
        // pass.
        return drawn > 0;
    };
    // Both rounds use the same strip, and the second pair shares no colour with the first. Icons
    // kept from the first palette would fail in the second round.
    for (const auto& [text, accent] : {std::pair{QColor(Qt::white), QColor(Qt::cyan)}, std::pair{QColor(Qt::black), QColor(Qt::red)}}) {
        QPalette palette = strip.palette();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Highlight, accent);
        strip.setPalette(palette);
        EXPECT_TRUE(drawnIn(2, text)) << text.name().toStdString();      // bold
        EXPECT_TRUE(drawnIn(0, accent)) << accent.name().toStdString();  // split preview
    }
}

TEST_F(EditorMarkdownModeTest, DisplayModesFollowTheCommands)
{
    showMarkdown(QStringLiteral("notes.md"), QStringLiteral("# Notes\n\nword"));
    // Starting from a known false makes the later check for true show that the split button wrote
    // the setting.
    Platform::UserDefaults::standard().setBool(QStringLiteral("MarkdownPreviewAutoOpen"), false);
    EXPECT_EQ(mode().preview(), nullptr);

    // Compares the mode's own state with what the window shows. The state is read only while a
    // preview is shown; without one, the missing preview, the closed split and the editable text
    // are the evidence.
    const auto expectMode = [&](MarkdownDisplayState state, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(mode().preview() != nullptr, state.previewShown);
        EXPECT_EQ(editor->panes().isSplitVisible(), state.previewShown);
        if (state.previewShown)
            EXPECT_EQ(mode().state(), state);
        EXPECT_EQ(view().isHidden(), !state.textShown());
        // The text is locked only when a preview stands alone. A leftover previewOnly flag with no
        // preview shown must not leave the text read-only.
        EXPECT_EQ(view().isEditable(), !(state.previewShown && state.previewOnly));
        EXPECT_EQ(view().markdownEditingEnabled, editor->isMarkdownDocument() && !(state.previewShown && state.previewOnly));
    };

    mode().applyMarkdownAction(QStringLiteral("previewSplit"));
    expectMode(MarkdownDisplayState::split(), "split button");
    EXPECT_EQ(storedAutoOpen(), true);
    mode().togglePreviewOnly();
    expectMode(MarkdownDisplayState::previewAlone(), "preview only");
    // Turning on page editing while the preview stands alone also brings the text back, so it
    // takes another preview-only toggle to reach the editable preview alone.
    mode().toggleEditablePreview();
    expectMode(MarkdownDisplayState::editablePreview(), "editable preview");
    mode().togglePreviewOnly();
    expectMode(MarkdownDisplayState::editablePreviewAlone(), "editable preview alone");
    // A formatting command brings the text back and edits it.
    view().setSelectedRange({9, 4});
    // "# Notes" and two line breaks take 9 units, so the selection of 4 from there is "word". It
    // is set while the text view is hidden, and the command must still use it.
    mode().applyMarkdownAction(QStringLiteral("bold"));
    expectMode(MarkdownDisplayState::split(), "after formatting");
    EXPECT_EQ(view().string(), QStringLiteral("# Notes\n\n**word**"));
    mode().applyMarkdownAction(QStringLiteral("previewFull"));
    expectMode(MarkdownDisplayState::previewAlone(), "full button");
    mode().applyMarkdownAction(QStringLiteral("previewFull"));
    expectMode(MarkdownDisplayState::editorOnly(), "full button again closes");
    EXPECT_EQ(storedAutoOpen(), false);

    // The split-editor toggle opens the preview in the slot and closes it.
    editor->menuToggleSplitEditor();
    expectMode(MarkdownDisplayState::split(), "split editor toggle");
    // The split is open, but its slot holds the preview, so there is no second text view.
    EXPECT_EQ(editor->panes().splitTextView(), nullptr);
    editor->menuToggleSplitEditor();
    expectMode(MarkdownDisplayState::editorOnly(), "split editor toggle again");

    // Two panes close the preview without touching the setting.
    mode().showMarkdownPreview(MarkdownPreviewMode::split);
    editor->panes().setLayout(EditorPaneLayout::two);
    expectMode(MarkdownDisplayState::editorOnly(), "two panes");
    // The setting was last seen as false. It became true when a preview was opened, and the change
    // of layout must leave it so.
    EXPECT_EQ(storedAutoOpen(), true);
    // Back to one pane, so that the next closing can come only from the change of document.
    editor->panes().setLayout(EditorPaneLayout::single);

    // Another kind of document closes it too; the switches then only beep.
    mode().showMarkdownPreview(MarkdownPreviewMode::full);
    showText(QStringLiteral("plain"));
    expectMode(MarkdownDisplayState::editorOnly(), "text document");
    mode().togglePreviewOnly();
    mode().toggleEditablePreview();
    mode().applyMarkdownAction(QStringLiteral("previewSplit"));
    expectMode(MarkdownDisplayState::editorOnly(), "commands on a text document");
    EXPECT_TRUE(mode().toolbar()->isHidden());
}

TEST_F(EditorMarkdownModeTest, PageEditsAreOneUndoStepAndClicksSelectTheirSource)
{
    showMarkdown(QStringLiteral("page.md"), QStringLiteral("# Title\n\nSome text here."));
    // No preview is open yet, so this one call both opens it and makes it editable.
    mode().toggleEditablePreview();
    ASSERT_TRUE(mode().state().editable);
    type(QString());
    // Calls the handler for page edits directly, so the test doesn't depend on the web page having
    // loaded. The new text differs in two places, yet the single undo below must restore both.
    mode().markdownChangedInPage(QStringLiteral("# New Title\n\nSome text, changed."));
    EXPECT_EQ(view().string(), QStringLiteral("# New Title\n\nSome text, changed."));
    EXPECT_TRUE(editor->document()->isModified);
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().string(), QStringLiteral("# Title\n\nSome text here."));

    // Clicks in the editable page leave the selection alone; text from a
    // read-only page is ignored.
    view().setSelectedRange({0, 0});
    mode().revealMarkdownSource(QStringLiteral("some TEXT"));
    EXPECT_EQ(view().selectedRange(), Platform::TextRange(0, 0));
    mode().toggleEditablePreview();
    ASSERT_FALSE(mode().state().editable);
    mode().markdownChangedInPage(QStringLiteral("ignored"));
    EXPECT_EQ(view().string(), QStringLiteral("# Title\n\nSome text here."));
    // The first line with text is trimmed and looked up without regard to case. "# Title" and two
    // line breaks put "Some text" at 9, and it is 9 units long; "second line" isn't in the source
    // and has no effect.
    mode().revealMarkdownSource(QStringLiteral("\n  some TEXT  \nsecond line"));
    EXPECT_EQ(view().selectedRange(), Platform::TextRange(9, 9));
}

TEST_F(EditorMarkdownModeTest, FormattingDialogsShapeLinksAndTables)
{
    showMarkdown(QStringLiteral("format.md"), QString());
    answerNextDialog(std::nullopt);
    mode().applyMarkdownAction(QStringLiteral("link"));
    // With nothing selected and the dialog answer set to cancel, a template is still inserted. Its
    // address is left selected so that typing replaces it.
    EXPECT_EQ(view().string(), QStringLiteral("[text](https://)"));
    EXPECT_EQ(selectedText(), QStringLiteral("https://"));

    showMarkdown(QStringLiteral("format.md"), QStringLiteral("site"));
    view().setSelectedRange({0, 4});
    // The spaces and the line break around the address must be gone from the link.
    answerNextDialog(QStringLiteral("  https://example.org \n"));
    mode().applyMarkdownAction(QStringLiteral("link"));
    EXPECT_EQ(view().string(), QStringLiteral("[site](https://example.org)"));
    EXPECT_EQ(alertsShown.last(), Localization::string(QStringLiteral("插入連結")));

    // Answers are columns, then rows. 25 columns are cut to 20, the "a" is passed over so that 3
    // and 4 count, and both "0, 2" and "1, 2, 3" end as a table of 2 by 2.
    const struct {
        const char* answer;
        int columns;
        int rows;
    } tables[] = {{"3, 4", 3, 4}, {" 25 , 1 ", 20, 1}, {"0, 2", 2, 2}, {"1, 2, 3", 2, 2}, {"a, 3, 4", 3, 4}};
    for (const auto& t : tables) {
        // A fresh document for each answer keeps the previous table out of the line count and the
        // undo history.
        showMarkdown(QStringLiteral("table.md"), QString());
        answerNextDialog(QString::fromLatin1(t.answer));
        mode().applyMarkdownAction(QStringLiteral("table"));
        const QStringList lines = view().string().split(u'\n', Qt::SkipEmptyParts);
        // The two extra lines are the header and the delimiter row under it. "3, 4" gives 6 lines,
        // and its 3 columns need 4 bars because each line has one at both ends.
        EXPECT_EQ(lines.size(), t.rows + 2) << t.answer;
        EXPECT_EQ(lines.first().count(u'|'), t.columns + 1) << t.answer;
        EXPECT_EQ(view().selectedRange(), Platform::TextRange(view().string().size(), 0));
    }
    // One undo takes the whole table away.
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().string(), QString());
}

TEST_F(EditorMarkdownModeTest, ExportAndPrintAreOfferedForMarkdownOnly)
{
    // A registry of its own holds just the commands registered here, so the answers can't come
    // from another feature.
    CommandRegistry registry;
    EditorMarkdownDocument::registerCommands(registry);
    // The context is built anew for each question, so the result follows the document the editor
    // shows at that moment.
    const auto enabled = [&](const char* selector) {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = editor.get();
        return registry.state(context).enabled;
    };
    const char* selectors[] = {"menuExportMarkdownHTML:", "menuExportMarkdownPDF:", "menuPrintMarkdown:"};
    showText(QStringLiteral("plain text"));
    for (const char* selector : selectors)
        EXPECT_FALSE(enabled(selector)) << selector;
    showMarkdown(QStringLiteral("notes.md"), QStringLiteral("# Notes\n"));
    for (const char* selector : selectors)
        EXPECT_TRUE(enabled(selector)) << selector;
}

TEST_F(EditorMarkdownModeTest, ExportsWriteHTMLAndPaginatedPDFAndReportFailures)
{
    QString markdown = QStringLiteral("# Report\n\n<script>alert(1)</script>\n\nInline $e^{i\\pi}+1=0$ math.\n\n");
    // Forty sections are more than one page can hold, which the page count of the PDF relies on.
    for (int section = 0; section < 40; ++section)
        markdown += QStringLiteral("## Section %1\n\nA paragraph of the section, long enough to fill some lines.\n\n").arg(section);
    showMarkdown(QStringLiteral("report.md"), markdown);
    Platform::UserDefaults::standard().setBool(QStringLiteral("AllowRawMarkdownHTML"), true);
    QStringList suggested;
    QStringList startFolders;
    // The hook refers to local lists, so it must not run after this test has ended. Each panel
    // takes one answer from the queue, and an empty queue means cancel.
    Platform::SavePanel::answerHookForTesting = [&](const Platform::SavePanel& panel) -> std::optional<QUrl> {
        suggested << panel.nameFieldStringValue;
        startFolders << panel.directory;
        if (saveAnswers.isEmpty())
            return std::nullopt;
        return saveAnswers.takeFirst();
    };

    saveAnswers = {url(QStringLiteral("out.html"))};
    // The export finishes after the call returns, so the test polls the file up to the time limit
    // instead of reading it at once.
    document().exportHTML();
    // Whole, not merely begun: a busy machine may still be writing it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(QStringLiteral("out.html")).contains("</html>"); }, eventWaitLimitMs));
    const QString html = QString::fromUtf8(readFile(QStringLiteral("out.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h1 id=\"md-heading-0\">Report</h1>")) || html.contains(QStringLiteral(">Report</h1>")));
    // Raw HTML stays escaped in an export whatever the setting says.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("contenteditable")));
    // The formula is typeset by the math library and its fonts, carried inline;
    // the page has no diagram, so the diagram library stays out.
    EXPECT_EQ(html.count(QStringLiteral("<script nonce=")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("url(data:font/woff2;base64,")));

    saveAnswers = {url(QStringLiteral("out.pdf"))};
    document().exportPDF();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(QStringLiteral("out.pdf")).trimmed().endsWith("%%EOF"); }, eventWaitLimitMs));
    const QByteArray pdf = readFile(QStringLiteral("out.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Counts page objects in the spellings a PDF writer may use. The character after "Page" is
    // part of each pattern, because a bare "/Type /Page" would also match the "/Type /Pages" tree
    // node.
    const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page>")
        + pdf.count("/Type/Page/") + pdf.count("/Type/Page>");
    EXPECT_GT(pages, 1);
    EXPECT_EQ(suggested, (QStringList{QStringLiteral("report.html"), QStringLiteral("report.pdf")}));
    const QString besideTheSource = QFileInfo(path(QStringLiteral("report.md"))).absolutePath();
    EXPECT_EQ(startFolders, (QStringList{besideTheSource, besideTheSource}));

    // A place that cannot be written is reported, never shown as done.
    alertsShown.clear();
    // The parent folder doesn't exist, so the write must fail. The list of alerts was emptied
    // first, so the first entry belongs to this export.
    saveAnswers = {url(QStringLiteral("missing-folder/out.html"))};
    document().exportHTML();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertsShown.isEmpty(); }, eventWaitLimitMs));
    EXPECT_EQ(alertsShown.first(), Localization::string(QStringLiteral("無法匯出檔案")));

    showText(QStringLiteral("plain"));
    // Cleared so that an empty list afterwards shows the save panel was not even opened for a
    // plain document.
    suggested.clear();
    document().exportHTML();
    EXPECT_TRUE(suggested.isEmpty());
    auto untitled = std::make_shared<Document>();
    untitled->untitledName = QStringLiteral("draft.md");
    editor->setDocument(untitled);
    // No answers are left, so the panel is cancelled once its suggested name has been noted. An
    // untitled document gets the general name, not one made from "draft.md".
    document().exportPDF();
    EXPECT_EQ(suggested, QStringList{QStringLiteral("Markdown.pdf")});
}
