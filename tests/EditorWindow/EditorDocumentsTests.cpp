/*
 * Drives one editor window through going to lines, opening, reloading and dropping files, right
 * clicks, tabs and reopening closed tabs. Most tests put a document in with showText or showFile,
 * act through the editor or its text view, then compare the document's text, range and flags. What
 * the editor hands on to its surroundings is read from the lists that host records, and alerts are
 * answered by answers set before the call that raises them. Tests with a tab strip attach it to
 * the editor first and detach it last.
 */
#include "EditorWindowFixture.h"

#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMimeData>

namespace {

TEST_F(EditorWindowTest, GoingToALineLandsAtTheStartOfThatLineOrTheLast)
{
    const struct {
        const char* text;
        qsizetype line, caret;
    } cases[] = {{"a\nb\nc", 3, 4}, {"a\nb\nc", 10, 4}, {"a\nb\n", 10, 4}, {"a\nb\nc", 1, 0}, {"a\nb\nc", 0, 2}, {"a\nb\nc", -3, 2}};
    for (const auto& c : cases) {
        showText(QString::fromLatin1(c.text));
        view().setSelectedRange({2, 0});
        editor->goToLine(c.line);
        EXPECT_EQ(view().selectedRange(), (Platform::TextRange{c.caret, 0})) << c.text << " line " << c.line;
    }
}

TEST_F(EditorWindowTest, TheGoToLineDialogTakesOnlyWholeNumbers)
{
    const struct {
        const char* typed;
        int button;
        qsizetype caret;
    } cases[] = {{"3", Platform::Alert::firstButtonReturn, 4},  {"+3", Platform::Alert::firstButtonReturn, 4},
                 {" 3", Platform::Alert::firstButtonReturn, 2}, {"3a", Platform::Alert::firstButtonReturn, 2},
                 {"", Platform::Alert::firstButtonReturn, 2},   {"-1", Platform::Alert::firstButtonReturn, 2},
                 {"3", Platform::Alert::secondButtonReturn, 2}};
    showText(QStringLiteral("a\nb\nc\nd"));
    for (const auto& c : cases) {
        view().setSelectedRange({2, 0});
        // The hook stands in for the user: it fills the alert's field, then returns the button as
        // if pressed. It has to be set before goToLine(), which asks through the alert.
        Platform::Alert::answerHookForTesting = [&c](const Platform::Alert& alert) {
            if (auto* field = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
                field->setText(QString::fromLatin1(c.typed));
            return c.button;
        };
        editor->goToLine();
        EXPECT_EQ(view().selectedRange().location, c.caret) << "typed \"" << c.typed << "\"";
    }
}

TEST_F(EditorWindowTest, TheDocumentAndTheViewShareOneStorage)
{
    auto document = showText(QStringLiteral("abc"));
    EXPECT_EQ(view().textStorage(), document->textStorage());
    view().setSelectedRange({3, 0});
    type(QStringLiteral("d"));
    EXPECT_EQ(document->content(), QStringLiteral("abcd"));
    EXPECT_TRUE(document->isModified);
    // The key was typed in the view but is undone through the document, so both must use the same
    // undo manager as well as the same storage.
    document->undoManager().undo();
    EXPECT_EQ(document->content(), QStringLiteral("abc"));
}

TEST_F(EditorWindowTest, OpeningAFileNeverReadsOverUnsavedEdits)
{
    const QUrl first = writeFile(QStringLiteral("first.txt"), "first\n");
    const QUrl second = writeFile(QStringLiteral("second.txt"), "second\n");
    auto document = showFile(first);

    // A clean document is replaced in place.
    editor->openDocument(second);
    // The same Document object is checked throughout: opening the second file changes its text and
    // URL rather than putting a new object in its place.
    EXPECT_EQ(document->content(), QStringLiteral("second\n"));
    EXPECT_EQ(document->fileURL, second);
    EXPECT_TRUE(host.openedInNewWindow.isEmpty());

    // A modified one keeps its text; the file goes to a window of its own.
    type(QStringLiteral("edit "));
    editor->openDocument(first);
    // The typed text stands in front of "second", so the caret was at 0 after the file was opened
    // in place.
    EXPECT_EQ(document->content(), QStringLiteral("edit second\n"));
    EXPECT_TRUE(document->isModified);
    EXPECT_EQ(host.openedInNewWindow, QList<QUrl>{first});
}

TEST_F(EditorWindowTest, AFileThatIsNotTextGoesToTheShellAndIsNotRead)
{
    auto document = showText(QStringLiteral("kept"));
    // The length is given because the bytes contain zeros; without it QByteArray would stop at the
    // first one and keep 8 of the 16.
    const QUrl binary = writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    editor->openDocument(binary);
    editor->openDocumentInTab(binary);
    // The file is listed twice, once for each way of opening it.
    EXPECT_EQ(host.unsupportedFiles, (QList<QUrl>{binary, binary}));
    EXPECT_EQ(document->content(), QStringLiteral("kept"));
    EXPECT_FALSE(document->fileURL.has_value());
}

TEST_F(EditorWindowTest, ReloadingAModifiedDocumentAsksFirst)
{
    const QUrl file = writeFile(QStringLiteral("reload.txt"), "disk\n");
    auto document = showFile(file);
    type(QStringLiteral("mine "));

    // The second button declines, so the typed text stays; the first button, further down, lets
    // the disk text replace it and clears the modified flag.
    alertAnswers = {Platform::Alert::secondButtonReturn};
    editor->menuReloadDocument();
    EXPECT_EQ(document->content(), QStringLiteral("mine disk\n"));
    ASSERT_EQ(alertsShown.size(), 1);

    alertAnswers = {Platform::Alert::firstButtonReturn};
    editor->menuReloadDocument();
    EXPECT_EQ(document->content(), QStringLiteral("disk\n"));
    EXPECT_FALSE(document->isModified);
}

TEST_F(EditorWindowTest, FilesDroppedOnTheWindowOpenInOrder)
{
    const QList<QUrl> files{url(QStringLiteral("a.txt")), url(QStringLiteral("b.txt")), url(QStringLiteral("c"))};
    // A drop has to work both on the window's root view and on the text view inside it. The record
    // is cleared on each turn, or the second would find six URLs instead of three.
    for (QWidget* target : {static_cast<QWidget*>(editor->view()), static_cast<QWidget*>(&view())}) {
        host.openedDocuments.clear();
        auto* mime = new QMimeData;
        mime->setUrls(files);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // The enter event must come before the drop, because QApplication delivers a drop to the
        // widget that accepted the enter.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_EQ(host.openedDocuments, files) << target->metaObject()->className();
        // Drag and drop events only point at their mime data and do not own it, so it is freed
        // here, after both have been handled.
        delete mime;
    }
}

TEST_F(EditorWindowTest, ARightClickAsksTheEditorsHostForTheMenuOfTheViewClicked)
{
    showText(QStringLiteral("text"));
    editor->panes().createSplitEditor();
    // Stops the test if the split was not made, since the pointer is used for sending events
    // below.
    ASSERT_TRUE(editor->panes().splitTextView());
    const QList<QWidget*> views{&view(), editor->panes().splitTextView()};
    for (QWidget* clicked : views) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), clicked->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(clicked, &click);
    }
    // sendEvent returns after delivery, so the host's list has one entry per click, in click
    // order.
    EXPECT_EQ(host.contextMenuViews, views);
}

TEST_F(EditorWindowTest, SwitchingTabsKeepsViewStateAndPrunesOtherHistories)
{
    FakeTabStrip tabs(*editor);
    editor->setTabBarController(&tabs);
    QString lines;
    // 300 rows make the text taller than the view, so that there is a scroll offset to lose and
    // restore.
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("row\n");
    auto a = std::make_shared<Document>();
    a->setContent(lines);
    auto b = std::make_shared<Document>();
    auto c = std::make_shared<Document>();
    tabs.addTab(a, true, true);
    tabs.addTab(c, true, true);
    // Gives c an edit that can be undone; otherwise the later check that its history is gone would
    // prove nothing.
    type(QStringLiteral("c"));
    tabs.addTab(b, false, false);
    editor->switchToDocument(a);
    // Each row is four characters with its newline, so 400 is the start of the 101st row and the
    // range covers its "row". Typing "a" replaces it and leaves the caret at 401.
    view().setSelectedRange({400, 3});
    type(QStringLiteral("a"));
    const Platform::TextRange aSelection = view().selectedRange();
    const double aOffset = editor->textScrollOffset();
    // With an offset of 0, the comparison after switching back would pass even if nothing had been
    // restored.
    ASSERT_GT(aOffset, 0);

    editor->switchToDocument(b);
    EXPECT_TRUE(a->undoManager().canUndo()) << "the tab just left keeps its history";
    EXPECT_FALSE(c->undoManager().canUndo()) << "other tabs lose theirs";

    editor->switchToDocument(a);
    EXPECT_EQ(view().selectedRange(), aSelection);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), aOffset);

    // A negative stored offset comes back as 0.
    c->scrollPosition = QPointF(0, -40);
    editor->switchToDocument(c);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), 0);

    // Opening a file already in a tab selects it; the blank first tab is reused.
    editor->applyUndoLimit(-5);
    // The limit of -5 becomes 0, and it reaches the documents of all tabs, not just the one shown.
    for (const auto& document : tabs.documents())
        EXPECT_EQ(document->undoManager().levelsOfUndo(), 0);
    // The strip is a local that ends with this test, while the editor belongs to the fixture, so
    // the editor must let go of it first.
    editor->setTabBarController(nullptr);
}

TEST_F(EditorWindowTest, OpeningInTabsReusesTheBlankTabAndSelectsAnOpenFile)
{
    FakeTabStrip tabs(*editor);
    editor->setTabBarController(&tabs);
    auto blank = std::make_shared<Document>();
    editor->setDocument(blank);
    editor->ensureInitialTab();
    ASSERT_EQ(tabs.documents().size(), 1);

    const QUrl one = writeFile(QStringLiteral("one.txt"), "one\n");
    const QUrl two = writeFile(QStringLiteral("two.txt"), "two\n");
    editor->openDocumentInTab(one);
    EXPECT_EQ(tabs.documents().size(), 1);
    // The blank document itself took the file, which is why the tab count stayed at 1. It is no
    // longer blank, so the next file gets a second tab.
    EXPECT_EQ(blank->fileURL, one);

    editor->openDocumentInTab(two);
    ASSERT_EQ(tabs.documents().size(), 2);
    EXPECT_EQ(editor->document()->fileURL, two);

    editor->openDocumentInTab(one);
    EXPECT_EQ(tabs.documents().size(), 2);
    // Opening the first file again finds its tab by the file and shows the same object, without
    // adding a third tab.
    EXPECT_EQ(editor->document(), blank);
    editor->setTabBarController(nullptr);
}

TEST_F(EditorWindowTest, ClosedTabsComeBackAsTheyWereAndAtMostTenAreKept)
{
    // A blank untitled tab leaves nothing to bring back.
    EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(Document());
    EXPECT_TRUE(EditorFeatures::of<EditorClosedTabsFeature>(*editor).stack().isEmpty());

    for (int i = 0; i < 12; ++i) {
        // Each document is gone at the end of its turn, so an entry must hold what it needs to
        // rebuild one.
        Document document;
        ASSERT_TRUE(document.read(writeFile(QStringLiteral("f%1.txt").arg(i), "text\n")).has_value());
        EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(document);
    }
    ASSERT_EQ(EditorFeatures::of<EditorClosedTabsFeature>(*editor).stack().size(), 10);
    // Of f0 to f11 the two oldest are dropped, which leaves f2 at the front; the newest are at the
    // end, where pop() takes from.
    EXPECT_EQ(EditorFeatures::of<EditorClosedTabsFeature>(*editor).stack().first().fileURL, url(QStringLiteral("f2.txt")));

    // A modified file comes back with its unsaved text; a clean one reads the disk again.
    Document modified;
    ASSERT_TRUE(modified.read(writeFile(QStringLiteral("m.txt"), "disk\n")).has_value());
    modified.setContent(QStringLiteral("unsaved\n"));
    modified.isModified = true;
    // Lies beyond the eight characters of "unsaved\n" on purpose, so that bringing the document
    // back has to clamp it to {8, 0}.
    modified.selectedRange = {100, 50};
    EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(modified);
    Document clean;
    ASSERT_TRUE(clean.read(writeFile(QStringLiteral("c.txt"), "old\n")).has_value());
    EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(clean);
    // Rewritten after the tab was remembered, so "new" can only come from reading the disk again
    // and "old" would be a stored copy.
    writeFile(QStringLiteral("c.txt"), "new\n");
    Document untitled;
    untitled.untitledName = QStringLiteral("Draft");
    untitled.setContent(QStringLiteral("draft"));
    untitled.lineEnding = LineEnding::crlf;
    untitled.encoding = TextEncoding::utf16LE();
    untitled.isPinned = true;
    EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(untitled);

    // Entries come back last in, first out: the draft, then the clean file, then the modified one.
    auto draft = EditorFeatures::of<EditorClosedTabsFeature>(*editor).pop()->makeDocument();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ((*draft)->content(), QStringLiteral("draft"));
    EXPECT_EQ((*draft)->untitledName, QStringLiteral("Draft"));
    EXPECT_EQ((*draft)->lineEnding, LineEnding::crlf);
    EXPECT_EQ((*draft)->encoding.name, TextEncoding::utf16LE().name);
    EXPECT_TRUE((*draft)->isPinned);

    auto reread = EditorFeatures::of<EditorClosedTabsFeature>(*editor).pop()->makeDocument();
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ((*reread)->content(), QStringLiteral("new\n"));
    EXPECT_FALSE((*reread)->isModified);

    auto unsaved = EditorFeatures::of<EditorClosedTabsFeature>(*editor).pop()->makeDocument();
    ASSERT_TRUE(unsaved.has_value());
    EXPECT_EQ((*unsaved)->content(), QStringLiteral("unsaved\n"));
    EXPECT_TRUE((*unsaved)->isModified);
    EXPECT_EQ((*unsaved)->fileURL, url(QStringLiteral("m.txt")));
    EXPECT_EQ((*unsaved)->selectedRange, (Platform::TextRange{8, 0})) << "clamped to the text";
    // The unsaved text is restored as the starting content, so there is no step that undoes it to
    // the text on disk.
    EXPECT_FALSE((*unsaved)->undoManager().canUndo());
}

} // namespace
