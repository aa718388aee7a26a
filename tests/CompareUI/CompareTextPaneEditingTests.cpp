#include <tests/support/EventWait.h>
#include "ComparePaneFixture.h"

#include <QSignalSpy>
#include <QTest>

TEST_F(ComparePaneFixture, ABurstOfTypingIsOneUndoStepEndingAfterTheLastChange)
{
    compare(QStringLiteral("abc\ndef"), QStringLiteral("abc\ndef"));
    left->moveCursor(0, 3, false);
    leftDelegate.calls.clear();

    std::vector<Platform::Dispatch::WorkItemPtr> ends;
    for (const QString& key : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        left->codeView()->insertText(key);
        ends.push_back(left->pendingBurstEndForTesting());
    }
    // Every change restarts the wait: only the latest end is still pending.
    EXPECT_TRUE(ends[0]->isCancelled());
    EXPECT_TRUE(ends[1]->isCancelled());
    EXPECT_FALSE(ends[2]->isCancelled());
    EXPECT_EQ(left->document().undoDepthForTesting(), 0);
    EXPECT_EQ(left->document().displayText(), u"abcxyz\ndef");
    EXPECT_EQ(leftDelegate.edits(), (std::vector<std::string>{"begin", "change", "begin", "change", "begin", "change"}));

    // The burst ends on the main queue once the pause is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !left->pendingBurstEndForTesting(); }, eventWaitLimitMs));
    EXPECT_EQ(left->document().undoDepthForTesting(), 1);
    EXPECT_EQ(CompareTextPane::burstEndDelay, 0.7);

    leftDelegate.calls.clear();
    left->commandUndo();
    EXPECT_EQ(left->codeView()->string(), u"abc\ndef");
    EXPECT_EQ(left->document().displayText(), u"abc\ndef");
    EXPECT_EQ(leftDelegate.edits(), (std::vector<std::string>{"change", "undo"}));
    left->commandRedo();
    EXPECT_EQ(left->codeView()->string(), u"abcxyz\ndef");
    EXPECT_EQ(leftDelegate.edits().back(), "redo");
}

TEST_F(ComparePaneFixture, TwoBurstsAreTwoStepsAndUndoClosesAnOpenBurstAtOnce)
{
    compare(QStringLiteral("abc"), QStringLiteral("abc"));
    left->moveCursor(0, 3, false);
    type(left, QStringLiteral("12"));
    left->pendingBurstEndForTesting()->perform();  // the pause ran out
    type(left, QStringLiteral("34"));
    const auto pending = left->pendingBurstEndForTesting();
    ASSERT_TRUE(pending);

    // Undo within the pause: the second burst closes and goes, no end runs later.
    left->commandUndo();
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_FALSE(left->pendingBurstEndForTesting());
    EXPECT_EQ(left->codeView()->string(), u"abc12");
    left->commandUndo();
    EXPECT_EQ(left->codeView()->string(), u"abc");
    EXPECT_FALSE(left->document().canUndo());
    EXPECT_EQ(left->document().redoDepthForTesting(), 2);
}

TEST_F(ComparePaneFixture, UndoWithNothingToUndoSendsNoCallback)
{
    compare(QStringLiteral("abc"), QStringLiteral("abc"));
    leftDelegate.calls.clear();
    left->commandUndo();
    left->commandRedo();
    EXPECT_TRUE(leftDelegate.calls.empty());
    EXPECT_FALSE(left->codeView()->isUndoEnabled());
    EXPECT_FALSE(left->codeView()->isRedoEnabled());
}

TEST_F(ComparePaneFixture, UndoIsEnabledRightAfterTypingAndTheKeyReachesThePane)
{
    compare(QStringLiteral("abc"), QStringLiteral("abc"));
    left->moveCursor(0, 0, false);
    type(left, QStringLiteral("q"));
    EXPECT_TRUE(left->codeView()->isUndoEnabled());
    QTest::keyClick(left->codeView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(left->codeView()->string(), u"abc");
    EXPECT_TRUE(left->codeView()->isRedoEnabled());
    EXPECT_EQ(leftDelegate.count("undo"), 1);
}

TEST(CompareCodeTextView, WithoutAPaneItIsAPlainViewWithoutUndo)
{
    CompareCodeTextView view;
    view.setString(QStringLiteral("abc"));
    view.setSelectedRange(Platform::TextRange{3, 0});
    view.insertText(QStringLiteral("d"));
    EXPECT_EQ(view.string(), u"abcd");
    view.undo();
    EXPECT_EQ(view.string(), u"abcd");
    EXPECT_FALSE(view.isUndoEnabled());
    EXPECT_FALSE(view.isRedoEnabled());
}

TEST_F(ComparePaneFixture, TypingOnAFillerRowLeavesTheViewShowingTheDocument)
{
    compare(QStringLiteral("a\nz"), QStringLiteral("a\nb\nc\nz"));
    ASSERT_FALSE(left->document().sourceLine(1));
    left->moveCursor(1, 0, false);
    type(left, QStringLiteral("q"));
    EXPECT_EQ(left->codeView()->string(), left->document().displayText());
    left->moveCursor(2, 0, false);
    left->codeView()->insertNewline();
    EXPECT_EQ(left->codeView()->string(), left->document().displayText());
    EXPECT_TRUE(left->document().isModified());
    EXPECT_TRUE(left->hasUnsavedChanges());
}

TEST_F(ComparePaneFixture, CaretPositionIsTheSourceLineOrTheFillerRow)
{
    QStringList rightLines;
    for (int i = 0; i < 14; ++i)
        rightLines.append(QString::number(i));
    QStringList leftLines = rightLines;
    leftLines.removeAt(11);  // the right's line 11 stands opposite a filler
    compare(leftLines.join(QLatin1Char('\n')), rightLines.join(QLatin1Char('\n')));
    ASSERT_FALSE(left->document().sourceLine(11));

    left->moveCursor(11, 0, false);
    EXPECT_EQ(left->currentLineColumn(), (CompareTextPane::LineColumn{12, 1}));
    left->moveCursor(12, 1, false);  // source line 11 ("12")
    EXPECT_EQ(left->currentLineColumn(), (CompareTextPane::LineColumn{12, 2}));
    left->moveCursor(3, 0, false);
    EXPECT_EQ(left->selectedText(), u"");
    left->codeView()->setSelectedRange(Platform::TextRange{0, 3});
    EXPECT_EQ(left->selectedText(), u"0\n1");
    EXPECT_EQ(left->currentSelection(), (Platform::TextRange{0, 3}));
}

TEST_F(ComparePaneFixture, ATypedChangeForgetsTheSearchMatches)
{
    compare(QStringLiteral("foo foo"), QStringLiteral("foo"));
    EXPECT_EQ(left->updateSearch(QStringLiteral("foo"), false, false).count, 2);
    left->moveCursor(0, 7, false);
    type(left, QStringLiteral("!"));
    EXPECT_EQ(left->searchResultText(), u"0 / 0");
    EXPECT_EQ(left->searchQuery(), u"foo");
}
