/*
 * Tests the two-column split, first its arithmetic alone and then the live editor through the
 * PanesTest fixture. The ratio is the left column's share of the width; menu commands and divider
 * drags both change it. Both columns can show one document, so edits and undo in either must reach
 * the other.
 */
#include "PanesFixture.h"

#include <Korvex/Editor/SplitDividerView.h>
#include <Korvex/Editor/SplitGeometry.h>

TEST(SplitGeometry, TheRatioStaysWithinItsBoundsAndColumnsKeepEightyPoints)
{
    EXPECT_DOUBLE_EQ(SplitGeometry::clampedRatio(0.78 + SplitGeometry::ratioStep), 0.8);
    EXPECT_DOUBLE_EQ(SplitGeometry::clampedRatio(0.2 - SplitGeometry::ratioStep), 0.2);
    // 50 points of drag in an area of 500 points: a tenth more.
    EXPECT_NEAR(SplitGeometry::draggedRatio(0.5, 50, 500), 0.6, 1e-12);
    EXPECT_NEAR(SplitGeometry::draggedRatio(0.5, -10, 40), 0.4, 1e-12);  // areas count as 100 at least
    // Each column keeps 80 points even when both no longer fit: 160 in an area of 60.
    const SplitGeometry::Columns narrow = SplitGeometry::columns(60, 0.5);
    EXPECT_EQ(narrow.leftWidth, 80);
    EXPECT_EQ(narrow.rightWidth, 80);
    // 8 of the 1008 points lie between the columns. The other 1000 are shared equally, so the
    // right column starts at 500 + 8 = 508.
    const SplitGeometry::Columns wide = SplitGeometry::columns(1008, 0.5);
    EXPECT_EQ(wide.leftWidth, 500);
    EXPECT_EQ(wide.rightX, 508);
    EXPECT_EQ(wide.rightWidth, 500);
    EXPECT_EQ(wide.dividerX, 501);
}

TEST_F(PanesTest, TheSplitCommandSwitchesPanesForTextFiles)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    editor->menuToggleSplitEditor();
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::two);
    editor->menuToggleSplitEditor();
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::single);
    // From four panes the command goes straight to single, not to two.
    editor->panes().setLayout(EditorPaneLayout::four);
    editor->menuToggleSplitEditor();
    EXPECT_EQ(editor->panes().layout(), EditorPaneLayout::single);
}

TEST_F(PanesTest, WideningAndNarrowingActOnlyOnAVisibleSplit)
{
    openTabs({QStringLiteral("text")});
    // The ratio is kept even while no split is visible. The first widening is ignored, and the one
    // after the split opens starts from 0.78 and stops at the upper bound of 0.8.
    editor->panes().setSplitRatio(0.78);
    editor->menuWidenSplit();
    EXPECT_DOUBLE_EQ(editor->panes().splitRatio(), 0.78);
    editor->panes().createSplitEditor();
    ASSERT_TRUE(editor->panes().isSplitVisible());
    editor->menuWidenSplit();
    EXPECT_DOUBLE_EQ(editor->panes().splitRatio(), 0.8);
    editor->menuWidenSplit();
    EXPECT_DOUBLE_EQ(editor->panes().splitRatio(), 0.8);
    editor->panes().setSplitRatio(0.2);
    editor->menuNarrowSplit();
    EXPECT_DOUBLE_EQ(editor->panes().splitRatio(), 0.2);
}

TEST_F(PanesTest, TwoViewsOfOneDocumentStayConsistentUnderEditsInBoth)
{
    const auto docs = openTabs({QStringLiteral("one\ntwo\n")});
    editor->panes().createSplitEditor();
    ASSERT_TRUE(editor->panes().splitTextView());
    EditorTextView& left = view();
    EditorTextView& right = *editor->panes().splitTextView();
    // Both views work on the same text storage, so no text is copied between them.
    EXPECT_EQ(right.textStorage(), left.textStorage());
    // The columns sit side by side with the divider between them.
    EXPECT_LT(left.geometry().right(), right.geometry().left());
    EXPECT_TRUE(editor->panes().splitDivider()->isVisible());

    left.setSelectedRange({0, 0});
    left.insertText(QStringLiteral(">"));
    // The size is read after the left view's edit and so counts the ">"; otherwise "three" would
    // land one character early.
    right.setSelectedRange({right.string().size(), 0});
    right.insertText(QStringLiteral("three"));
    EXPECT_EQ(docs[0]->content(), QStringLiteral(">one\ntwo\nthree"));
    EXPECT_EQ(left.string(), right.string());
    // Both layouts followed both edits.
    EXPECT_EQ(left.layoutManager().documentHeight(), right.layoutManager().documentHeight());
    EXPECT_EQ(left.layoutManager().caretRect(left.string().size()).top(),
              right.layoutManager().caretRect(right.string().size()).top());

    // One history: undo in either view takes back the other's edit too, newest first.
    left.undo();
    EXPECT_EQ(docs[0]->content(), QStringLiteral(">one\ntwo\n"));
    right.undo();
    EXPECT_EQ(docs[0]->content(), QStringLiteral("one\ntwo\n"));

    // The right view's reference must not be used from here on, since the split no longer has a
    // text view.
    editor->panes().removeSplitEditor();
    EXPECT_FALSE(editor->panes().splitTextView());
    EXPECT_FALSE(editor->panes().isSplitVisible());
    EXPECT_FALSE(editor->panes().splitDivider()->isVisible());
    // No selection is set first: after the undos the left caret is at the start, so the x lands
    // before "one".
    left.insertText(QStringLiteral("x"));
    EXPECT_EQ(docs[0]->content(), QStringLiteral("xone\ntwo\n"));
}

TEST_F(PanesTest, DraggingTheDividerMovesTheRatio)
{
    openTabs({QStringLiteral("text")});
    editor->panes().createSplitEditor();
    const double area = editor->panes().editorAreaWidth();
    // The distance is relative to the current position: a tenth of the area moves the ratio from
    // 0.5 to 0.6.
    editor->panes().dragSplitDivider(area / 10);
    EXPECT_NEAR(editor->panes().splitRatio(), 0.6, 1e-9);
    // Taken after the first drag, so the second one has to widen the column further.
    const int leftWidth = view().width();
    editor->panes().dragSplitDivider(area / 10);
    EXPECT_GT(view().width(), leftWidth);
}
