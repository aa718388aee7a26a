/*
 * Drives a compare view controller through loading, diffing, hunk navigation, copying, saving,
 * reloading, options and find, and checks what its panes, gutter, toolbar and status texts report.
 * The fixture puts a three-hunk pair on an in-memory disk; a test typically loads it with
 * compare(), which pumps events until the background diff has landed, then acts on the controller
 * and reads back its state and the fake services' record. Tests about the time before a result
 * arrives call load() or recomputeDiff() themselves and wait later. The last test builds a whole
 * window around the same fake and sends it key events. Hunk indexes count from zero, while the
 * status text counts from one.
 */
#include <tests/support/EventWait.h>
#include "CompareWindowFixture.h"

#include <CompareUI/CompareCodeTextView.h>
#include <CompareUI/CompareGutterView.h>
#include <CompareUI/CompareToolbarView.h>
#include <CompareUI/CompareWindowController.h>

#include <QKeyEvent>

namespace {

// Seven source lines with a final line break. Against rightText the hunks are 0 (b/B), 1 (d on the
// left alone) and 2 (X on the right alone); the indexes, counts and selections expected below
// depend on this order.
const QString leftText = QStringLiteral("a\nb\nc\nd\ne\nf\ng\n");
// Three hunks: b changed, d removed, X inserted after f.
const QString rightText = QStringLiteral("a\nB\nc\ne\nf\nX\ng\n");

// Passed by position to statusTextForTesting, so the order here has to match the controller's
// numbering of its status texts. Inserting a value in the middle would shift the ones after it.
enum Label { lineColumn, encoding, counts, hunkStatus, language, eol, busy };

} // namespace

class CompareViewControllerTests : public CompareWindowFixture {
protected:
    void SetUp() override
    {
        // Has to come first: the base creates the services whose disk put() writes to.
        CompareWindowFixture::SetUp();
        put(QStringLiteral("left.c"), leftText);
        put(QStringLiteral("right.c"), rightText);
    }
    QString status(Label label) const { return controller->statusTextForTesting(label); }
};

TEST_F(CompareViewControllerTests, ANewControllerAnswersFalseWithoutBuildingItsView)
{
    EXPECT_FALSE(controller->hasDocuments());
    EXPECT_FALSE(controller->hasBothDocuments());
    EXPECT_FALSE(controller->hasUnsavedChanges());
    // Both updates are called while there is no view; they have to return without creating one,
    // which the isViewLoaded check below proves.
    controller->updateStatus();
    controller->updateToolbar();
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->options().whitespace, WhitespaceMode::all);
    EXPECT_FALSE(controller->options().ignoreCase);
    EXPECT_TRUE(controller->syntaxEnabled());
}

TEST_F(CompareViewControllerTests, TheThemeFollowsItsNotificationOnlyWhileTheControllerLives)
{
    // The panes and the gutter are queried below, so the view has to exist before the theme
    // changes.
    controller->loadViewIfNeeded();
    auto& center = Platform::NotificationCenter::defaultCenter();
    // Changes what the provider answers but announces nothing, so the controller keeps its light
    // theme until the right notification is posted.
    services->dark = true;
    // A notification with another name must not make the controller fetch the theme, although the
    // provider would already answer dark.
    center.post(QStringLiteral("SomethingElseChanged"));
    EXPECT_FALSE(controller->theme().isDark);
    center.post(QStringLiteral("FakeCompareThemeChanged"));
    EXPECT_TRUE(controller->theme().isDark);
    EXPECT_TRUE(controller->leftPane()->theme().isDark);
    EXPECT_TRUE(controller->gutter()->theme().isDark);
    // Destroying the controller has to end its subscription; otherwise the next post would call
    // into a deleted object.
    controller.reset();
    center.post(QStringLiteral("FakeCompareThemeChanged"));  // reaches no handler
}

TEST_F(CompareViewControllerTests, APairIsDiffedOffTheInterfaceThreadAndSelectsItsFirstHunk)
{
    QString title;
    controller->onTitleChange = [&](const QString& text) { title = text; };
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    // Asserted rather than expected, because the status texts and selection checked next make
    // sense only with three hunks.
    ASSERT_EQ(controller->diffResult().hunks.size(), 3u);
    EXPECT_EQ(controller->currentHunk(), 0);
    EXPECT_EQ(title, u"left.c  \u2194  right.c");
    EXPECT_EQ(status(hunkStatus), u"差異 1 / 3");
    // One removal (d), one insertion (X) and one modification (b to B), one for each hunk.
    EXPECT_EQ(status(counts), u"1 移除 · 1 插入 · 1 修改");
    EXPECT_EQ(status(language), u"C");
    // Selecting hunk 0 puts the caret at its start: b is the second line, and both numbers count
    // from one.
    EXPECT_EQ(status(lineColumn), u"行 2, 欄 1");
    EXPECT_FALSE(controller->busyShownForTesting());
    EXPECT_FALSE(controller->alignmentStale());
    // Both sides were coloured, left first; the gutter shows the diff.
    EXPECT_EQ(services->tokenRequests.mid(0, 2), (QStringList{u"compare-left:c"_qs, u"compare-right:c"_qs}));
    EXPECT_EQ(controller->gutter()->diff().hunks.size(), 3u);
}

TEST_F(CompareViewControllerTests, APairIsLaidOutOnceAlignedAndRefusesTypingUntilThen)
{
    // Calls load() directly because compare() would wait for the diff and skip the state under
    // test.
    ASSERT_TRUE(controller->load(fakeURL(QStringLiteral("left.c")), fakeURL(QStringLiteral("right.c"))));
    CompareTextPane* left = controller->leftPane();
    ASSERT_TRUE(controller->isComparingForTesting());
    EXPECT_TRUE(left->isAwaitingAlignment());
    EXPECT_EQ(left->codeView()->string(), QString());
    // Typing before alignment has to be dropped without marking the document modified, since the
    // pane shows no text yet that an edit could apply to.
    left->codeView()->insertText(QStringLiteral("typed"));
    EXPECT_EQ(left->codeView()->string(), QString());
    EXPECT_FALSE(left->document().isModified());

    waitForDiff();
    EXPECT_FALSE(left->isAwaitingAlignment());
    // The left side shows an empty filler row where the right side's X was inserted.
    EXPECT_EQ(left->codeView()->string(), u"a\nb\nc\nd\ne\nf\n\ng"_qs);
    // The filler sits on the right where d is missing. Both sides then have eight rows, so equal
    // lines face each other: seven source lines plus one filler on either side.
    EXPECT_EQ(controller->rightPane()->codeView()->string(), u"a\nB\nc\n\ne\nf\nX\ng"_qs);
    // The same call that was ignored above now reaches the document, so the refusal ends with the
    // alignment.
    left->codeView()->insertText(QStringLiteral("z"));
    EXPECT_TRUE(left->document().isModified());
}

TEST_F(CompareViewControllerTests, HunkNavigationWrapsAndClampsAndTheStatusFollows)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    // One navigation call with the zero-based hunk it should leave selected and the one-based text
    // the status should show.
    struct Step {
        std::function<void()> action;
        std::optional<qsizetype> expected;
        QString status;
    };
    // The steps run in order and each starts from the selection the previous one left. With
    // nothing selected, previous goes to the last hunk (2) and next to the first (0); from 2 next
    // wraps to 0, and from 0 previous wraps to 2. Index 7 is out of range and clears the selection
    // instead of picking the nearest hunk.
    const Step steps[] = {
        {[&] { controller->selectHunkForTesting(std::nullopt); }, std::nullopt, u"差異 \u2013 / 3"_qs},
        {[&] { controller->previousHunk(); }, 2, u"差異 3 / 3"_qs},
        {[&] { controller->nextHunk(); }, 0, u"差異 1 / 3"_qs},
        {[&] { controller->previousHunk(); }, 2, u"差異 3 / 3"_qs},
        {[&] { controller->selectHunk(7, true); }, std::nullopt, u"差異 \u2013 / 3"_qs},
        {[&] { controller->nextHunk(); }, 0, u"差異 1 / 3"_qs},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(controller->currentHunk(), step.expected);
        EXPECT_EQ(status(hunkStatus), step.status);
        // The pane and the gutter hold their own current hunk, so both are compared with the
        // controller's to catch one that was not told.
        EXPECT_EQ(controller->leftPane()->currentHunk(), step.expected);
        EXPECT_EQ(controller->gutter()->currentHunk(), step.expected);
    }
}

TEST_F(CompareViewControllerTests, ALoadingErrorLeavesTheComparisonOnScreenUntouched)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    const QString shownLeft = controller->leftPane()->document().displayText();
    // Forgets the two successful reads, so the list below holds just those of the failing load.
    services->reads.clear();

    const auto failedLeft = controller->load(fakeURL(QStringLiteral("missing.c")), fakeURL(QStringLiteral("right.c")));
    ASSERT_FALSE(failedLeft);
    EXPECT_EQ(services->reads, QStringList{u"/compare/missing.c"_qs});  // the right file is not read
    // Here the left file can be read and the right one cannot. If the left were installed before
    // the right was known to be good, right.c would now show on the left.
    const auto failedRight = controller->load(fakeURL(QStringLiteral("right.c")), fakeURL(QStringLiteral("missing.c")));
    ASSERT_FALSE(failedRight);
    // Replacing one side goes through another entry point and has to keep the old file on failure
    // as well.
    const auto failedSide = controller->loadFile(fakeURL(QStringLiteral("missing.c")), DiffSide::left);
    ASSERT_FALSE(failedSide);

    EXPECT_EQ(controller->leftURL(), fakeURL(QStringLiteral("left.c")));
    EXPECT_EQ(controller->rightURL(), fakeURL(QStringLiteral("right.c")));
    EXPECT_EQ(controller->leftPane()->document().displayText(), shownLeft);
    EXPECT_EQ(controller->diffResult().hunks.size(), 3u);
    EXPECT_EQ(controller->currentHunk(), 0);
    // A failed load must not leave a comparison marked as running, or the busy state would have no
    // result to end it.
    EXPECT_FALSE(controller->isComparingForTesting());
}

TEST_F(CompareViewControllerTests, ASupersededResultIsNeverApplied)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    // The first request diffs the three-hunk pair; before it lands the right side
    // becomes equal to the left and a second request is made.
    controller->recomputeDiff(true, true, false);
    // Remembers the generation of the first request; the second must get a higher one, which is
    // how a late result can be told from the current one.
    const quint64 first = controller->diffGeneration();
    // The range covers the right side's seven source lines, a B c e f X g, so afterwards both
    // sides hold the same lines.
    controller->rightPane()->document().replaceSourceLines(IndexRange{0, 7}, controller->leftPane()->document().sourceLines().toStringList());
    controller->recomputeDiff(true, true, false);
    EXPECT_GT(controller->diffGeneration(), first);
    waitForDiff();
    // The queue is serial, so the first result reached the main queue before the
    // second; had it been applied after, three hunks would be back.
    QCoreApplication::processEvents();
    // No hunks means the second request's result is the one in place; the first would have brought
    // three.
    EXPECT_TRUE(controller->diffResult().hunks.empty());
    EXPECT_EQ(status(hunkStatus), u"沒有差異");
}

TEST_F(CompareViewControllerTests, StopDropsTheRunningDiffAndKeepsTheOldOne)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    controller->recomputeDiff(true, true, false);
    // The request above was made before this edit. Its result would show three hunks, while one
    // made from now on shows none, so the two can be told apart.
    controller->rightPane()->document().replaceSourceLines(IndexRange{0, 7}, controller->leftPane()->document().sourceLines().toStringList());
    EXPECT_TRUE(controller->busyShownForTesting());
    // Stopping has to clear both the busy display and the comparing state at once, without waiting
    // for the background work to finish.
    controller->stopDiff();
    EXPECT_FALSE(controller->busyShownForTesting());
    EXPECT_FALSE(controller->isComparingForTesting());
    // A later request's result comes after the stopped one on the serial queue.
    controller->recomputeDiff(true, true, false);
    waitForDiff();
    EXPECT_TRUE(controller->diffResult().hunks.empty());
}

TEST_F(CompareViewControllerTests, CopyingAHunkRediffsAtOnceAndSelectsTheNextOne)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    // The side argument names the destination and the number picks the hunk. Hunk 1 is the line d,
    // so the right side grows from seven lines to eight.
    controller->mergeCurrentHunk(DiffSide::right, 1);  // removes d on the right
    EXPECT_EQ(controller->rightPane()->document().sourceLines().toStringList().join(u'|'), u"a|B|c|d|e|f|X|g");
    // No wait comes before this check: the copy has to have refreshed the diff by the time it
    // returns.
    ASSERT_EQ(controller->diffResult().hunks.size(), 2u);
    // With the old hunk 1 gone, b/B stays at 0 and X moves from 2 to 1, so index 1 is now the hunk
    // that followed the copied one.
    EXPECT_EQ(controller->currentHunk(), 1);
    EXPECT_EQ(controller->activeSide(), DiffSide::right);
    EXPECT_TRUE(controller->rightPane()->document().isModified());
    // Without an index the current hunk is used, which is X after the step above.
    controller->mergeCurrentHunk(DiffSide::left, std::nullopt);  // X copied to the left
    controller->mergeCurrentHunk(DiffSide::right, 0);             // b over B
    EXPECT_TRUE(controller->diffResult().hunks.empty());
    EXPECT_EQ(controller->currentHunk(), std::nullopt);
    EXPECT_EQ(controller->leftPane()->document().sourceLines().toStringList().join(u'|'), u"a|b|c|d|e|f|X|g");
}

TEST_F(CompareViewControllerTests, CopyingIntoAReadOnlySideIsRefusedWithTheSaveError)
{
    // Marked before loading, because the fake copies the read-only mark into the file when it is
    // read.
    services->readOnly.insert(QStringLiteral("/compare/right.c"));
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    controller->copyCurrentHunkForTesting(DiffSide::right);
    EXPECT_EQ(services->errors, QStringList{u"Could not save right.c."_qs});
    // Compares the serialized text, which includes the final line break, so even a change there
    // would show.
    EXPECT_EQ(controller->rightPane()->document().serializedText(), rightText);
    EXPECT_FALSE(controller->rightPane()->document().isModified());
    EXPECT_EQ(controller->diffResult().hunks.size(), 3u);
    // The other direction still works.
    controller->copyCurrentHunkForTesting(DiffSide::left);
    EXPECT_EQ(controller->diffResult().hunks.size(), 2u);
}

TEST_F(CompareViewControllerTests, ACopyWhileAReDiffIsPendingOnlyBeeps)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    // Calls the pane's report directly, without changing text, to reach the state between an edit
    // and its new diff.
    controller->comparePaneTextDidChange(controller->leftPane());  // as typing reports it
    EXPECT_TRUE(controller->alignmentStale());
    EXPECT_TRUE(controller->hasPendingDiffForTesting());
    // The hunk ranges may no longer fit the text, so the copy has to leave the right side alone.
    // It is not a save failure either, so no error is presented.
    controller->copyCurrentHunkForTesting(DiffSide::right);
    EXPECT_EQ(controller->rightPane()->document().serializedText(), rightText);
    EXPECT_TRUE(services->errors.isEmpty());
    waitForDiff();
}

TEST_F(CompareViewControllerTests, SavingWritesOnlyTheModifiedSidesAndRefusesReadOnlyOnes)
{
    services->readOnly.insert(QStringLiteral("/compare/left.c"));
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    controller->copyCurrentHunkForTesting(DiffSide::right);
    // Succeeds although the left file is read-only: that side is unmodified and so is not written.
    EXPECT_TRUE(controller->saveAll());
    EXPECT_EQ(services->writes, QStringList{u"/compare/right.c"_qs});
    EXPECT_EQ(services->disk.value(u"/compare/right.c"_qs), u"a\nb\nc\ne\nf\nX\ng\n");
    EXPECT_FALSE(controller->rightPane()->document().isModified());

    // Typing into a read-only side is allowed; saving it is not.
    controller->leftPane()->document().replaceSourceLines(IndexRange{0, 1}, {u"z"_qs});
    // The fake would accept a write to a read-only path, so the refusal has to happen before the
    // file service is called; the unchanged write count below confirms it.
    EXPECT_FALSE(controller->savePane(DiffSide::left));
    EXPECT_EQ(services->errors.last(), u"Could not save left.c.");
    EXPECT_TRUE(controller->leftPane()->document().isModified());
    EXPECT_EQ(services->writes.size(), 1);
}

// Reloading both sides used to save a modified side unasked, overwriting the very
// file the user wanted back; it now asks, as a single-side reload does.
TEST_F(CompareViewControllerTests, ReloadBothAsksBeforeItTouchesAModifiedSide)
{
    // The answer stands for the discard question: true drops the edit, false keeps it.
    struct Case {
        const char* name;
        bool answer;
        QString expectedLeft;
    };
    const Case cases[] = {
        {"don't save: the disk's version comes back", true, leftText},
        {"cancel: the edit stays", false, u"a\nB\nc\nd\ne\nf\ng\n"_qs},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Rebuilds the services and the controller, so the second case does not start from the
        // first one's documents or records. The framework has already run it once before the body.
        SetUp();
        compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
        // Makes the left side the one modified side; the right stays as loaded, which is why one
        // question is expected although two sides are reloaded.
        controller->mergeCurrentHunk(DiffSide::left, 0);  // B into the left
        int asked = 0;
        controller->confirmDiscardHandlerForTesting = [&] {
            ++asked;
            return test.answer;
        };
        controller->reloadBoth();
        waitForDiff();
        EXPECT_EQ(asked, 1);
        // Holds for both answers: neither discarding nor cancelling may write the edit to the
        // disk.
        EXPECT_TRUE(services->writes.isEmpty());
        EXPECT_EQ(services->disk.value(u"/compare/left.c"_qs), leftText);
        EXPECT_EQ(controller->leftPane()->document().serializedText(), test.expectedLeft);
    }
}

// Save As of a read-only side to a writable place takes the new file's mark from
// the file service, so the next Save goes through.
TEST_F(CompareViewControllerTests, SaveAsOfAReadOnlySideLetsTheNextSaveWrite)
{
    services->readOnly.insert(QStringLiteral("/compare/left.c"));
    QString title;
    controller->onTitleChange = [&](const QString& text) { title = text; };
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    controller->mergeCurrentHunk(DiffSide::left, 0);
    EXPECT_EQ(services->errors.size(), 1);  // the copy into the read-only side
    services->errors.clear();
    // Edits the document directly, which the read-only check on hunk copies does not cover, so
    // there is a change to save.
    controller->leftPane()->document().replaceSourceLines(IndexRange{0, 1}, {u"z"_qs});

    controller->savePane(DiffSide::left, fakeURL(QStringLiteral("copy.c")));
    EXPECT_EQ(services->writes, QStringList{u"/compare/copy.c"_qs});
    EXPECT_EQ(controller->leftURL(), fakeURL(QStringLiteral("copy.c")));
    EXPECT_EQ(title, u"copy.c  \u2194  right.c");
    // Checked before the next line, which dereferences the file.
    ASSERT_TRUE(controller->leftPane()->document().file());
    EXPECT_FALSE(controller->leftPane()->document().file()->isReadOnly);

    controller->leftPane()->document().replaceSourceLines(IndexRange{0, 1}, {u"y"_qs});
    // Saves without a URL, so it goes to copy.c and depends on the mark the previous save brought
    // back. Had the mark of left.c been kept, this would be refused.
    EXPECT_TRUE(controller->savePane(DiffSide::left));
    EXPECT_TRUE(services->errors.isEmpty());
    EXPECT_TRUE(services->disk.value(u"/compare/copy.c"_qs).startsWith(u"y\n"));
}

TEST_F(CompareViewControllerTests, SaveAsOffersTheSidesFileAndWritesWhereThePanelAnswers)
{
    // With no file there is no name or directory to offer, so the answer is empty rather than a
    // blank panel.
    EXPECT_FALSE(controller->makeSavePanel(DiffSide::left));  // no file yet
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    const std::optional<Platform::SavePanel> panel = controller->makeSavePanel(DiffSide::right);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nameFieldStringValue, u"right.c");
    EXPECT_EQ(panel->directory, u"/compare");
    EXPECT_TRUE(panel->canCreateDirectories);
    EXPECT_FALSE(panel->title.isEmpty());

    QStringList offered;
    // The hook is static and outlives this test, and it refers to a local list. It has to be
    // cleared before the test ends, as is done below.
    Platform::SavePanel::answerHookForTesting = [&offered](const Platform::SavePanel& shown) -> std::optional<QUrl> {
        offered << shown.nameFieldStringValue;
        // The first panel is answered with copy.c and the second is cancelled.
        return offered.size() == 1 ? std::optional(fakeURL(QStringLiteral("copy.c"))) : std::nullopt;
    };
    // The right side is unmodified, yet Save As still writes it, because the new file has to be
    // created.
    controller->savePaneAs(DiffSide::right);
    controller->savePaneAs(DiffSide::left);  // cancelled: nothing written
    // Lets queued work run while the hook is still in place.
    QCoreApplication::processEvents();
    Platform::SavePanel::answerHookForTesting = {};
    EXPECT_EQ(offered, (QStringList{u"right.c"_qs, u"left.c"_qs}));
    EXPECT_EQ(services->writes, QStringList{u"/compare/copy.c"_qs});
    EXPECT_EQ(controller->rightURL(), fakeURL(QStringLiteral("copy.c")));
}

TEST_F(CompareViewControllerTests, OneSideAloneSchedulesNoDiffAndReleasingForgetsEverything)
{
    QString title;
    controller->onTitleChange = [&](const QString& text) { title = text; };
    ASSERT_TRUE(controller->loadSingle(fakeURL(QStringLiteral("right.c")), DiffSide::right));
    EXPECT_FALSE(controller->hasPendingDiffForTesting());
    EXPECT_FALSE(controller->busyShownForTesting());
    EXPECT_EQ(status(hunkStatus), u"選擇另一個檔案");
    // For an empty side the other side's file is the starting point, so the second file is looked
    // for next to the first.
    EXPECT_EQ(controller->compareStartDirectory(DiffSide::left), fakeURL(QStringLiteral("right.c")));
    EXPECT_EQ(title, u"right.c");

    controller->releaseDocuments();
    EXPECT_FALSE(controller->hasDocuments());
    EXPECT_EQ(title, u"比對");
    EXPECT_EQ(status(hunkStatus), u"");
    EXPECT_EQ(status(language), u"TXT");
    // Both syntax sessions are released, left first, although just the right side had a file.
    EXPECT_EQ(services->released, (QStringList{u"compare-left"_qs, u"compare-right"_qs}));
    EXPECT_EQ(controller->compareStartDirectory(DiffSide::left), std::nullopt);
}

TEST_F(CompareViewControllerTests, OptionsChangeTheSummaryAndRediff)
{
    // The two files differ in the case of their first line alone, so ignoring case takes the diff
    // from one hunk to none.
    put(QStringLiteral("upper.txt"), QStringLiteral("A\nb\n"));
    put(QStringLiteral("lower.txt"), QStringLiteral("a\nb\n"));
    compare(QStringLiteral("upper.txt"), QStringLiteral("lower.txt"));
    EXPECT_EQ(controller->diffResult().hunks.size(), 1u);
    EXPECT_EQ(controller->toolbar()->ignoreChipTextForTesting().trimmed(), u"忽略：空白 · 換行");
    EXPECT_TRUE(services->tokenRequests.isEmpty());  // plain text is never coloured

    controller->toggleIgnoreCaseForTesting();
    waitForDiff();
    EXPECT_TRUE(controller->diffResult().hunks.empty());
    EXPECT_EQ(controller->toolbar()->ignoreChipTextForTesting().trimmed(), u"忽略：空白 · 大小寫 · 換行");

    controller->setWhitespaceMode(QStringLiteral("leadingTrailing"));
    // Toggling goes between none and all. From leadingTrailing the first toggle gives none, and
    // the second gives all rather than the earlier mode.
    controller->toggleIgnoreWhitespaceForTesting();
    EXPECT_EQ(controller->options().whitespace, WhitespaceMode::none);
    controller->toggleIgnoreWhitespaceForTesting();
    EXPECT_EQ(controller->options().whitespace, WhitespaceMode::all);
    controller->setWhitespaceMode(QStringLiteral("none"));
    EXPECT_EQ(controller->toolbar()->ignoreChipTextForTesting().trimmed(), u"忽略：大小寫 · 換行");
    controller->setWhitespaceMode(QStringLiteral("bogus"));
    EXPECT_EQ(controller->options().whitespace, WhitespaceMode::none);
    waitForDiff();

    controller->toggleChangeListForTesting();
    EXPECT_TRUE(controller->changeListVisibleForTesting());
    EXPECT_EQ(controller->changeListWidthForTesting(), 240);
}

TEST_F(CompareViewControllerTests, FindKeepsOneSearchPerSide)
{
    compare(QStringLiteral("left.c"), QStringLiteral("right.c"));
    controller->showFindForTesting();
    EXPECT_TRUE(controller->findBarVisibleForTesting());
    // The left side has one line with c; the index of the match counts from one.
    const auto found = controller->searchForTesting(QStringLiteral("c"), false, false);
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.index, 1);
    // Moves the active side to the right, whose search starts empty while the left keeps its own.
    controller->comparePaneDidFocus(controller->rightPane());
    EXPECT_TRUE(controller->rightPane()->searchQuery().isEmpty());
    EXPECT_EQ(controller->leftPane()->searchQuery(), u"c");
    // Next with no matches on the active side moves between differences instead.
    controller->selectHunkForTesting(0);
    controller->findNextOrNextHunk();
    EXPECT_EQ(controller->currentHunk(), 1);
    // Hiding the bar clears the matches but keeps the query for the next time it is shown.
    controller->hideFind();
    EXPECT_TRUE(controller->leftPane()->searchMatches().empty());
    EXPECT_EQ(controller->leftPane()->searchQuery(), u"c");
}

TEST(CompareWindowController, ShortcutsActOnlyWhenTheyMatchExactly)
{
    auto services = std::make_shared<FakeCompareServices>();
    services->disk[u"/compare/l.c"_qs] = leftText;
    services->disk[u"/compare/r.c"_qs] = rightText;
    // One object plays the five roles, so what the window does through one of them shows up in the
    // same record.
    auto host = std::make_shared<CompareHost>(services, services, services, services, services);
    CompareWindowController window(host);
    QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Without a focused pane there is no document to act on, so the key is left for others to
    // handle.
    EXPECT_FALSE(window.handleKeyEventForTesting(&elsewhere));  // no pane has the focus yet
    CompareViewController* controller = window.compareViewController();
    window.compare(fakeURL(u"l.c"_qs), fakeURL(u"r.c"_qs));
    QElapsedTimer timer;
    timer.start();
    // Pumps events until the diff lands or the limit passes; on a timeout the assertion below ends
    // the test.
    while (controller->isComparingForTesting() && timer.elapsed() < eventWaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(controller->diffResult().hunks.size(), 3u);

    // One key press, whether the window should consume it, and the hunk and find bar state
    // expected afterwards.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
        std::optional<qsizetype> hunk;
        bool findShown;
    };
    // The presses share one window, so the hunk carries over: 0, 1, 0, then up wraps to 2 and down
    // wraps back to 0. The keypad flag on an arrow key is ignored, but an extra Alt on G makes it
    // a different key. Escape is consumed just while the find bar is shown.
    const Case cases[] = {
        {Qt::Key_G, Qt::ControlModifier, true, 1, false},
        {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, true, 0, false},
        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, true, 2, false},
        {Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, true, 0, false},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, false, 0, false},
        {Qt::Key_Escape, Qt::NoModifier, false, 0, false},
        {Qt::Key_F, Qt::ControlModifier, true, 0, true},
        {Qt::Key_Escape, Qt::NoModifier, true, 0, false},
        {Qt::Key_Z, Qt::ControlModifier, true, 0, false},  // presenting put the focus in the left pane
    };
    for (const Case& test : cases) {
        QKeyEvent event(QEvent::KeyPress, test.key, test.modifiers);
        EXPECT_EQ(window.handleKeyEventForTesting(&event), test.consumed) << test.key;
        EXPECT_EQ(controller->currentHunk(), test.hunk) << test.key;
        EXPECT_EQ(controller->findBarVisibleForTesting(), test.findShown) << test.key;
    }
    // A press aimed at another window is that window's, even with the same keys.
    QWidget otherWindow;
    QKeyEvent find(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(window.handleKeyEventForTesting(&find, &otherWindow));
    EXPECT_FALSE(controller->findBarVisibleForTesting());
    // Closing releases the comparison.
    controller->confirmDiscardHandlerForTesting = [] { return true; };
    window.window()->close();
    EXPECT_FALSE(controller->hasDocuments());
}
