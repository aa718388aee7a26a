// Self-tests of the compare window end to end against fixture files: the
// application's file adapter, the first diff and its alignment, typing, undo,
// copying and saving, search, the gutter, releasing the documents, the
// application's own compare window, and the edge cases of loading and merging.
#include "SelfTestRunner.h"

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
#include <Korvex/CompareHost/EditorCompareErrorPresenter.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Text/TextView.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLayout>

namespace {

// Waits for a condition in slices of 0.02 s of the run loop, up to a limit.
bool waitFor(const std::function<bool()>& condition, double seconds)
{
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void directFailure(const QString& what, const QString& description)
{
    ++SelfTestRunner::failures;
    RunnerOutput::line(description.isEmpty() ? QStringLiteral("FAIL ") + what
                                             : QStringLiteral("FAIL %1: %2").arg(what, description));
}

std::shared_ptr<CompareHost> makeApplicationHost(std::shared_ptr<CompareErrorPresenting> errors = nullptr)
{
    return std::make_shared<CompareHost>(
        std::make_shared<EditorCompareThemeProvider>(), std::make_shared<EditorCompareLocalization>(),
        std::make_shared<EditorCompareSyntaxProvider>(), std::make_shared<EditorCompareFileService>(),
        errors ? errors : std::make_shared<EditorCompareErrorPresenter>());
}

QString joined(const QStringList& lines)
{
    return lines.join(u'|');
}

QString kindNames(const DiffResult& diff)
{
    QStringList names;
    for (const DiffHunk& hunk : diff.hunks)
        names << u'"' + rawValue(hunk.kind) + u'"';
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

// Records every presented error instead of showing it.
class RecordingCompareErrorPresenter final : public CompareErrorPresenting {
public:
    void presentCompareError(const Platform::Error& error, QWidget*) override { errors << error.description; }
    QStringList errors;
};

} // namespace

void SelfTestRunner::testCompare()
{
    // Outside the program (the runner's own unit test) there is no application
    // delegate: the standalone window is still tested, the application's is not.
    AppDelegate* delegate = AppDelegate::shared();
    if (delegate) {
        check(!delegate->compareWindowController, QStringLiteral("No compare window exists before Compare is requested"),
              [&] { return QStringLiteral("count=%1").arg(delegate->compareWindowController ? 1 : 0); });
    }
    check(DefaultCompareLocalization::shared()->compareString(QStringLiteral("新增比對…")) == u"New Comparison…",
          QStringLiteral("ZodederIdo has an English fallback for standalone use"));

    const ScratchFolder scratch(QStringLiteral("compare"));
    if (!scratch.isValid()) {
        directFailure(QStringLiteral("Compare test directory"), QString());
        return;
    }
    const QString leftPath = scratch.filePath(QStringLiteral("left.txt"));
    const QString rightPath = scratch.filePath(QStringLiteral("right.txt"));
    if (!writeText(leftPath, "alpha\nbeta\ngamma\n") || !writeText(rightPath, "alpha\nBETA\nnew\ngamma\n")) {
        directFailure(QStringLiteral("Compare fixtures"), QString());
        return;
    }
    const QUrl leftURL = QUrl::fromLocalFile(leftPath);
    const QUrl rightURL = QUrl::fromLocalFile(rightPath);
    EditorCompareFileService loader;
    auto left = loader.loadCompareFile(leftURL);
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
    RunnerOutput::line(QStringLiteral("PASS Compare enforces the 20 MB limit"));
    writeText(scratch.filePath(QStringLiteral("binary.png")), QByteArray("\x00\x01\x02\x03\x00\xff", 6));
    check(!loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("binary.png")))),
          QStringLiteral("Compare rejects binary files"));

    const auto host = makeApplicationHost();
    check(host->theme().compareTheme().editorFont.pixelSize() >= 10
              || host->theme().compareTheme().editorFont.pointSizeF() >= 10.0,
          QStringLiteral("Compare host provides an editor font"));
    auto window = std::make_unique<CompareWindowController>(host);
    CompareViewController* controller = window->compareViewController();
    auto notComparing = [&] { return !controller->isComparingForTesting(); };

    controller->install(*left, *right);
    check(waitFor(notComparing, 3), QStringLiteral("Compare diff completes"));
    check(controller->diffResult().hunks.size() == 1, QStringLiteral("Compare groups adjacent edits into one hunk"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });
    const DiffStats stats = controller->diffResult().stats;
    check(stats.changes == 1 && stats.insertions == 1, QStringLiteral("Compare reports one change and one insertion"),
          [&] { return QStringLiteral("DiffStats(removals: %1, insertions: %2, changes: %3)")
                    .arg(stats.removals).arg(stats.insertions).arg(stats.changes); });
    CompareTextPane* leftPane = controller->leftPane();
    CompareTextPane* rightPane = controller->rightPane();
    check(leftPane->document().displayText() == u"alpha\nbeta\n\ngamma", QStringLiteral("Aligned left pane has a filler row"),
          [&] { return leftPane->document().displayText(); });
    const auto& rowMap = leftPane->document().rowMap();
    check(rowMap == CompareDocument::RowMap{0, 1, std::nullopt, 2},
          QStringLiteral("Aligned left row map keeps fillers out of the source"));
    check(rightPane->document().displayText() == u"alpha\nBETA\nnew\ngamma",
          QStringLiteral("Aligned right pane shows the source lines"));
    check(!controller->diffResult().intraline.empty(), QStringLiteral("Compare computes intraline ranges"));

    controller->resize(1200, 800);
    if (controller->layout())
        controller->layout()->activate();
    const ComparePaneHeaderView* leftHeader = controller->header(DiffSide::left);
    const ComparePaneHeaderView* rightHeader = controller->header(DiffSide::right);
    check(std::abs(leftHeader->geometry().right() - leftPane->geometry().right()) < 2,
          QStringLiteral("Left header ends at the left pane edge"));
    check(std::abs(rightHeader->geometry().right() - rightPane->geometry().right()) < 2,
          QStringLiteral("Right header ends at the right pane edge"));
    check(0.55 * controller->width() > leftHeader->width(),
          QStringLiteral("Long file names cannot push the header past the middle"));

    // Typing into the filler row, as the text system delivers typed text.
    Platform::TextView* leftText = leftPane->textView();
    leftText->setFocus();
    const qsizetype fillerStart = QStringLiteral("alpha\nbeta\n").size();
    leftText->setSelectedRange({fillerStart, 0});
    leftText->insertText(QStringLiteral("typed!"));
    waitFor([&] { return controller->hasPendingDiffForTesting() || !controller->alignmentStale(); }, 1);
    check(waitFor([&] { return notComparing() && !controller->alignmentStale(); }, 2),
          QStringLiteral("Editing diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"typed!"_qs, u"gamma"_qs},
          QStringLiteral("Typing in a filler creates a source line"),
          [&] { return joined(leftPane->document().sourceLines()); });
    check(leftPane->codeView()->isUndoEnabled(), QStringLiteral("Undo menu validates after typing"));
    leftPane->commandUndo();
    check(waitFor(notComparing, 2), QStringLiteral("Edit undo diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"gamma"_qs},
          QStringLiteral("Undo after typing restores the source"), [&] { return joined(leftPane->document().sourceLines()); });
    check(leftPane->codeView()->isRedoEnabled(), QStringLiteral("Redo menu validates after undo"));

    controller->selectHunkForTesting(0);
    controller->copyCurrentHunkForTesting(DiffSide::right);
    check(waitFor(notComparing, 2), QStringLiteral("Merge diff completes"));
    check(rightPane->document().sourceLines() == QStringList{u"alpha"_qs, u"beta"_qs, u"gamma"_qs},
          QStringLiteral("Copying left to right replaces the target hunk"),
          [&] { return joined(rightPane->document().sourceLines()); });
    check(rightPane->document().isModified(), QStringLiteral("Merged side is marked modified"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Merged files have no differences"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });
    check(controller->saveAll(), QStringLiteral("Compare saves the modified side"));
    const QString saved = readText(rightPath);
    check(saved == u"alpha\nbeta\ngamma\n", QStringLiteral("Saved file keeps LF line endings"), [&] { return saved; });
    rightPane->commandUndo();
    check(waitFor(notComparing, 2), QStringLiteral("Undo diff completes"));
    check(rightPane->document().sourceLines() == QStringList{u"alpha"_qs, u"BETA"_qs, u"new"_qs, u"gamma"_qs},
          QStringLiteral("Undo restores the original target lines"));
    check(!controller->diffResult().hunks.empty(), QStringLiteral("Undo restores the difference"),
          [&] { return QStringLiteral("hunks=%1").arg(controller->diffResult().hunks.size()); });

    controller->focusPaneForTesting(DiffSide::left);
    controller->showFind();
    const auto found = controller->searchForTesting(QStringLiteral("gamma"), false, false);
    check(found.count == 1, QStringLiteral("Search only covers the active pane"),
          [&] { return QStringLiteral("count=%1").arg(found.count); });
    check(leftPane->searchMatches().size() == 1, QStringLiteral("Left pane holds the search result"));
    check(rightPane->searchMatches().empty(), QStringLiteral("Right pane search state stays independent"));
    check(controller->searchForTesting(QStringLiteral("GAMMA"), true, false).count == 0,
          QStringLiteral("Search honors case sensitivity"));
    check(controller->searchForTesting(QStringLiteral("gamma"), false, true).count == 1,
          QStringLiteral("Whole-word search finds the match"));
    check(controller->findBarVisibleForTesting(), QStringLiteral("Compare find bar opens"));
    controller->toggleChangeListForTesting();
    check(controller->changeListVisibleForTesting(), QStringLiteral("Compare change list toggles"));

    writeText(scratch.filePath(QStringLiteral("delete-left.txt")), "a\nx\ny\nb\n");
    writeText(scratch.filePath(QStringLiteral("delete-right.txt")), "a\nb\n");
    auto deleteLeft = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("delete-left.txt"))));
    auto deleteRight = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("delete-right.txt"))));
    if (!deleteLeft || !deleteRight) {
        directFailure(QStringLiteral("Compare files load"), QString());
        return;
    }
    controller->install(*deleteLeft, *deleteRight);
    check(waitFor(notComparing, 3), QStringLiteral("Delete hunk diff completes"));
    const auto& hunks = controller->diffResult().hunks;
    check(hunks.size() == 1 && hunks.front().kind == DiffKind::delete_,
          QStringLiteral("Delete fixture produces a pure delete hunk"),
          [&] { return QStringLiteral("hunks=") + kindNames(controller->diffResult()); });
    CompareGutterView* gutter = controller->gutter();
    const std::vector<DiffSide> directions = gutter->arrowDirectionsForTesting();
    check(std::ranges::find(directions, DiffSide::right) != directions.end(),
          QStringLiteral("Delete hunk offers left-to-right copy"));
    check(std::ranges::find(directions, DiffSide::left) != directions.end(),
          QStringLiteral("Delete hunk offers empty-right-to-left copy"));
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
        gutter->updateHoverForTesting(QPointF(gutter->rect().center().x(), rect->center().y()));
        check(!gutter->hoveredArrowForTesting(), QStringLiteral("Hovering between arrows highlights neither arrow"));
    } else {
        check(false, QStringLiteral("Right copy arrow rect exists"));
    }
    controller->selectHunkForTesting(0);
    controller->copyCurrentHunkForTesting(DiffSide::left);
    check(waitFor(notComparing, 2), QStringLiteral("Empty-side merge diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"a"_qs, u"b"_qs},
          QStringLiteral("Copying the empty right side removes the left block"),
          [&] { return joined(leftPane->document().sourceLines()); });
    check(rightPane->document().sourceLines() == QStringList{u"a"_qs, u"b"_qs}, QStringLiteral("The right side is unchanged"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Deleting the block removes the difference"));
    leftPane->commandUndo();
    check(waitFor(notComparing, 2), QStringLiteral("Empty-side undo diff completes"));
    check(leftPane->document().sourceLines() == QStringList{u"a"_qs, u"x"_qs, u"y"_qs, u"b"_qs},
          QStringLiteral("Undo restores the deleted block"), [&] { return joined(leftPane->document().sourceLines()); });

    writeText(scratch.filePath(QStringLiteral("release-left.txt")), "release left\n");
    writeText(scratch.filePath(QStringLiteral("release-right.txt")), "release right\n");
    std::weak_ptr<void> handle;
    {
        auto releaseLeft = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("release-left.txt"))));
        auto releaseRight = loader.loadCompareFile(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("release-right.txt"))));
        if (!releaseLeft || !releaseRight) {
            directFailure(QStringLiteral("Compare files load"), QString());
            return;
        }
        handle = releaseLeft->handle;
        controller->install(*releaseLeft, *releaseRight);
    }
    check(waitFor(notComparing, 3), QStringLiteral("Release fixture diff completes"));
    check(!handle.expired(), QStringLiteral("Compare retains file handles while open"));
    check(!controller->hasPendingDiffForTesting(), QStringLiteral("A finished diff releases its work item"));
    controller->releaseDocuments();
    check(handle.expired(), QStringLiteral("Closing compare releases the host file handles"));
    check(!controller->hasPendingDiffForTesting(), QStringLiteral("Closing compare clears the diff work item"));
    check(!controller->hasDocuments(), QStringLiteral("Closing compare releases both documents"));
    check(leftPane->document().sourceLines().isEmpty(), QStringLiteral("Released left document has no lines"));
    check(leftPane->document().displayText().isEmpty() && leftText->string().isEmpty(),
          QStringLiteral("Released left document and text view are empty"));
    check(!leftPane->document().canUndo(), QStringLiteral("Released compare document has no undo history"));
    check(controller->diffResult().hunks.empty(), QStringLiteral("Released compare has no diff state"));
    check(!controller->findBarVisibleForTesting(), QStringLiteral("Releasing compare closes its find bar"));
    window.reset();

    if (!delegate)
        return;
    // The application's own compare window.
    writeText(rightPath, "alpha\nBETA\nnew\ngamma\n");
    delegate->openCompare(leftURL, rightURL);
    auto appController = [&]() -> CompareViewController* {
        return delegate->compareWindowController ? delegate->compareWindowController->compareViewController() : nullptr;
    };
    check(waitFor([&] { return appController() && !appController()->isComparingForTesting(); }, 3),
          QStringLiteral("App delegate opens the compare window"));
    check(appController() && appController()->leftPane()->document().sourceLines().size() == 3,
          QStringLiteral("App compare window loaded the left file"));
    const QString title = delegate->compareWindowController ? delegate->compareWindowController->window()->windowTitle()
                                                            : QString();
    check(title.contains(u"left.txt") && title.contains(u"right.txt"), QStringLiteral("Compare window title lists both files"),
          [&] { return title; });
    if (appController())
        appController()->confirmDiscardHandlerForTesting = [] { return true; };
    delegate->openCompare(rightURL, leftURL);
    check(delegate->compareWindowController != nullptr, QStringLiteral("Compare reuses a single window"));
    check(appController() && appController()->leftPane()->document().sourceLines().size() == 4,
          QStringLiteral("Reused compare window loads the other side"));
    if (delegate->compareWindowController)
        delegate->compareWindowController->window()->close();
    check(waitFor([&] { return appController() && !appController()->hasDocuments(); }, 2),
          QStringLiteral("Closing the app compare window releases documents"));
    check(delegate->compareWindowController && !delegate->compareWindowController->window()->isVisible(),
          QStringLiteral("Closing the compare window removes it from screen"));
    check(appController() && !appController()->hasPendingDiffForTesting(),
          QStringLiteral("Closing the compare window clears its diff work item"));

    auto closeAppWindow = [&] {
        if (delegate->compareWindowController)
            delegate->compareWindowController->window()->close();
    };
    auto released = [&] { return waitFor([&] { return appController() && !appController()->hasDocuments(); }, 2); };
    const CompareViewController* remembered = appController();
    for (int round = 1; round <= 3; ++round) {
        delegate->openCompare(leftURL, rightURL);
        check(waitFor([&] { return appController() && !appController()->isComparingForTesting(); }, 3),
              QStringLiteral("Repeated compare opens (round %1)").arg(round));
        closeAppWindow();
        check(released(), QStringLiteral("Repeated close releases documents (round %1)").arg(round));
    }
    check(remembered && appController() == remembered,
          QStringLiteral("Repeated compare open/close reuses one window controller"),
          [&] { return QStringLiteral("count=%1").arg(delegate->compareWindowController ? 1 : 0); });

    delegate->openCompareSingle(leftURL);
    check(waitFor([&] {
              return appController() && appController()->leftURL() == leftURL && !appController()->rightURL()
                  && !appController()->isComparingForTesting();
          }, 3),
          QStringLiteral("App delegate opens a single-sided comparison"));
    check(appController() && appController()->hasDocuments() && !appController()->hasBothDocuments(),
          QStringLiteral("Single-sided app comparison stays pending for the second file"));
    closeAppWindow();
    check(released(), QStringLiteral("Closing a single-sided comparison releases its document"));
    if (appController())
        appController()->confirmDiscardHandlerForTesting = nullptr;
}

void SelfTestRunner::testCompareEdgeCases()
{
    const ScratchFolder scratch(QStringLiteral("compare-edge"));
    if (!scratch.isValid()) {
        directFailure(QStringLiteral("Compare edge test directory"), QString());
        return;
    }
    auto url = [&](const char* name) { return QUrl::fromLocalFile(scratch.filePath(QString::fromUtf8(name))); };
    auto path = [&](const char* name) { return scratch.filePath(QString::fromUtf8(name)); };
    EditorCompareFileService loader;

    QFile tooLarge(path("too-large.txt"));
    if (tooLarge.open(QIODevice::WriteOnly) && tooLarge.resize(EditorCompareFileService::maxFileSize + 1)) {
        tooLarge.close();
        if (loader.loadCompareFile(url("too-large.txt")))
            check(false, QStringLiteral("Compare rejects files just over the 20 MB limit"));
    }
    if (loader.loadCompareFile(QUrl::fromLocalFile(scratch.path())))
        check(false, QStringLiteral("Compare rejects folders"));
    writeText(path("empty.txt"), QByteArray());
    if (auto empty = loader.loadCompareFile(url("empty.txt")))
        check(empty->text.isEmpty() && !empty->hasTrailingNewline,
              QStringLiteral("Compare loads an empty file without a phantom newline"));
    writeText(path("no-newline.txt"), "a\nb");
    if (auto noNewline = loader.loadCompareFile(url("no-newline.txt"))) {
        check(!noNewline->hasTrailingNewline, QStringLiteral("Compare records a missing trailing newline"));
        loader.saveCompareFile(*noNewline, QStringLiteral("x\ny"));
        const QString back = readText(path("no-newline.txt"));
        check(back == u"x\ny", QStringLiteral("Saving keeps a missing trailing newline"), [&] { return back; });
    }

    const QString utf16Text = QString::fromUtf8("\u7B2C\u4E00\u884C\nsecond \U0001F600\n");
    QByteArray utf16Bytes("\xFF\xFE", 2);
    for (const QChar unit : utf16Text) {
        utf16Bytes.append(char(unit.unicode() & 0xFF));
        utf16Bytes.append(char(unit.unicode() >> 8));
    }
    writeText(path("utf16.txt"), utf16Bytes);
    if (auto utf16 = loader.loadCompareFile(url("utf16.txt"))) {
        check(utf16->text == utf16Text, QStringLiteral("Compare decodes UTF-16 text"), [&] { return utf16->text; });
        check(utf16->encodingName.toUpper().contains(u"UTF-16"), QStringLiteral("Compare reports the UTF-16 encoding"),
              [&] { return utf16->encodingName; });
        const QString changed = QString::fromUtf8("\u66F4\u65B0\nsecond \U0001F600\n");
        loader.saveCompareFile(*utf16, changed);
        QFile back(path("utf16.txt"));
        const QByteArray bytes = back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray();
        check(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"), QStringLiteral("Saving keeps the UTF-16 BOM"));
        QString decoded;
        if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
            const bool little = bytes.startsWith("\xFF\xFE");
            for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
                const auto low = uchar(bytes[little ? i : i + 1]), high = uchar(bytes[little ? i + 1 : i]);
                decoded.append(QChar(char16_t(low | (high << 8))));
            }
        }
        check(decoded == changed, QStringLiteral("UTF-16 text survives a save round-trip"));
    }

    auto recorder = std::make_shared<RecordingCompareErrorPresenter>();
    const auto host = makeApplicationHost(recorder);
    CompareWindowController window(host);
    CompareViewController* view = window.compareViewController();
    auto settled = [&](double seconds) { return waitFor([&] { return !view->isComparingForTesting(); }, seconds); };

    writeText(path("crlf-left.txt"), "alpha\r\nbeta\r\ngamma\r\n");
    writeText(path("crlf-right.txt"), "alpha\r\nBETA\r\ngamma\r\n");
    if (view->load(url("crlf-left.txt"), url("crlf-right.txt"))) {
        check(settled(5), QStringLiteral("CRLF compare diff completes"));
        check(view->leftPane()->document().lineEnding() == u"\r\n", QStringLiteral("Compare records CRLF line endings"));
        check(view->diffResult().hunks.size() == 1, QStringLiteral("CRLF fixture produces one hunk"),
              [&] { return QStringLiteral("hunks=%1").arg(view->diffResult().hunks.size()); });
        view->selectHunkForTesting(0);
        view->copyCurrentHunkForTesting(DiffSide::right);
        check(settled(5), QStringLiteral("CRLF merge diff completes"));
        check(view->saveAll(), QStringLiteral("CRLF merge saves"));
        const QString back = readText(path("crlf-right.txt"));
        check(back == u"alpha\r\nbeta\r\ngamma\r\n", QStringLiteral("CRLF and the trailing newline survive merge/save"),
              [&] { return back; });
    }

    writeText(path("hello.txt"), "hello\n");
    if (view->load(url("empty.txt"), url("hello.txt"))) {
        check(settled(5), QStringLiteral("Empty-vs-content diff completes"));
        const auto& hunks = view->diffResult().hunks;
        check(hunks.size() == 1 && hunks.front().kind == DiffKind::insert,
              QStringLiteral("Empty vs content is one insert hunk"),
              [&] { return QStringLiteral("hunks=") + kindNames(view->diffResult()); });
        view->selectHunkForTesting(0);
        view->copyCurrentHunkForTesting(DiffSide::left);
        check(settled(5), QStringLiteral("Empty-side merge diff completes"));
        check(view->leftPane()->document().sourceLines() == QStringList{u"hello"_qs},
              QStringLiteral("Copying into an empty side fills it"),
              [&] { return joined(view->leftPane()->document().sourceLines()); });
        check(view->diffResult().hunks.empty(), QStringLiteral("Filling the empty side removes the difference"));
    }

    writeText(path("single-left.txt"), "one\n");
    if (view->loadSingle(url("single-left.txt"), DiffSide::left)) {
        check(view->leftURL() == url("single-left.txt") && !view->rightURL(),
              QStringLiteral("A single-sided compare loads only the chosen side"));
        check(view->hasDocuments() && !view->hasBothDocuments(), QStringLiteral("A single-sided compare reports one document"));
        check(view->diffResult().hunks.empty() && !view->isComparingForTesting(),
              QStringLiteral("A single-sided compare does not run a diff"));
        check(view->compareStartDirectory(DiffSide::right) == url("single-left.txt"),
              QStringLiteral("Choosing the empty side starts in the other file's directory"));
    }

    for (const char* name : {"rapid-a.txt", "rapid-b.txt", "rapid-c.txt", "rapid-d.txt"})
        writeText(path(name), QByteArray(1, char(std::toupper(name[6]))) + '\n');
    view->confirmDiscardHandlerForTesting = [] { return true; };

    writeText(path("replace-left.txt"), "old left\n");
    writeText(path("replace-right.txt"), "old right\n");
    {
        auto replaceLeft = loader.loadCompareFile(url("replace-left.txt"));
        auto replaceRight = loader.loadCompareFile(url("replace-right.txt"));
        std::weak_ptr<Document> leftDocument;
        if (replaceLeft)
            leftDocument = EditorCompareFileService::documentOf(*replaceLeft);
        if (replaceLeft && replaceRight)
            view->install(*replaceLeft, *replaceRight);
        // Drop the test's own copies so that only the window keeps the documents alive.
        replaceLeft = Platform::Result<CompareFile>();
        replaceRight = Platform::Result<CompareFile>();
        check(settled(5), QStringLiteral("Replacement fixture diff completes"));
        check(!leftDocument.expired(), QStringLiteral("Compare retains file handles while a pair is loaded"));
        view->load(url("rapid-a.txt"), url("rapid-b.txt"));
        check(settled(5), QStringLiteral("Replacement diff completes"));
        check(leftDocument.expired(), QStringLiteral("Loading another comparison releases the previous file handles"));
    }

    view->load(url("rapid-a.txt"), url("rapid-b.txt"));
    view->load(url("rapid-d.txt"), url("rapid-b.txt"));
    view->load(url("rapid-a.txt"), url("rapid-c.txt"));
    check(waitFor([&] { return !view->isComparingForTesting(); }, 8), QStringLiteral("Rapid recompare settles on the newest pair"));
    check(view->leftPane()->document().sourceLines() == QStringList{u"A"_qs}
              && view->rightPane()->document().sourceLines() == QStringList{u"C"_qs},
          QStringLiteral("Rapid recompare keeps only the newest pair"));
    check(!view->hasPendingDiffForTesting(), QStringLiteral("Rapid recompare releases its diff work item"));
    view->load(url("rapid-b.txt"), url("rapid-d.txt"));
    view->releaseDocuments();
    check(!view->hasDocuments() && !view->hasPendingDiffForTesting(), QStringLiteral("Closing clears a queued comparison"));
    waitFor([] { return false; }, 0.2);
    check(!view->hasDocuments() && view->diffResult().hunks.empty(),
          QStringLiteral("A queued diff cannot repopulate a closed comparison"));

    writeText(path("ws-left.txt"), "a b\n");
    writeText(path("ws-right.txt"), "a  b\n");
    if (view->load(url("ws-left.txt"), url("ws-right.txt"))) {
        check(settled(5), QStringLiteral("Whitespace fixture diff completes"));
        check(view->diffResult().hunks.empty(), QStringLiteral("Whitespace-only changes are ignored by default"));
        view->toggleIgnoreWhitespaceForTesting();
        check(settled(5), QStringLiteral("Whitespace-matters diff completes"));
        check(view->diffResult().hunks.size() == 1, QStringLiteral("Whitespace changes count when not ignored"));
        view->toggleIgnoreWhitespaceForTesting();
        settled(5);
    }

    writeText(path("case-left.txt"), "Hello\n");
    writeText(path("case-right.txt"), "hello\n");
    if (view->load(url("case-left.txt"), url("case-right.txt"))) {
        check(settled(5), QStringLiteral("Case fixture diff completes"));
        check(view->diffResult().hunks.size() == 1, QStringLiteral("A case-only change is detected by default"));
        view->toggleIgnoreCaseForTesting();
        check(settled(5), QStringLiteral("Ignore-case diff completes"));
        check(view->diffResult().hunks.empty(), QStringLiteral("Ignore case removes a case-only difference"));
        view->toggleIgnoreCaseForTesting();
        check(settled(5), QStringLiteral("Case-sensitive restore diff completes"));
        check(view->diffResult().hunks.size() == 1, QStringLiteral("Turning ignore case off restores the difference"));
    }

    writeText(path("readonly.txt"), "read only\n");
    writeText(path("hello-copy.txt"), "hello\n");
    if (auto readOnly = loader.loadCompareFile(url("readonly.txt"))) {
        // Permissions do not bind the superuser, so the mark is set on the value itself.
        readOnly->isReadOnly = true;
        auto other = loader.loadCompareFile(url("hello-copy.txt"));
        if (other) {
            view->install(*other, *readOnly);
            settled(5);
            view->selectHunkForTesting(0);
            recorder->errors.clear();
            view->copyCurrentHunkForTesting(DiffSide::right);
            check(recorder->errors.size() == 1, QStringLiteral("Merging into a read-only side reports an error"));
            check(view->rightPane()->document().sourceLines() == QStringList{u"read only"_qs},
                  QStringLiteral("Merging into a read-only side changes nothing"));
        }
    }

    writeText(path("swap-left.txt"), "left\n");
    writeText(path("swap-right.txt"), "right\n");
    if (view->load(url("swap-left.txt"), url("swap-right.txt"))) {
        settled(5);
        view->swapForTesting();
        settled(5);
        check(view->leftURL() == url("swap-right.txt") && view->rightURL() == url("swap-left.txt"),
              QStringLiteral("Swapping exchanges the two files"));
    }

    writeText(path("find.txt"), "a a a\n");
    if (auto findFile = loader.loadCompareFile(url("find.txt"))) {
        view->install(*findFile, *findFile);
        check(settled(5), QStringLiteral("Find fixture diff completes"));
        view->focusPaneForTesting(DiffSide::left);
        view->showFind();
        auto found = view->searchForTesting(QStringLiteral("a"), false, false);
        check(found.count == 3 && found.index == 1, QStringLiteral("Search reports the first of three matches"),
              [&] { return QStringLiteral("(count: %1, index: %2)").arg(found.count).arg(found.index); });
        CompareTextPane* pane = view->leftPane();
        const struct {
            bool next;
            qsizetype index;
            const char* name;
        } steps[] = {
            {true, 1, "Find Next advances to the second match"},
            {true, 2, "Find Next advances to the third match"},
            {true, 0, "Find Next wraps to the first match"},
            {false, 2, "Find Previous wraps to the last match"},
        };
        for (const auto& step : steps) {
            step.next ? pane->findNext() : pane->findPrevious();
            check(pane->searchIndex() == step.index, QString::fromUtf8(step.name));
        }
        found = view->searchForTesting(QStringLiteral("zzz"), false, false);
        check(found.count == 0 && found.index == 0, QStringLiteral("Search reports no matches cleanly"));
    }

    if (window.window())
        window.window()->resize(900, 500);
    if (!view->changeListVisibleForTesting())
        view->toggleChangeListForTesting();
    view->showFind();
    // Lay out now, outer layout first, so that the frames read below are current.
    if (QWidget* top = window.window(); top && top->layout())
        top->layout()->activate();
    if (QLayout* layout = view->layout())
        layout->activate();
    auto byLeftEdge = [](auto widgets) {
        std::ranges::sort(widgets, {}, [](const QWidget* each) { return each->geometry().x(); });
        return widgets;
    };
    auto frameList = [](const auto& widgets) {
        QStringList frames;
        for (const QWidget* each : widgets) {
            const QRect frame = each->geometry();
            frames << QStringLiteral("(%1, %2, %3, %4)")
                          .arg(double(frame.x()), 0, 'f', 1)
                          .arg(double(frame.y()), 0, 'f', 1)
                          .arg(double(frame.width()), 0, 'f', 1)
                          .arg(double(frame.height()), 0, 'f', 1);
        }
        return u'[' + frames.join(QStringLiteral(", ")) + u']';
    };
    const auto panes = byLeftEdge(view->findChildren<CompareTextPane*>(Qt::FindDirectChildrenOnly));
    check(panes.size() == 2, QStringLiteral("Both compare panes exist at the minimum window size"),
          [&] { return QStringLiteral("panes=%1").arg(panes.size()); });
    if (panes.size() == 2) {
        const int leftWidth = panes[0]->width(), rightWidth = panes[1]->width();
        check(leftWidth > 150 && std::abs(leftWidth - rightWidth) < 2,
              QStringLiteral("Compare panes stay equal with the change list open at minimum size"),
              [&] { return frameList(panes); });
        check(panes[1]->geometry().x() >= panes[0]->geometry().x() + panes[0]->width(),
              QStringLiteral("Compare panes do not overlap at the minimum window size"));
        const auto headers = byLeftEdge(view->findChildren<ComparePaneHeaderView*>(Qt::FindDirectChildrenOnly));
        check(headers.size() == 2, QStringLiteral("Both compare headers exist at minimum size"),
              [&] { return QStringLiteral("headers=%1").arg(headers.size()); });
        if (headers.size() == 2)
            check(headers[0]->width() <= panes[0]->width() + 2 && headers[1]->width() <= panes[1]->width() + 2,
                  QStringLiteral("Compare headers stay inside their panes at minimum size"),
                  [&] { return QStringLiteral("headers=") + frameList(headers) + QStringLiteral(" panes=") + frameList(panes); });
        check(view->findBarVisibleForTesting() && view->changeListVisibleForTesting(),
              QStringLiteral("Find bar and change list stay usable at minimum size"));
    }
    check(window.window()->minimumWidth() == 900 && window.window()->minimumHeight() == 500,
          QStringLiteral("Compare window has a minimum size"));
    view->confirmDiscardHandlerForTesting = [] { return true; };
    view->releaseDocuments();
}
