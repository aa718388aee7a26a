// Self-tests of the compare window end to end against fixture files: the
// application's file adapter, the first diff and its alignment, typing, undo,
// copying and saving, search, the gutter, releasing the documents, the
// application's own compare window. The edge cases: CompareEdgeSelfTests.cpp.
#include "SelfTestRunner.h"

#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <CompareUI/CompareCodeTextView.h>
#include <CompareUI/CompareGutterView.h>
#include <CompareUI/CompareHost.h>
#include <CompareUI/ComparePaneHeaderView.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <CompareUI/DefaultCompareLocalization.h>
#include <Korvex/App/AppDelegate.h>
#include <Korvex/CompareHost/EditorCompareFileError.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Platform/Text/TextView.h>

#include <QFile>
#include <QLayout>

using namespace CompareSelfTestSupport;

// Runs as one long scenario in which later steps rely on the state left by earlier ones: the undo
// after typing restores the text that the merge copies, and the saved merge changes a fixture used
// again near the end. Fixtures that cannot be made or loaded end the test early through
// directFailure(), since what follows would have nothing to work on. After an edit or an install,
// the code pumps until the diff has finished before it reads hunks or lines.
void SelfTestRunner::testCompare()
{
    // Outside the program (the runner's own unit test) there is no application
    // delegate: the standalone window is still tested, the application's is not.
    AppDelegate* delegate = AppDelegate::shared();
    if (delegate) {
        // Has to come before the openCompare() calls below, after which the delegate holds a
        // window controller even when its window is closed.
        check(!delegate->compareWindowController(), QStringLiteral("No compare window exists before Compare is requested"),
              [&] { return QStringLiteral("count=%1").arg(delegate->compareWindowController() ? 1 : 0); });
    }
    // The lookup key is the Chinese interface text itself, and the shared default localization is
    // asked directly, without a host.
    check(DefaultCompareLocalization::shared()->compareString(QStringLiteral("新增比對…")) == u"New Comparison…",
          QStringLiteral("Compare has an English fallback for standalone use"));

    const ScratchFolder scratch(QStringLiteral("compare"));
    if (!scratch.isValid()) {
        directFailure(QStringLiteral("Compare test directory"), QString());
        return;
    }
    const QString leftPath = scratch.filePath(QStringLiteral("left.txt"));
    const QString rightPath = scratch.filePath(QStringLiteral("right.txt"));
    // The right side turns beta into BETA and adds a line after it. The two edits touch, so the
    // checks below expect a single hunk that counts as one change and one insertion.
    if (!writeBytes(leftPath, "alpha\nbeta\ngamma\n") || !writeBytes(rightPath, "alpha\nBETA\nnew\ngamma\n")) {
        directFailure(QStringLiteral("Compare fixtures"), QString());
        return;
    }
    const QUrl leftURL = QUrl::fromLocalFile(leftPath);
    const QUrl rightURL = QUrl::fromLocalFile(rightPath);
    EditorCompareFileService loader;
    auto left = loader.loadCompareFile(leftURL);
    // When the left file fails, its failed result is copied instead of loading the right one. The
    // message below then takes the error from whichever side failed first.
    auto right = left ? loader.loadCompareFile(rightURL) : left;
    if (!left || !right) {
        directFailure(QStringLiteral("Compare files load"), (!left ? left : right).error().description);
        return;
    }
    check(left->text == u"alpha\nbeta\ngamma\n", QStringLiteral("Compare loads the left text"));
    check(left->language == u"txt", QStringLiteral("Compare detects plain text"), [&] { return left->language; });
    check(left->lineEnding == u"\n" && left->lineEndingName == u"LF", QStringLiteral("Compare records line endings"),
          [&] { return left->lineEndingName; });
    check(left->hasTrailingNewline, QStringLiteral("Compare records the trailing newline"));
    {
        // One byte over the limit, made sparse so that no 20 MB are written.
        const QString tooLargePath = scratch.filePath(QStringLiteral("too-large.txt"));
        QFile tooLarge(tooLargePath);
        const bool made = tooLarge.open(QIODevice::WriteOnly) && tooLarge.resize(EditorCompareFileService::maxFileSize + 1);
        tooLarge.close();
        // `made` keeps a fixture that could not be created apart from a wrong answer of the
        // loader. In the check, `!refused` stands before refused.error() because there is an error
        // to read only when the load failed.
        const auto refused = loader.loadCompareFile(QUrl::fromLocalFile(tooLargePath));
        check(made && !refused && EditorCompareFileError::is(refused.error(), EditorCompareFileError::Code::tooLarge),
              QStringLiteral("Compare enforces the 20 MB limit"), [&] {
                  return !made ? QStringLiteral("the fixture could not be made")
                               : refused ? QStringLiteral("loaded") : refused.error().description;
              });
        QFile::remove(tooLargePath);
    }
    // The length is passed explicitly because the data starts with a zero byte: read as a C string
    // it would end there, and the fixture would be an empty file instead of six bytes.
    writeBytes(scratch.filePath(QStringLiteral("binary.png")), QByteArray("\x00\x01\x02\x03\x00\xff", 6));
    check(!loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("binary.png")))),
          QStringLiteral("Compare rejects binary files"));

    const auto host = makeApplicationHost();
    // QFont reports -1 for the unit in which its size was not set, so a font given in pixels fails
    // the point test and the other way round. Either one reaching 10 is enough.
    check(host->theme().compareTheme().editorFont.pixelSize() >= 10
              || host->theme().compareTheme().editorFont.pointSizeF() >= 10.0,
          QStringLiteral("Compare host provides an editor font"));
    // The controller, pane and text view pointers taken from this window are used until
    // window.reset() further down and not after it.
    auto window = std::make_unique<CompareWindowController>(host);
    CompareViewController* controller = window->compareViewController();
    // The predicate that the waits below poll. It looks at the controller anew on each call, so
    // the same lambda serves the first diff, the edits, the undos and the later installs.
    auto notComparing = [&] { return !controller->isComparingForTesting(); };

    controller->install(*left, *right);
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Compare diff completes"));
    check(controller->diffResult().hunks.size() == 1, QStringLiteral("Compare groups adjacent edits into one hunk"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });
    // Taken by value, so the numbers in the failure message are the same ones that were checked,
    // whatever the controller computes later.
    const DiffStats stats = controller->diffResult().stats;
    check(stats.changes == 1 && stats.insertions == 1, QStringLiteral("Compare reports one change and one insertion"),
          [&] { return QStringLiteral("DiffStats(removals: %1, insertions: %2, changes: %3)")
                    .arg(stats.removals).arg(stats.insertions).arg(stats.changes); });
    CompareTextPane* leftPane = controller->leftPane();
    CompareTextPane* rightPane = controller->rightPane();
    // The hunk has one line on the left (beta) and two on the right (BETA, new), so the left pane
    // gets one empty row after beta to keep gamma level on both sides. The newline at the end of
    // the file adds no row.
    check(leftPane->document().displayText() == u"alpha\nbeta\n\ngamma", QStringLiteral("Aligned left pane has a filler row"),
          [&] { return leftPane->document().displayText(); });
    const auto& rowMap = leftPane->document().rowMap();
    check(rowMap == CompareDocument::RowMap{0, 1, std::nullopt, 2},
          QStringLiteral("Aligned left row map keeps fillers out of the source"));
    check(rightPane->document().displayText() == u"alpha\nBETA\nnew\ngamma",
          QStringLiteral("Aligned right pane shows the source lines"));
    check(!controller->diffResult().intraline.empty(), QStringLiteral("Compare computes intraline ranges"));

    // The test does not show this window, so the layout is activated by hand. Otherwise the
    // geometry read below could still date from before the resize.
    controller->resize(1200, 800);
    if (controller->layout())
        controller->layout()->activate();
    const ComparePaneHeaderView* leftHeader = controller->header(DiffSide::left);
    const ComparePaneHeaderView* rightHeader = controller->header(DiffSide::right);
    // The edges are whole pixels, so a difference below 2 allows them to be at most one pixel
    // apart.
    check(std::abs(leftHeader->geometry().right() - leftPane->geometry().right()) < 2,
          QStringLiteral("Left header ends at the left pane edge"));
    check(std::abs(rightHeader->geometry().right() - rightPane->geometry().right()) < 2,
          QStringLiteral("Right header ends at the right pane edge"));
    // With the controller 1200 wide, the left header has to stay under 660 pixels, a little more
    // than half.
    check(0.55 * controller->width() > leftHeader->width(),
          QStringLiteral("Long file names cannot push the header past the middle"));

    // Typing into the filler row, as the text system delivers typed text.
    Platform::TextView* leftText = leftPane->textView();
    leftText->setFocus();
    // "alpha\nbeta\n" is 6 + 5 = 11 characters long, so position 11 is the start of the empty
    // filler row, where the caret goes with nothing selected.
    const qsizetype fillerStart = QStringLiteral("alpha\nbeta\n").size();
    leftText->setSelectedRange({fillerStart, 0});
    leftText->insertText(QStringLiteral("typed!"));
    // Waits in two stages. This one ends once a new diff is pending or the alignment is already
    // current, and its result is not used. The next one is checked and needs both conditions,
    // because "not comparing" alone would not show that the typed text has been aligned.
    MemoryAuditRunner::pumpUntil([&] { return controller->hasPendingDiffForTesting() || !controller->alignmentStale(); });
    check(MemoryAuditRunner::pumpUntil([&] { return notComparing() && !controller->alignmentStale(); }),
          QStringLiteral("Editing diff completes"));
    // The filler had no source line of its own. Typing into it has to create one at index 2,
    // between beta and gamma, and not extend a neighbouring line.
    check(leftPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"typed!"_qs, u"gamma"_qs},
          QStringLiteral("Typing in a filler creates a source line"),
          [&] { return joined(leftPane->document().sourceLines().toStringList()); });
    check(leftPane->codeView()->isUndoEnabled(), QStringLiteral("Undo menu validates after typing"));
    // Besides testing undo, this brings the left side back to three lines, which the merge below
    // copies from. If it failed, the expected merge result and the saved file would be wrong as
    // well.
    leftPane->commandUndo();
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Edit undo diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"gamma"_qs},
          QStringLiteral("Undo after typing restores the source"), [&] { return joined(leftPane->document().sourceLines().toStringList()); });
    check(leftPane->codeView()->isRedoEnabled(), QStringLiteral("Redo menu validates after undo"));

    controller->selectHunkForTesting(0);
    // The argument is the side written to. Hunk 0 is beta against BETA and new, so one left line
    // replaces two right lines and the right side shrinks from four lines to three.
    controller->copyCurrentHunkForTesting(DiffSide::right);
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Merge diff completes"));
    check(rightPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"gamma"_qs},
          QStringLiteral("Copying left to right replaces the target hunk"),
          [&] { return joined(rightPane->document().sourceLines().toStringList()); });
    check(rightPane->document().isModified(), QStringLiteral("Merged side is marked modified"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Merged files have no differences"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });
    check(controller->saveAll(), QStringLiteral("Compare saves the modified side"));
    // Read back from disk and not from the pane, so the check covers what was written, including
    // the final newline that the pane does not show as a row.
    const QString saved = readText(rightPath);
    check(saved == u"alpha\nbeta\ngamma\n", QStringLiteral("Saved file keeps LF line endings"), [&] { return saved; });
    // Undo reaches back past the save: the pane gets its four lines again, while the file on disk
    // keeps the merged three.
    rightPane->commandUndo();
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Undo diff completes"));
    check(rightPane->document().sourceLines() == QStringList{u"alpha"_qs, u"BETA"_qs, u"new"_qs, u"gamma"_qs},
          QStringLiteral("Undo restores the original target lines"));
    check(!controller->diffResult().hunks.empty(), QStringLiteral("Undo restores the difference"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });

    controller->focusPaneForTesting(DiffSide::left);
    controller->showFind();
    // Both panes contain gamma once, so a search running over both would count 2. The second
    // argument turns on case sensitivity and the third whole words, as the two searches below
    // show.
    const auto found = controller->searchForTesting(QStringLiteral("gamma"), false, false);
    check(found.count == 1, QStringLiteral("Search only covers the active pane"),
          [&] { return QStringLiteral("count=%1").arg(found.count); });
    check(leftPane->searchMatches().size() == 1, QStringLiteral("Left pane holds the search result"));
    check(rightPane->searchMatches().empty(), QStringLiteral("Right pane search state stays independent"));
    // Without case sensitivity GAMMA would match gamma, so a count of 0 shows that the flag
    // reaches the search.
    check(controller->searchForTesting(QStringLiteral("GAMMA"), true, false).count == 0,
          QStringLiteral("Search honors case sensitivity"));
    check(controller->searchForTesting(QStringLiteral("gamma"), false, true).count == 1,
          QStringLiteral("Whole-word search finds the match"));
    check(controller->findBarVisibleForTesting(), QStringLiteral("Compare find bar opens"));
    // One toggle has to end in the visible state, so this step expects the list to be hidden up to
    // here.
    controller->toggleChangeListForTesting();
    check(controller->changeListVisibleForTesting(), QStringLiteral("Compare change list toggles"));

    writeBytes(scratch.filePath(QStringLiteral("delete-left.txt")), "a\nx\ny\nb\n");
    writeBytes(scratch.filePath(QStringLiteral("delete-right.txt")), "a\nb\n");
    auto deleteLeft = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("delete-left.txt"))));
    auto deleteRight = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("delete-right.txt"))));
    if (!deleteLeft || !deleteRight) {
        directFailure(QStringLiteral("Compare files load"), QString());
        return;
    }
    // Reuses the window with new documents. The pane pointers taken after the first install are
    // read again below, so install() has to keep the pane objects and exchange what they show.
    controller->install(*deleteLeft, *deleteRight);
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Delete hunk diff completes"));
    const auto& hunks = controller->diffResult().hunks;
    // The size test comes first because front() must not be called on an empty vector. Lines x and
    // y exist on the left alone, which makes this a deletion with nothing opposite.
    check(hunks.size() == 1 && hunks.front().kind == DiffKind::delete_,
          QStringLiteral("Delete fixture produces a pure delete hunk"),
          [&] { return QStringLiteral("hunks=") + kindNames(controller->diffResult()); });
    CompareGutterView* gutter = controller->gutter();
    // A hunk with an empty side still needs both arrows: copying to the right inserts x and y
    // there, copying to the left removes them from the left.
    const std::vector<DiffSide> directions = gutter->arrowDirectionsForTesting();
    check(std::ranges::find(directions, DiffSide::right) != directions.end(),
          QStringLiteral("Delete hunk offers left-to-right copy"));
    check(std::ranges::find(directions, DiffSide::left) != directions.end(),
          QStringLiteral("Delete hunk offers empty-right-to-left copy"));
    // Arrows are identified by the side they copy to, while the messages name the side they copy
    // from: DiffSide::right is the left copy arrow. A missing rectangle becomes a failed check in
    // the else branch instead of being dereferenced.
    if (const auto rect = gutter->arrowRectForTesting(0, DiffSide::right)) {
        gutter->updateHoverForTesting(rect->center());
        check(gutter->hoveredArrowForTesting() == DiffSide::right,
              QStringLiteral("Hovering the left copy arrow highlights only that arrow"));
        check(gutter->hoveredHunkForTesting() == 0, QStringLiteral("Hovering an arrow still selects its hunk"));
    } else {
        check(false, QStringLiteral("Left copy arrow rect exists"));
    }
    if (const auto rect = gutter->arrowRectForTesting(0, DiffSide::left)) {
        gutter->updateHoverForTesting(rect->center());
        check(gutter->hoveredArrowForTesting() == DiffSide::left,
              QStringLiteral("Hovering the right copy arrow highlights only that arrow"));
        // Same height as the arrow, but in the middle of the gutter. A hit test that looked at the
        // row alone would wrongly highlight an arrow here.
        gutter->updateHoverForTesting(QPointF(gutter->rect().center().x(), rect->center().y()));
        check(!gutter->hoveredArrowForTesting(), QStringLiteral("Hovering between arrows highlights neither arrow"));
    } else {
        check(false, QStringLiteral("Right copy arrow rect exists"));
    }
    controller->selectHunkForTesting(0);
    // Copies an empty block onto x and y, so the left side goes from four lines to the two it
    // shares with the right.
    controller->copyCurrentHunkForTesting(DiffSide::left);
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Empty-side merge diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"a"_qs, u"b"_qs},
          QStringLiteral("Copying the empty right side removes the left block"),
          [&] { return joined(leftPane->document().sourceLines().toStringList()); });
    check(rightPane->document().sourceLines() == QStringList{u"a"_qs, u"b"_qs}, QStringLiteral("The right side is unchanged"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Deleting the block removes the difference"));
    leftPane->commandUndo();
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Empty-side undo diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"a"_qs, u"x"_qs, u"y"_qs, u"b"_qs},
          QStringLiteral("Undo restores the deleted block"), [&] { return joined(leftPane->document().sourceLines().toStringList()); });

    writeBytes(scratch.filePath(QStringLiteral("release-left.txt")), "release left\n");
    writeBytes(scratch.filePath(QStringLiteral("release-right.txt")), "release right\n");
    // A weak pointer watches the handle without keeping it alive, so expired() tells whether
    // somebody else still owns it.
    std::weak_ptr<void> handle;
    {
        // The loaded files live in this inner scope because each holds its own reference to a
        // handle. Were they still alive further down, the handle could not expire and the release
        // check would fail.
        auto releaseLeft = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("release-left.txt"))));
        auto releaseRight = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("release-right.txt"))));
        if (!releaseLeft || !releaseRight) {
            directFailure(QStringLiteral("Compare files load"), QString());
            return;
        }
        handle = releaseLeft->handle;
        controller->install(*releaseLeft, *releaseRight);
    }
    check(MemoryAuditRunner::pumpUntil(notComparing), QStringLiteral("Release fixture diff completes"));
    // The local copies are gone by now, so a living handle shows that the compare view itself
    // keeps it.
    check(!handle.expired(), QStringLiteral("Compare retains file handles while open"));
    check(!controller->hasPendingDiffForTesting(), QStringLiteral("A finished diff releases its work item"));
    controller->releaseDocuments();
    // No events are pumped after releaseDocuments(), so the release has to be complete when that
    // call returns.
    check(handle.expired(), QStringLiteral("Closing compare releases the host file handles"));
    check(!controller->hasPendingDiffForTesting(), QStringLiteral("Closing compare clears the diff work item"));
    check(!controller->hasDocuments(), QStringLiteral("Closing compare releases both documents"));
    check(leftPane->document().sourceLines().isEmpty(), QStringLiteral("Released left document has no lines"));
    // Checks the document and the widget separately: an emptied document does not by itself prove
    // that the text view dropped its copy of the text.
    check(leftPane->document().displayText().isEmpty() && leftText->string().isEmpty(),
          QStringLiteral("Released left document and text view are empty"));
    check(!leftPane->document().canUndo(), QStringLiteral("Released compare document has no undo history"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Released compare has no diff state"));
    // showFind() opened the bar during the search steps and no step since then has asked to close
    // it, so this really tests the release.
    check(!controller->findBarVisibleForTesting(), QStringLiteral("Releasing compare closes its find bar"));
    window.reset();

    if (!delegate)
        return;
    // The application's own compare window.
    writeBytes(rightPath, "alpha\nBETA\nnew\ngamma\n");
    // The right fixture is written again first because saveAll() left the merged text on disk.
    // Both files would otherwise be equal, and the swapped window would show three lines on the
    // left instead of four.
    delegate->openCompare(leftURL, rightURL);
    // Looks the controller up on each call, since the delegate may not have one yet. Callers have
    // to test for null before using the result.
    auto appController = [&]() -> CompareViewController* {
        return delegate->compareWindowController() ? delegate->compareWindowController()->compareViewController() : nullptr;
    };
    check(MemoryAuditRunner::pumpUntil([&] { return appController() && !appController()->isComparingForTesting(); }),
          QStringLiteral("App delegate opens the compare window"));
    check(appController() && appController()->leftPane()->document().sourceLines().size() == 3,
          QStringLiteral("App compare window loaded the left file"));
    const QString title = delegate->compareWindowController() ? delegate->compareWindowController()->window()->windowTitle()
                                                            : QString();
    check(title.contains(u"left.txt") && title.contains(u"right.txt"), QStringLiteral("Compare window title lists both files"),
          [&] { return title; });
    // Agrees to discarding, so the reopening and closing below do not wait for a person to answer.
    // The controller belongs to the application and not to this test, which is why the handler is
    // cleared at the end.
    if (appController())
        appController()->confirmDiscardHandlerForTesting = [] { return true; };
    delegate->openCompare(rightURL, leftURL);
    check(delegate->compareWindowController() != nullptr, QStringLiteral("Compare reuses a single window"));
    // With the sides swapped the left pane holds right.txt, whose four lines differ from the three
    // of left.txt, so a window that kept its old content would be noticed. Nothing is pumped in
    // between: the lines have to be there when openCompare() returns.
    check(appController() && appController()->leftPane()->document().sourceLines().size() == 4,
          QStringLiteral("Reused compare window loads the other side"));
    if (delegate->compareWindowController())
        delegate->compareWindowController()->window()->close();
    check(MemoryAuditRunner::pumpUntil([&] { return appController() && !appController()->hasDocuments(); }),
          QStringLiteral("Closing the app compare window releases documents"));
    // Closing hides the window and drops its documents, but the delegate keeps the controller for
    // the next comparison.
    check(delegate->compareWindowController() && !delegate->compareWindowController()->window()->isVisible(),
          QStringLiteral("Closing the compare window removes it from screen"));
    check(appController() && !appController()->hasPendingDiffForTesting(),
          QStringLiteral("Closing the compare window clears its diff work item"));

    auto closeAppWindow = [&] {
        if (delegate->compareWindowController())
            delegate->compareWindowController()->window()->close();
    };
    auto released = [&] { return MemoryAuditRunner::pumpUntil([&] { return appController() && !appController()->hasDocuments(); }); };
    // Kept for comparing addresses and not dereferenced. The check after the loop also requires it
    // to be non-null, since two missing controllers would otherwise count as the same one.
    const CompareViewController* remembered = appController();
    for (int round = 1; round <= 3; ++round) {
        delegate->openCompare(leftURL, rightURL);
        check(MemoryAuditRunner::pumpUntil([&] { return appController() && !appController()->isComparingForTesting(); }),
              QStringLiteral("Repeated compare opens (round %1)").arg(round));
        closeAppWindow();
        // Waits for the release before the next round, so each round starts with a closed window
        // that has no documents.
        check(released(), QStringLiteral("Repeated close releases documents (round %1)").arg(round));
    }
    check(remembered && appController() == remembered,
          QStringLiteral("Repeated compare open/close reuses one window controller"),
          [&] { return QStringLiteral("count=%1").arg(delegate->compareWindowController() ? 1 : 0); });

    delegate->openCompareSingle(leftURL);
    // "Not comparing" can hold before the file has arrived, as there is no second file to compare
    // with. The wait therefore also asks for the left URL and for an absent right one.
    check(MemoryAuditRunner::pumpUntil([&] {
              return appController() && appController()->leftURL() == leftURL && !appController()->rightURL()
                  && !appController()->isComparingForTesting();
          }),
          QStringLiteral("App delegate opens a single-sided comparison"));
    check(appController() && appController()->hasDocuments() && !appController()->hasBothDocuments(),
          QStringLiteral("Single-sided app comparison stays pending for the second file"));
    closeAppWindow();
    check(released(), QStringLiteral("Closing a single-sided comparison releases its document"));
    if (appController())
        appController()->confirmDiscardHandlerForTesting = nullptr;
}
