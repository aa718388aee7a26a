/*
 * Exercises the grid of one, two or four editor panes, first its plain arithmetic and then live
 * windows. The window tests open tabs, choose a layout with setLayout(), and compare the hosts,
 * their documents and the window's own view with what is expected. The window's editor is the
 * primary pane and has no host: hosts() holds just the extra panes, so index 0 is the first pane
 * beside it and a grid of four has three hosts. Changing the layout can drop hosts, so what a
 * later check needs from a pane is read before the change.
 */
#include <tests/support/EventWait.h>
#include "PanesFixture.h"

#include <Korvex/Editor/EditorFileMoveFeature.h>

#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorPaneLayout.h>
#include <Korvex/Editor/EditorSplitColumn.h>
#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorTextView.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

// Raw values outside 1, 2 and 4 must give no layout at all, without rounding to a near one: 3 is
// neither two nor four.
TEST(PaneLayouts, OnlyOneTwoAndFourAreLayouts)
{
    const struct {
        qint64 raw;
        std::optional<EditorPaneLayout> layout;
        // Compared just for rows that have a layout; the zeros in the rejected rows are fillers.
        int extra;
    } cases[] = {{1, EditorPaneLayout::single, 0}, {2, EditorPaneLayout::two, 1}, {4, EditorPaneLayout::four, 3},
                 {0, std::nullopt, 0}, {3, std::nullopt, 0}, {5, std::nullopt, 0}, {-2, std::nullopt, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PaneLayouts::fromRawValue(c.raw), c.layout) << c.raw;
        if (c.layout)
            EXPECT_EQ(PaneLayouts::extraPaneCount(*c.layout), c.extra);
    }
}

// The arguments after the layout are the sidebar's width, the heights taken at the top and bottom,
// and the view's width and height. Gaps lie between cells and not along the outer edges.
TEST(PaneLayouts, GridCellsShareTheAreaWithSixPointGapsAndKeepTheirMinimums)
{
    // View 1000 x 700, sidebar 200, chrome 66 on top, status bar 22.
    const auto two = PaneLayouts::gridFrames(EditorPaneLayout::two, 200, 66, 22, 1000, 700);
    ASSERT_TRUE(two);
    // The width left is 1000 - 200 = 800, and less the gap, halved, (800 - 6) / 2 = 397. The
    // height is 700 - 66 - 22 = 612. The second cell starts at 200 + 397 + 6 = 603.
    EXPECT_EQ(two->primary, QRectF(200, 66, 397, 612));
    EXPECT_EQ(two->panes, QList<QRectF>{QRectF(603, 66, 397, 612)});

    const auto four = PaneLayouts::gridFrames(EditorPaneLayout::four, 0, 66, 22, 1000, 700);
    ASSERT_TRUE(four);
    // Both directions are halved: (1000 - 6) / 2 = 497 and (612 - 6) / 2 = 303, with the lower row
    // at 66 + 303 + 6 = 375. The extra cells come in reading order: top right, bottom left, bottom
    // right.
    EXPECT_EQ(four->primary, QRectF(0, 66, 497, 303));  // top left
    EXPECT_EQ(four->panes, (QList<QRectF>{QRectF(503, 66, 497, 303), QRectF(0, 375, 497, 303),
                                          QRectF(503, 375, 497, 303)}));

    // Narrower than 180 besides the sidebar: columns of 120 overflow the view.
    const auto narrow = PaneLayouts::gridFrames(EditorPaneLayout::two, 100, 66, 0, 150, 120);
    ASSERT_TRUE(narrow);
    // Just 150 - 100 = 50 points are left beside the sidebar, so the minimum decides. The second
    // column then starts at 100 + 120 + 6 = 226, past the view's edge.
    EXPECT_EQ(narrow->primary.width(), 120);
    EXPECT_EQ(narrow->panes[0].width(), 120);
    EXPECT_GT(narrow->panes[0].right(), 150);
    // 120 - 66 leaves 54, which is raised to 100.
    EXPECT_EQ(narrow->primary.height(), 100);  // the chrome leaves 100 points at least

    // One pane has no grid, so there is no value, as opposed to a grid with an empty list of
    // panes.
    EXPECT_FALSE(PaneLayouts::gridFrames(EditorPaneLayout::single, 0, 66, 22, 1000, 700));
}

// The window keeps its document and the extra panes take the following tabs in order. When the
// tabs run out, the remaining panes stay empty, as a document may be in one pane at a time.
TEST_F(PanesTest, ExtraPanesShowTheNextDocumentsNoPaneSharesOne)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(editor->panes().hosts().size(), 1);
    EXPECT_EQ(paneDocument(0), docs[1]);
    EXPECT_EQ(editor->panes().hosts()[0]->editor()->editorTextView()->string(), QStringLiteral("B"));

    editor->panes().setLayout(EditorPaneLayout::four);
    ASSERT_EQ(editor->panes().hosts().size(), 3);
    EXPECT_EQ(paneDocument(0), docs[1]);
    EXPECT_EQ(paneDocument(1), docs[2]);
    // Three documents for four places: the window has A, the first two extra panes have B and C,
    // and the third has none left to take.
    EXPECT_EQ(paneDocument(2), nullptr);
    EXPECT_EQ(editor->panes().hosts()[2]->header()->titleLabel()->text(), QStringLiteral("選擇檔案"));
    // An empty pane takes no typing: the text would belong to no document.
    EditorTextView& empty = *editor->panes().hosts()[2]->editor()->editorTextView();
    empty.insertText(QStringLiteral("lost"));
    EXPECT_TRUE(empty.string().isEmpty());

    // Four back to two releases the last panes and keeps the first one's document.
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(editor->panes().hosts().size(), 1);
    EXPECT_EQ(paneDocument(0), docs[1]);
    // Releasing the pane that showed C must not touch the document, which is still open in its
    // tab.
    EXPECT_EQ(docs[2]->content(), QStringLiteral("C"));

    editor->panes().setLayout(EditorPaneLayout::single);
    EXPECT_TRUE(editor->panes().hosts().isEmpty());
    EXPECT_FALSE(editor->panes().primaryHeader());
    EXPECT_EQ(editor->document(), docs[0]);
}

// The split column as the Markdown mode sees it: leaving a grid goes back to
// one pane, and asking for one pane while there is one resets nothing.
TEST_F(PanesTest, TheSplitColumnLeavesAGridButLeavesOnePaneAlone)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    EditorSplitColumn& column = editor->splitColumn();
    // Counts the signal over the whole test, so the later expectation of 1 also says that the
    // first showSinglePane() added nothing.
    QSignalSpy resets(&editor->chrome(), &EditorChrome::paneLayoutReset);
    EXPECT_TRUE(column.isSinglePane());
    EXPECT_FALSE(column.isSplitVisible());
    EXPECT_FALSE(column.hasSplitTextView());
    column.showSinglePane();
    // A call with one pane already shown must have no side effects, so a caller may ask for a
    // single pane without checking first.
    EXPECT_EQ(resets.count(), 0);

    editor->panes().setLayout(EditorPaneLayout::two);
    EXPECT_FALSE(column.isSinglePane());
    column.showSinglePane();
    EXPECT_TRUE(column.isSinglePane());
    EXPECT_TRUE(editor->panes().hosts().isEmpty());
    EXPECT_EQ(resets.count(), 1);
}

// The model decides which panes exist and what they show, and the hosts are its views. The
// comparison is run after each change of layout: count, ids in order, documents, and the text
// really in the view.
TEST_F(PanesTest, EachHostIsTheViewOfOneOfTheModelsPanes)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const auto expectHostsFollowTheModel = [this] {
        const PaneTree& model = editor->panes().model();
        // Ends just the lambda when it fails, since ASSERT returns from the function it is in. It
        // still guards the indexing below from a list that is too short.
        ASSERT_EQ(editor->panes().hosts().size(), model.extraPaneCount());
        for (qsizetype i = 0; i < model.extraPaneCount(); ++i) {
            const EditorPaneHost& host = *editor->panes().hosts()[i];
            EXPECT_EQ(host.id(), model.extraPanes()[i]) << i;
            EXPECT_EQ(host.document(), model.document(host.id())) << i;
            const std::shared_ptr<Document> shown = host.document();
            EXPECT_EQ(host.editor()->editorTextView()->string(), shown ? shown->content() : QString()) << i;
        }
    };
    editor->panes().setLayout(EditorPaneLayout::four);
    expectHostsFollowTheModel();
    // Holding the pointer keeps the host alive after the layout drops its pane, so what it reports
    // afterwards can be examined.
    const std::shared_ptr<EditorPaneHost> dropped = editor->panes().hosts().last();
    // C is in the second pane, so it is taken out there before the first pane gets it; the two
    // panes never hold it together.
    editor->panes().hosts()[1]->setDocument(nullptr);
    editor->panes().hosts()[0]->setDocument(docs[2]);
    editor->panes().setLayout(EditorPaneLayout::two);
    expectHostsFollowTheModel();
    // The first pane keeps the document chosen for it by hand; shrinking the grid does not deal
    // the tabs out afresh, which would bring back B.
    EXPECT_EQ(paneDocument(0), docs[2]);
    // A host kept past its pane shows nothing of the window's any more.
    EXPECT_FALSE(editor->panes().model().contains(dropped->id()));
    EXPECT_EQ(dropped->document(), nullptr);
    editor->panes().setLayout(EditorPaneLayout::single);
    expectHostsFollowTheModel();
}

TEST_F(PanesTest, PanesAreLaidOutInTheirCellsWithHeadersAndTheMinimapHidden)
{
    // The minimap is turned on first, so that finding it hidden at the end is due to the grid and
    // not to a setting.
    Platform::UserDefaults::standard().set(QStringLiteral("ShowMinimap"), true);
    EditorFeatures::of<EditorMinimapFeature>(*editor).setShown(true);
    openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    editor->panes().setLayout(EditorPaneLayout::four);
    const auto grid = editor->panes().gridFrames();
    ASSERT_TRUE(grid);
    for (qsizetype i = 0; i < 3; ++i) {
        // Widgets have whole-number geometry, so the cell is rounded with toRect() before
        // comparing.
        EXPECT_EQ(editor->panes().hosts()[i]->container()->geometry(), grid->panes[i].toRect()) << i;
        EXPECT_TRUE(editor->panes().hosts()[i]->container()->isVisible());
        EXPECT_EQ(editor->panes().hosts()[i]->header()->geometry().height(), 26);
    }
    ASSERT_TRUE(editor->panes().primaryHeader());
    const QRect primaryCell = grid->primary.toRect();
    // The header is a strip 26 points high across the top of the primary cell. The text view has
    // to start below it and stay inside the cell, or it would cover the header or a neighbour.
    EXPECT_EQ(editor->panes().primaryHeader()->geometry(), QRect(primaryCell.x(), primaryCell.y(), primaryCell.width(), 26));
    // The primary pane is the window's own editor and cannot be closed like an extra pane.
    EXPECT_FALSE(editor->panes().primaryHeader()->showsCloseButton());
    EXPECT_TRUE(primaryCell.contains(view().geometry()));
    EXPECT_GE(view().geometry().top(), primaryCell.top() + 26);
    EXPECT_FALSE(EditorFeatures::of<EditorMinimapFeature>(*editor).view()->isVisible());
}

// Starting in the window's editor, four steps visit the three extra panes in the order of hosts()
// and then wrap around to the start.
TEST_F(PanesTest, FocusCyclesThroughThePanesInOrder)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    editor->panes().setLayout(EditorPaneLayout::four);
    view().setFocus();
    QList<QWidget*> order;
    for (int step = 0; step < 4; ++step) {
        editor->menuFocusNextPane();
        // Asks the window for its focus widget, not the application, so the result does not depend
        // on the window being the active one.
        order.append(window->focusWidget());
    }
    const QList<QWidget*> expected{editor->panes().hosts()[0]->editor()->editorTextView(),
                                   editor->panes().hosts()[1]->editor()->editorTextView(),
                                   editor->panes().hosts()[2]->editor()->editorTextView(), &view()};
    EXPECT_EQ(order, expected);
}

// B cannot be in two panes, so when the window takes it, the pane gets the window's A in exchange
// and is not left empty.
TEST_F(PanesTest, SelectingATabShownInAPaneSwapsItWithTheWindowsDocument)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(paneDocument(0), docs[1]);
    editor->switchToDocument(docs[1]);
    EXPECT_EQ(editor->document(), docs[1]);
    EXPECT_EQ(paneDocument(0), docs[0]);
    EXPECT_EQ(editor->panes().hosts()[0]->editor()->editorTextView()->string(), QStringLiteral("A"));
}

// With two panes, closing the extra one leaves nothing to split, so the grid ends. With four, the
// cell stays and just loses its document, and the other panes keep theirs.
TEST_F(PanesTest, TheCloseButtonEndsTwoPanesButOnlyEmptiesAPaneOfFour)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    editor->panes().setLayout(EditorPaneLayout::two);
    editor->panes().hosts()[0]->header()->closeButton()->click();
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::single);
    EXPECT_TRUE(editor->panes().hosts().isEmpty());

    editor->panes().setLayout(EditorPaneLayout::four);
    editor->panes().hosts()[1]->header()->closeButton()->click();
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::four);
    EXPECT_EQ(paneDocument(1), nullptr);
    EXPECT_NE(paneDocument(0), nullptr);
}

// The undo history belongs to the document, not to the view it was typed in. That is what lets an
// edit made in a pane be undone after the document has moved to another one.
TEST_F(PanesTest, EditsInAPaneGoToTheDocumentsOneHistory)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B")});
    editor->panes().setLayout(EditorPaneLayout::two);
    EditorTextView& pane = *editor->panes().hosts()[0]->editor()->editorTextView();
    // An empty selection after the single letter, so that typing x gives Bx.
    pane.setSelectedRange({1, 0});
    pane.insertText(QStringLiteral("x"));
    EXPECT_EQ(docs[1]->content(), QStringLiteral("Bx"));
    EXPECT_TRUE(docs[1]->undoManager().canUndo());
    EXPECT_TRUE(docs[1]->isModified);

    // Swapping the documents between the panes: each undo still undoes its own text.
    editor->switchToDocument(docs[1]);
    ASSERT_EQ(paneDocument(0), docs[0]);
    // The window's view now shows docs[1], so undo takes back the x typed in the pane. A, now in
    // the pane, was never edited and must neither change nor gain history.
    view().undo();
    EXPECT_EQ(docs[1]->content(), QStringLiteral("B"));
    EXPECT_EQ(docs[0]->content(), QStringLiteral("A"));
    EXPECT_FALSE(docs[0]->undoManager().canUndo());
}

TEST_F(PanesTest, DocumentMenusListWhatNoOtherPaneShows)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    editor->panes().setLayout(EditorPaneLayout::two);
    // Flattens a menu to strings, with a dash for a separator and a star after a checked item. The
    // caller owns the menu that makeDocumentMenu() gives, so it is deleted here.
    const auto itemsOf = [](QMenu* menu) {
        QStringList items;
        for (QAction* action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
        delete menu;
        return items;
    };
    // 0.txt is missing because the window shows it, while the pane's own document is listed and
    // checked.
    EXPECT_EQ(itemsOf(editor->panes().makeDocumentMenu(editor->panes().hosts()[0].get())),
              (QStringList{"1.txt*", "2.txt", "-", "開啟檔案…"}));
    // A null host stands for the primary pane, so here 1.txt is left out, being in the extra pane.
    EXPECT_EQ(itemsOf(editor->panes().makeDocumentMenu(nullptr)), (QStringList{"0.txt*", "2.txt", "-", "開啟檔案…"}));

    // Choosing in the primary pane's menu shows that document in the window's editor.
    editor->panes().menuItemSelected(nullptr, docs[2]);
    EXPECT_EQ(editor->document(), docs[2]);

    editor->panes().setLayout(EditorPaneLayout::single);
    editor->switchToDocument(docs[0]);
    // Two documents are left for four places, and the window and the first pane take both. The
    // third pane's menu then has none to offer and shows a line saying so.
    tabs->clearTabs();
    tabs->addTab(docs[0], false, false);
    tabs->addTab(docs[1], false, false);
    editor->panes().setLayout(EditorPaneLayout::four);
    EXPECT_EQ(itemsOf(editor->panes().makeDocumentMenu(editor->panes().hosts()[2].get())),
              (QStringList{"沒有其他可選的檔案", "-", "開啟檔案…"}));
}

TEST_F(PanesTest, OpeningAFileIntoAPane)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B")});
    const QUrl shownFile = writeFile(QStringLiteral("shown.txt"), "shown");
    // Gives the window's document the path of a real file, so that the first answer of the panel
    // names a file already shown.
    docs[0]->fileURL = shownFile;
    const QUrl newFile = writeFile(QStringLiteral("new.txt"), "new text");
    editor->panes().setLayout(EditorPaneLayout::two);
    // One answer for each time the panel is opened, taken from the front: first the file the
    // window shows, then the one not open yet.
    QList<QUrl> answers{shownFile, newFile};
    Platform::OpenPanel::answerHookForTesting = [&answers](const Platform::OpenPanel&) -> std::optional<QList<QUrl>> {
        return QList<QUrl>{answers.takeFirst()};
    };
    // The window's own file: refused, the pane keeps its document.
    editor->panes().openFileInPane(editor->panes().hosts()[0].get());
    EXPECT_EQ(paneDocument(0), docs[1]);
    // A file not open yet: a new last tab, not selected, shown in the pane.
    editor->panes().openFileInPane(editor->panes().hosts()[0].get());
    // The hook is static and holds a reference to the local answers, so it has to be emptied
    // before this function ends.
    Platform::OpenPanel::answerHookForTesting = {};
    ASSERT_EQ(tabs->documents().size(), 3);
    // The same document object must be in the tab and in the pane; two copies of the file would
    // drift apart when edited.
    EXPECT_EQ(tabs->documents().last(), paneDocument(0));
    EXPECT_EQ(paneDocument(0)->content(), QStringLiteral("new text"));
    EXPECT_EQ(editor->document(), docs[0]);
}

// The title is the name, two spaces and the mark, and it has to change as the text is typed, with
// no new layout or switch in between.
TEST_F(PanesTest, AModifiedDocumentsHeaderCarriesTheMark)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B")});
    editor->panes().setLayout(EditorPaneLayout::two);
    EditorTextView& pane = *editor->panes().hosts()[0]->editor()->editorTextView();
    pane.setSelectedRange({1, 0});
    pane.insertText(QStringLiteral("!"));
    EXPECT_EQ(editor->panes().hosts()[0]->header()->titleLabel()->text(), QStringLiteral("1.txt  \u25CF"));
}

// A header names its document as the document's tab does: the modified mark
// goes with an undo back to the saved text, and a file gone to the trash is
// marked deleted, in the extra panes and in the primary pane alike.
TEST_F(PanesTest, AHeaderFollowsItsDocumentsMarksAsItsTabDoes)
{
    QList<std::shared_ptr<Document>> docs;
    // Real files are read, so each document has a saved text for undo to get back to and a path to
    // report as trashed.
    for (const auto& [name, text] : {std::pair{"first.txt", "A"}, std::pair{"second.txt", "B"}}) {
        auto read = Document::contentsOf(writeFile(QString::fromLatin1(name), text));
        ASSERT_TRUE(read.has_value());
        docs.append(*read);
        tabs->addTab(docs.last(), false, false);
    }
    editor->switchToDocument(docs[0]);
    editor->panes().setLayout(EditorPaneLayout::two);
    editor->relayout();
    // The label is fetched once and read after each step, so the header must update this label and
    // not put a new one in its place.
    QLabel* paneTitle = editor->panes().hosts()[0]->header()->titleLabel();
    ASSERT_TRUE(editor->panes().primaryHeader());
    QLabel* primaryTitle = editor->panes().primaryHeader()->titleLabel();
    EXPECT_EQ(paneTitle->text(), QStringLiteral("second.txt"));
    EXPECT_EQ(primaryTitle->text(), QStringLiteral("first.txt"));

    EditorTextView& pane = *editor->panes().hosts()[0]->editor()->editorTextView();
    pane.setSelectedRange({1, 0});
    pane.insertText(QStringLiteral("!"));
    EXPECT_EQ(paneTitle->text(), QStringLiteral("second.txt  \u25CF"));
    // Undo brings back the saved text, so the document counts as unmodified again and the mark
    // goes without a save.
    pane.undo();
    ASSERT_EQ(docs[1]->content(), QStringLiteral("B"));
    EXPECT_FALSE(docs[1]->isModified);
    EXPECT_EQ(paneTitle->text(), QStringLiteral("second.txt"));
    // The same in the window's own editor, under the primary pane's header.
    view().setSelectedRange({1, 0});
    view().insertText(QStringLiteral("?"));
    EXPECT_EQ(primaryTitle->text(), QStringLiteral("first.txt  \u25CF"));
    view().undo();
    ASSERT_FALSE(docs[0]->isModified);
    EXPECT_EQ(primaryTitle->text(), QStringLiteral("first.txt"));

    // Nothing is moved on disk here; the feature is told of the move by path, and has to find the
    // document in whichever pane shows it.
    for (const auto& document : docs)
        EditorFeatures::of<EditorFileMoveFeature>(*editor).itemDidMoveToTrash(document->fileURL->toLocalFile());
    EXPECT_EQ(paneTitle->text(), docs[1]->shownName());
    EXPECT_EQ(primaryTitle->text(), docs[0]->shownName());
    // Checks the wording itself, because the two comparisons before it would also hold if
    // shownName() left the mark out.
    EXPECT_TRUE(paneTitle->text().contains(QStringLiteral("（已刪除）"))) << paneTitle->text().toStdString();
}

// The last pane of four is dropped by both target layouts. Its focus must go to an editor that
// stays, or keys typed next would reach no text.
TEST_F(PanesTest, LeavingPanesWhileOneHasTheFocusGivesItToTheWindowsEditor)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    for (const EditorPaneLayout to : {EditorPaneLayout::single, EditorPaneLayout::two}) {
        editor->panes().setLayout(EditorPaneLayout::four);
        // With two documents this pane is empty, and it can have the focus all the same.
        editor->panes().hosts()[2]->editor()->editorTextView()->setFocus();
        ASSERT_EQ(window->focusWidget(), editor->panes().hosts()[2]->editor()->editorTextView());
        editor->panes().setLayout(to);
        EXPECT_EQ(window->focusWidget(), &view());
    }
}

// Split Editor and One Editor sent while a pane has the focus leave the grid
// with that pane's document in the window's editor, where its caret was; with
// the window's own editor focused, its document stays.
TEST_F(PanesTest, LeavingTheGridFromAPaneKeepsThatPanesDocument)
{
    const auto docs = openTabs({QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC"), QStringLiteral("DDD")});
    const struct {
        EditorPaneLayout layout;
        int focusedPane;  // -1: the window's own editor
        void (EditorViewController::*command)();
    } cases[] = {
        {EditorPaneLayout::four, 2, &EditorViewController::menuToggleSplitEditor},
        {EditorPaneLayout::two, 0, &EditorViewController::menuToggleSplitEditor},
        {EditorPaneLayout::four, 1, &EditorViewController::menuSetPaneLayoutSingle},
        {EditorPaneLayout::four, -1, &EditorViewController::menuToggleSplitEditor},
        {EditorPaneLayout::two, -1, &EditorViewController::menuSetPaneLayoutSingle},
    };
    for (const auto& c : cases) {
        // The case before may have left a pane's document in the window, so each case starts again
        // from the first one.
        editor->switchToDocument(docs[0]);
        editor->panes().setLayout(c.layout);
        EditorViewController* focused = c.focusedPane < 0 ? editor.get() : editor->panes().hosts()[c.focusedPane]->editor();
        // Read before the command runs, since leaving the grid releases the pane that shows it.
        // For pane 2 of four this is DDD.
        const std::shared_ptr<Document> kept = c.focusedPane < 0 ? editor->document() : paneDocument(c.focusedPane);
        focused->editorTextView()->setFocus();
        // The caret is put at offset 2 of a three-letter text, neither at the start nor at the
        // end, so a caret reset to either place is noticed.
        focused->editorTextView()->setSelectedRange({2, 0});
        ASSERT_EQ(editor->panes().focusedEditor(), focused);

        (editor.get()->*c.command)();
        EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::single) << c.focusedPane;
        EXPECT_EQ(editor->document(), kept) << c.focusedPane;
        EXPECT_EQ(view().string(), kept->content()) << c.focusedPane;
        EXPECT_EQ(view().selectedRange(), Platform::TextRange(2, 0)) << c.focusedPane;
        EXPECT_EQ(window->focusWidget(), &view()) << c.focusedPane;
        // Compares the order as well as the members, so moving a document into the window must not
        // reorder the strip.
        EXPECT_EQ(tabs->documents(), docs) << "no tab is added or lost";
    }
}

// The editor is told of the closed tab directly, as a strip would do it. The pane must let go of
// the document, and its neighbour keeps its own.
TEST_F(PanesTest, ClosingATabShownInAPaneEmptiesThatPane)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    editor->panes().setLayout(EditorPaneLayout::four);
    ASSERT_EQ(paneDocument(1), docs[2]);
    editor->tabDidClose(docs[2]);
    EXPECT_EQ(paneDocument(1), nullptr);
    EXPECT_EQ(paneDocument(0), docs[1]);
}

// A file changed by another program is read again wherever it is shown: in the
// primary view (the silent reload) and in a pane of the grid (a background tab's
// re-read); either way its view is coloured again over the new text.
TEST_F(PanesTest, AFileReloadedAfterAnOutsideChangeIsColouredAgainInEveryPane)
{
    // The old text is one comment and the new text has none, so a leftover colour run from before
    // the reload cannot pass for a new one.
    const QByteArray before = "// only a comment here, nothing else\n";
    const QString after = QStringLiteral("int answer = 42;\n");
    QList<std::shared_ptr<Document>> documents;
    for (const QString name : {QStringLiteral("primary.cpp"), QStringLiteral("pane.cpp")}) {
        auto document = std::make_shared<Document>();
        EXPECT_TRUE(document->read(writeFile(name, before)).has_value());
        tabs->addTab(document, false, false);
        documents.append(document);
    }
    editor->switchToDocument(documents[0]);
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(paneDocument(0), documents[1]);
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();  // learns the versions on disk

    // Index 0 is the primary view and 1 the pane, matching the order of documents, so the last
    // loop can use one index for both.
    EditorTextView* views[] = {editor->editorTextView(), editor->panes().hosts()[0]->editor()->editorTextView()};
    const auto runAt = [](EditorTextView* shown, int layer, Platform::TextRange range) {
        const std::vector<Platform::Overlay> overlays = shown->layoutManager().overlays(layer);
        // Asks for a run with exactly this range, not one that overlaps it, so colouring that is
        // too long or too short does not count.
        return std::ranges::any_of(overlays, [&](const Platform::Overlay& overlay) { return overlay.range == range; });
    };
    // Colouring may arrive after the call that caused it, so events are processed in slices of up
    // to 10 ms until the condition holds or the limit passes. The condition is evaluated once more
    // at the end.
    const auto eventually = [](const auto& done) {
        QDeadlineTimer deadline(eventWaitLimitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    // The whole line without its newline: 37 bytes less 1 gives a run of 36 characters.
    const Platform::TextRange comment{0, qsizetype(before.size() - 1)};
    // The old colours must be there before the files change, or the final check that they are gone
    // would prove nothing.
    for (EditorTextView* shown : views)
        ASSERT_TRUE(eventually([&] { return runAt(shown, EditorOverlayLayer::syntax, comment); }));

    for (const QString name : {QStringLiteral("primary.cpp"), QStringLiteral("pane.cpp")}) {
        // The file object closes at the end of each pass, so both new texts are on disk before the
        // check for changes.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(after.toUtf8());
        file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "primary view" : "pane");
        EXPECT_EQ(views[i]->string(), after);
        // Text that comes from disk is the saved state, so a reload must not mark the document as
        // edited.
        EXPECT_FALSE(documents[i]->isModified);
        // "int" in the regular-expression layer, "42" in the tree-sitter layer.
        EXPECT_TRUE(eventually([&] {
            // In the new text int covers offsets 0 to 2, and 42 starts at 13, after "int answer =
            // ". Both layers are waited for together.
            return runAt(views[i], EditorOverlayLayer::syntax, {0, 3})
                && runAt(views[i], EditorOverlayLayer::treeSitter, {13, 2});
        }));
        EXPECT_FALSE(runAt(views[i], EditorOverlayLayer::syntax, comment));
    }
}

TEST_F(PanesTest, ClosingEveryDocumentReturnsToOneEditor)
{
    // The strip as closing its last document leaves it: one new blank tab, selected.
    struct BlankStrip : FakeTabStrip {
        using FakeTabStrip::FakeTabStrip;
        // The first document counts as the selected one; value(0) gives null for an empty strip
        // where indexing would fail.
        std::shared_ptr<Document> selectedDocument() const override { return documents().value(0); }
    };
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B")});
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(editor->panes().hosts().size(), 1);
    BlankStrip blank(*editor);
    blank.addTab(std::make_shared<Document>(), false, false);
    editor->setTabBarController(&blank);
    editor->tabDidClose(docs[1]);
    // The fixture's strip is put back before the local one goes out of scope, so the editor is not
    // left pointing at a destroyed object.
    editor->setTabBarController(tabs.get());
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::single);
    EXPECT_TRUE(editor->panes().hosts().isEmpty());
    EXPECT_FALSE(editor->panes().primaryHeader());
}

TEST_F(PanesTest, TabCommandsSentFromAPaneActOnTheWindowsStripAndGiveTheFocusBack)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B")});
    editor->panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(paneDocument(0), docs[1]);
    EditorTextView& pane = *editor->panes().hosts()[0]->editor()->editorTextView();
    // The window is the active one, as when the user presses the keys.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());

    // The router hands tab commands to the window's editor whichever pane has the focus.
    pane.setFocus();
    // This asks the application, not the window, and so needs the window to be active. It makes
    // sure the command really starts from the pane.
    ASSERT_EQ(QApplication::focusWidget(), &pane);
    editor->newTabAction();
    ASSERT_EQ(tabs->documents().size(), 3);
    EXPECT_EQ(editor->document(), tabs->documents().last());
    // The new document opens in the window's editor, so the focus has to follow it there from the
    // pane.
    EXPECT_EQ(window->focusWidget(), &view());

    // Close means the focused pane's tab: the window's own document and the window stay.
    const std::shared_ptr<Document> shown = editor->document();
    pane.setFocus();
    editor->closeCurrentTabAction();
    EXPECT_FALSE(tabs->documents().contains(docs[1]));
    // Three tabs less B leaves A and the new one. A is then in no pane, yet the emptied pane does
    // not take it up by itself.
    EXPECT_EQ(tabs->documents().size(), 2);
    EXPECT_EQ(paneDocument(0), nullptr);
    EXPECT_EQ(editor->document(), shown);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->focusWidget(), &view());
}
