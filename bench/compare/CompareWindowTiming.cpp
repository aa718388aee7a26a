// Times the compare window on two 200,000-line files with scattered edits, next
// to the engine alone on the same lines:
//   open  = the open request (both files read through the application's file
//           adapter) until the first diff is applied and the window has painted;
//   copy  = copying one hunk into the other side, with its synchronous re-diff;
//   engine = TextDiffEngine on the two line lists already in memory.
// Usage: CompareWindowTiming [RUNS] (default 5). Wall-clock ms: median, p99
// (nearest rank) and worst of the runs.
#include "ComparePairs.h"

#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/TextDiffEngine.h>
#include <CompareUI/CompareHost.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <Korvex/CompareHost/EditorCompareErrorPresenter.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>
#include <Platform/Foundation/MemoryArenas.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// "median / p99 / worst" of the samples.
QString spread(std::vector<double> samples)
{
    std::ranges::sort(samples);
    const std::size_t count = samples.size();
    const double median = count % 2 ? samples[count / 2] : (samples[count / 2 - 1] + samples[count / 2]) / 2;
    const std::size_t p99 = std::size_t(std::max<double>(1, std::ceil(0.99 * double(count)))) - 1;
    return QStringLiteral("%1 / %2 / %3 ms").arg(median, 0, 'f', 1).arg(samples[p99], 0, 'f', 1).arg(samples.back(), 0, 'f', 1);
}

void write(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const ComparePair pair = makeComparePair(QStringLiteral("200,000 lines"), 200'000, 7);
    QTemporaryDir folder;
    const QString leftPath = folder.filePath(QStringLiteral("left.txt"));
    const QString rightPath = folder.filePath(QStringLiteral("right.txt"));
    write(leftPath, pair.left);
    write(rightPath, pair.right);

    auto host = std::make_shared<CompareHost>(
        std::make_shared<EditorCompareThemeProvider>(), std::make_shared<EditorCompareLocalization>(),
        std::make_shared<EditorCompareSyntaxProvider>(), std::make_shared<EditorCompareFileService>(),
        std::make_shared<EditorCompareErrorPresenter>());
    CompareWindowController window(host);
    CompareViewController* controller = window.compareViewController();
    controller->confirmDiscardHandlerForTesting = [] { return true; };
    window.window()->resize(1200, 800);
    window.window()->show();

    std::vector<double> open, copy, engine;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        window.compare(QUrl::fromLocalFile(leftPath), QUrl::fromLocalFile(rightPath));
        while (controller->isComparingForTesting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.window()->repaint();
        open.push_back(elapsedMs(timer));

        timer.restart();
        controller->mergeCurrentHunk(DiffSide::right, 0);
        while (controller->isComparingForTesting() || controller->alignmentStale())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.window()->repaint();
        copy.push_back(elapsedMs(timer));

        const QStringList leftLines = DiffNormalizer::splitLines(pair.left);
        const QStringList rightLines = DiffNormalizer::splitLines(pair.right);
        timer.restart();
        const DiffResult result = TextDiffEngine().diff(leftLines, rightLines, controller->options());
        engine.push_back(elapsedMs(timer));
        if (result.hunks.empty())
            std::fprintf(stderr, "no hunks\n");
        controller->releaseDocuments();
    }
    std::printf("%d runs, median / p99 / worst\n", runs);
    std::printf("| pair | open to first paint | hunk copy + re-diff | engine diff alone |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| %s | %s | %s | %s |\n", qPrintable(pair.name), qPrintable(spread(open)), qPrintable(spread(copy)),
                qPrintable(spread(engine)));
    return 0;
}
