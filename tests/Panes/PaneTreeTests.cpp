/*
 * Checks PaneTree, which records which document each extra pane of a split editor shows, using
 * plain data and no window. Helpers make tabs named by single letters, put them into panes by name
 * and read the panes back as names, so that a whole tree state compares as one string list. Most
 * tests run a table of cases through one call. The window's own document is never stored in the
 * tree: tests pass it in where a result depends on it, by convention as the first tab.
 */
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/PaneTree.h>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using DocumentRef = PaneTree::DocumentRef;

// Tab documents named by their text, in tab order.
QList<DocumentRef> makeTabs(const QStringList& names)
{
    // Tabs are later looked up by content, so the names in one list should differ from each other
    // and from "-".
    QList<DocumentRef> tabs;
    for (const QString& name : names) {
        auto document = std::make_shared<Document>();
        document->setContent(name);
        tabs.append(document);
    }
    return tabs;
}

// A null document becomes "-" instead of being skipped, so each name keeps the position of its
// pane.
QStringList names(const QList<DocumentRef>& documents)
{
    QStringList result;
    for (const DocumentRef& document : documents)
        result.append(document ? document->content() : QStringLiteral("-"));
    return result;
}

// The extra panes' documents as names, "-" for an empty pane.
QStringList shown(const PaneTree& tree)
{
    // The primary pane is left out, since the tree holds no document for it.
    QList<DocumentRef> documents;
    for (const PaneTree::PaneId pane : tree.extraPanes())
        documents.append(tree.document(pane));
    return names(documents);
}

// A tree in `layout` whose extra panes show the named tabs ("-" for none).
PaneTree treeShowing(EditorPaneLayout layout, const QList<DocumentRef>& tabs, const QStringList& panes)
{
    PaneTree tree;
    tree.setLayout(layout);
    // The panes exist only once the layout is set, so their ids are read after that.
    const QList<PaneTree::PaneId> ids = tree.extraPanes();
    // Names pair with panes by position. "-" matches no tab and leaves its pane empty, so {"B",
    // "-", "D"} fills the first and third panes. Names beyond the last pane are ignored.
    for (qsizetype i = 0; i < panes.size() && i < ids.size(); ++i)
        for (const DocumentRef& tab : tabs)
            if (tab->content() == panes[i])
                tree.setDocument(ids[i], tab);
    return tree;
}

} // namespace

TEST(PaneTree, LayoutSwitchesKeepTheFirstPanesAndNeverReuseAnId)
{
    const QList<DocumentRef> tabs = makeTabs({"A", "B", "C"});
    PaneTree tree;
    EXPECT_EQ(tree.layout(), EditorPaneLayout::single);
    EXPECT_EQ(tree.extraPaneCount(), 0);

    // The steps run in order on one tree, so each row builds on the state the row before left.
    // Going from two to four keeps the one extra pane with B and adds two empty ones; setting the
    // same layout again reports no change.
    const struct {
        EditorPaneLayout layout;
        int removed;
        int added;
        QStringList shownAfter;  // before the new panes get documents
    } steps[] = {
        {EditorPaneLayout::two, 0, 1, {"-"}},
        {EditorPaneLayout::four, 0, 2, {"B", "-", "-"}},
        {EditorPaneLayout::two, 2, 0, {"B"}},
        {EditorPaneLayout::two, 0, 0, {"B"}},
        {EditorPaneLayout::single, 1, 0, {}},
        {EditorPaneLayout::four, 0, 3, {"-", "-", "-"}},
    };
    // Collects every id ever added and keeps those of dropped panes, so the three panes of the
    // last step must differ from the three made earlier.
    QList<PaneTree::PaneId> seen;
    for (const auto& step : steps) {
        // Copied before the switch so that old and new ids can be compared. From four to two, 3 -
        // 2 = 1 old id must still stand first.
        const QList<PaneTree::PaneId> before = tree.extraPanes();
        const PaneTree::LayoutChange change = tree.setLayout(step.layout);
        SCOPED_TRACE(int(step.layout));
        EXPECT_EQ(tree.layout(), step.layout);
        EXPECT_EQ(change.removed.size(), step.removed);
        EXPECT_EQ(change.added.size(), step.added);
        EXPECT_EQ(shown(tree), step.shownAfter);
        // The panes kept are the first ones, under their old ids; the dropped ones are gone.
        EXPECT_EQ(tree.extraPanes().mid(0, before.size() - step.removed), before.mid(0, before.size() - step.removed));
        for (const PaneTree::PaneId gone : change.removed)
            EXPECT_FALSE(tree.contains(gone));
        for (const PaneTree::PaneId fresh : change.added) {
            EXPECT_NE(fresh, PaneTree::primary);
            EXPECT_FALSE(seen.contains(fresh)) << "id " << fresh << " used twice";
            seen.append(fresh);
        }
        // True only for the first row. B then has to survive the change to four and back to two,
        // and be gone after single, where the last row starts with three empty panes.
        if (step.layout == EditorPaneLayout::two && step.added == 1)
            tree.setDocument(tree.extraPanes().first(), tabs[1]);
    }
}

// A pane is offered the tabs that neither the window nor another extra pane shows, in tab order,
// and its own document stays on offer. For the first extra pane, A is taken by the window and D by
// the third pane, which leaves B and C.
TEST(PaneTree, APaneMayShowWhatNoOtherPaneShows)
{
    const QList<DocumentRef> tabs = makeTabs({"A", "B", "C", "D"});
    // The window shows A; the extra panes show B, nothing and D.
    const PaneTree tree = treeShowing(EditorPaneLayout::four, tabs, {"B", "-", "D"});
    const QList<PaneTree::PaneId> ids = tree.extraPanes();
    const struct {
        PaneTree::PaneId pane;
        QStringList available;
    } cases[] = {
        {PaneTree::primary, {"A", "C"}},  // the window's own document stays in its own list
        {ids[0], {"B", "C"}},
        {ids[1], {"C"}},
        {ids[2], {"C", "D"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(tree.availableDocuments(c.pane, tabs, tabs[0].get())), c.available) << c.pane;

    // A tab is known by its identity, not by the object that carries it.
    auto sameTab = std::make_shared<Document>();
    sameTab->setContent(QStringLiteral("C again"));
    // The tab id is all the two objects share. C must still count as shown in the extra pane, so
    // the primary is offered A, B and D.
    sameTab->tabID = tabs[2]->tabID;
    PaneTree copy = treeShowing(EditorPaneLayout::two, tabs, {"-"});
    copy.setDocument(copy.extraPanes().first(), sameTab);
    EXPECT_EQ(names(copy.availableDocuments(PaneTree::primary, tabs, tabs[0].get())), (QStringList{"A", "B", "D"}));

    // Without a window document (no tabs yet) nothing else is excluded.
    EXPECT_EQ(names(tree.availableDocuments(ids[1], tabs, nullptr)), (QStringList{"A", "C"}));
}

// Each empty pane, in pane order, gets the next tab not shown elsewhere. With A in the window and
// B in the middle pane, the first and third panes get C and D. When the tabs run out, the pane
// still gets an entry, with a null document.
TEST(PaneTree, EmptyPanesTakeTheNextDocumentsInTabOrder)
{
    const struct {
        const char* name;
        EditorPaneLayout layout;
        QStringList tabs;
        QStringList panesBefore;
        QStringList choices;  // for the empty panes only, in pane order
    } cases[] = {
        {"three tabs, two panes", EditorPaneLayout::two, {"A", "B", "C"}, {"-"}, {"B"}},
        {"three tabs, four panes", EditorPaneLayout::four, {"A", "B", "C"}, {"-", "-", "-"}, {"B", "C", "-"}},
        {"two tabs, four panes", EditorPaneLayout::four, {"A", "B"}, {"-", "-", "-"}, {"B", "-", "-"}},
        {"one pane already shows B", EditorPaneLayout::four, {"A", "B", "C", "D"}, {"-", "B", "-"}, {"C", "D"}},
        {"nothing left", EditorPaneLayout::two, {"A"}, {"-"}, {"-"}},
        {"no empty pane", EditorPaneLayout::two, {"A", "B", "C"}, {"C"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<DocumentRef> tabs = makeTabs(c.tabs);
        const PaneTree tree = treeShowing(c.layout, tabs, c.panesBefore);
        // The first tab plays the window's document, so each row needs at least one tab.
        const auto choices = tree.choicesForEmptyPanes(tabs, tabs[0].get());
        QList<DocumentRef> chosen;
        for (const auto& [pane, document] : choices) {
            // Only panes that are empty now may receive a choice.
            EXPECT_FALSE(tree.document(pane));
            chosen.append(document);
        }
        EXPECT_EQ(names(chosen), c.choices);
        // Choosing changes nothing yet: the caller shows each choice in its pane.
        EXPECT_EQ(shown(tree), c.panesBefore);
    }
}

TEST(PaneTree, FocusCyclesFromThePrimaryThroughTheExtraPanes)
{
    const struct {
        EditorPaneLayout layout;
        // A place in the focus order, not a pane id: 0 is the primary and 1 to 3 are the extra
        // panes.
        qsizetype current;
        // Empty when there is no other pane to move to, as in the single layout.
        std::optional<qsizetype> next;
    } cases[] = {
        {EditorPaneLayout::single, 0, std::nullopt},
        {EditorPaneLayout::two, 0, 1},
        {EditorPaneLayout::two, 1, 0},
        {EditorPaneLayout::four, 0, 1},
        {EditorPaneLayout::four, 1, 2},
        {EditorPaneLayout::four, 2, 3},
        {EditorPaneLayout::four, 3, 0},
        {EditorPaneLayout::four, 7, 1},  // no known place counts as the primary
        {EditorPaneLayout::four, -1, 1},
    };
    for (const auto& c : cases) {
        PaneTree tree;
        tree.setLayout(c.layout);
        EXPECT_EQ(tree.nextInFocusOrder(c.current), c.next) << int(c.layout) << " from " << c.current;
    }

    // Place n above 0 is the extra pane at index n - 1. Unlike the step to the next pane, a place
    // past the end gives nothing instead of wrapping round.
    PaneTree four;
    four.setLayout(EditorPaneLayout::four);
    EXPECT_EQ(four.paneInFocusOrder(0), PaneTree::primary);
    EXPECT_EQ(four.paneInFocusOrder(1), four.extraPanes()[0]);
    EXPECT_EQ(four.paneInFocusOrder(3), four.extraPanes()[2]);
    EXPECT_EQ(four.paneInFocusOrder(4), std::nullopt);
}

// The effect depends on the layout: the sole extra pane leads back to single, while any of three
// is merely emptied. The primary and ids the tree no longer holds have no effect.
TEST(PaneTree, ClosingTheOnlyExtraPaneEndsTheGridClosingOneOfThreeEmptiesIt)
{
    PaneTree tree;
    EXPECT_EQ(tree.closeEffect(PaneTree::primary), PaneTree::CloseEffect::nothing);
    tree.setLayout(EditorPaneLayout::two);
    const PaneTree::PaneId only = tree.extraPanes().first();
    EXPECT_EQ(tree.closeEffect(only), PaneTree::CloseEffect::backToSingle);
    EXPECT_EQ(tree.closeEffect(PaneTree::primary), PaneTree::CloseEffect::nothing);
    tree.setLayout(EditorPaneLayout::four);
    for (const PaneTree::PaneId pane : tree.extraPanes())
        EXPECT_EQ(tree.closeEffect(pane), PaneTree::CloseEffect::emptyPane);
    // Read while there are still three panes. The switch to two keeps the first pane, so this id
    // is then unknown.
    const PaneTree::PaneId last = tree.extraPanes().last();
    tree.setLayout(EditorPaneLayout::two);
    EXPECT_EQ(tree.closeEffect(last), PaneTree::CloseEffect::nothing);  // a pane already dropped
}

TEST(PaneTree, DocumentsAreFoundInTheirPanesAndUnknownPanesShowNothing)
{
    const QList<DocumentRef> tabs = makeTabs({"A", "B", "C"});
    PaneTree tree = treeShowing(EditorPaneLayout::four, tabs, {"C", "-", "B"});
    const QList<PaneTree::PaneId> ids = tree.extraPanes();
    EXPECT_EQ(tree.paneShowing(tabs[2].get()), ids[0]);
    EXPECT_EQ(tree.paneShowing(tabs[1].get()), ids[2]);
    EXPECT_EQ(tree.paneShowing(tabs[0].get()), std::nullopt);  // the window's own is no extra pane's
    // The second pane is empty, yet looking for a null document must not find it.
    EXPECT_EQ(tree.paneShowing(nullptr), std::nullopt);
    // Indexes count the extra panes from 0, so the primary has none and gives -1.
    EXPECT_EQ(tree.indexOf(ids[2]), 2);
    EXPECT_EQ(tree.indexOf(PaneTree::primary), -1);

    // Neither the primary nor an id outside the tree takes a document; both calls must leave the
    // three panes as they were.
    tree.setDocument(PaneTree::primary, tabs[0]);
    tree.setDocument(ids.last() + 10, tabs[0]);
    EXPECT_EQ(shown(tree), (QStringList{"C", "-", "B"}));
    EXPECT_FALSE(tree.document(PaneTree::primary));

    // Only the first pane survives, so the third one's B can no longer be found by pane or by
    // document.
    tree.setLayout(EditorPaneLayout::two);
    EXPECT_FALSE(tree.document(ids[2]));
    EXPECT_EQ(tree.paneShowing(tabs[1].get()), std::nullopt);
}

TEST(PaneTree, CellsFollowTheLayoutAndHeadersSitAtTheTopOfTheirCell)
{
    const PaneTree::Area area{200, 66, 22, 1000, 700};
    PaneTree tree;
    // A single layout has no cells to place, so the result is empty.
    EXPECT_FALSE(tree.frames(area));
    tree.setLayout(EditorPaneLayout::two);
    const auto two = tree.frames(area);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(two);
    // The height is 700 - 66 - 22 = 612, and the width is (1000 - 200 - 6) / 2 = 397.
    EXPECT_EQ(two->primary, QRectF(200, 66, 397, 612));
    EXPECT_EQ(two->panes.size(), tree.extraPaneCount());
    tree.setLayout(EditorPaneLayout::four);
    const auto four = tree.frames(area);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->panes.size(), tree.extraPaneCount());

    // The header's top edge is the cell's.
    const QRectF header = PaneTree::headerFrame(QRectF(200, 66, 397, 612));
    EXPECT_EQ(header, QRectF(200, 66, 397, 26));
}
