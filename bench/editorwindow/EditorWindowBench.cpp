// A 100 MB file opened through the application's open path into a document
// window, end to end: from the open request (reading and decoding included) to
// the first paint of the editor, with the memory it then takes; and a keystroke
// typed at the start, the middle and the end of that text, each through the
// whole edit dispatch of the editor window up to the repaint; then the resident
// memory after 1,000 edits all over the text (typing, Return, Backspace, each
// one undo step), against the memory after opening (goal: within 1.2x). Once
// as plain text and once as a C++ source, where the outline, the colours and a
// language server (when one is installed) follow the text as well. And a
// file of one 20-million-unit line of minified script opened the same way:
// from the open request to the first paint of its text, and on to the window
// at rest (the colours, the outline and the other passes done).

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/UI/Alert.h>

#include <bench/support/ResidentMemory.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lets the timers and the background passes run, as an idle window does, until
// the heap in use has stayed put for a second (a language server still reading
// what it was sent holds it up), for 2 s at least and 30 s at most.
void settle()
{
    const Clock::time_point start = Clock::now();
    Clock::time_point steadySince = start;
    double steadyHeap = heapInUseMegabytes();
    while (millisecondsSince(start) < 30'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const double heap = heapInUseMegabytes();
        if (std::abs(heap - steadyHeap) > 1.0) {
            steadyHeap = heap;
            steadySince = Clock::now();
        } else if (millisecondsSince(start) >= 2'000 && millisecondsSince(steadySince) >= 1'000) {
            return;
        }
    }
}

// 100 MB of source-like ASCII lines, written once per run into the temporary
// folder, under a name ending in `extension`.
QString hundredMegabyteFile(const QString& extension)
{
    const QString path = QDir::temp().filePath(QStringLiteral("korvex-bench-100mb.") + extension);
    if (QFileInfo(path).size() == 100 * 1024 * 1024)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray line = "    result.push_back(std::make_pair(value, name));  // keep the pair in order\n";
    qint64 left = 100 * 1024 * 1024;
    while (left > 0) {
        const QByteArray chunk = line.left(int(std::min<qint64>(left, line.size())));
        file.write(chunk);
        left -= chunk.size();
    }
    return path;
}

void BM_OpenAndType100MBThroughTheWindow(benchmark::State& state, const QString& extension)
{
    const QString path = hundredMegabyteFile(extension);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the 100 MB file");
        return;
    }
    // The open path asks before a file this large; the bench answers "open".
    Platform::Alert::answerHookForTesting = [](const Platform::Alert&) { return Platform::Alert::firstButtonReturn; };
    for (auto _ : state) {
        // What an earlier case freed and the allocator kept is not this case's.
        malloc_trim(0);
        const double residentBefore = residentMegabytes();
        AppDelegate delegate;
        delegate.becomeApplicationDelegate();
        DocumentWindow* launch = delegate.createNewDocumentWindow();
        QApplication::processEvents();

        const Clock::time_point start = Clock::now();
        const QUrl url = QUrl::fromLocalFile(path);
        delegate.openDocument(url);
        // A file this large is read in the background and shown when it is
        // in: the first paint counted is the one that shows its text.
        const auto windowShowing = [&delegate, &url]() -> DocumentWindow* {
            for (DocumentWindow* window : delegate.windowControllers()) {
                for (const auto& document : window->editor().windowDocuments()) {
                    if (document->fileURL == url)
                        return window;
                }
            }
            return nullptr;
        };
        DocumentWindow* shown = nullptr;
        while (!(shown = windowShowing()) && millisecondsSince(start) < 120'000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EditorTextView* view = shown ? shown->editor().editorTextView() : nullptr;
        if (!view || view->textStorage()->length() < QFileInfo(path).size()) {
            state.SkipWithError("the 100 MB file was not shown with its text");
            break;
        }
        view->repaint();
        const double firstPaint = millisecondsSince(start);
        const double resident = residentMegabytes();
        // What opening costs includes what it set off in the background (the
        // outline, the colours, a language server's copy): the memory after the
        // edits is read once the same passes have finished, so this one is too.
        settle();
        const double residentOpened = residentMegabytes();
        const double heapOpened = heapInUseMegabytes();

        const auto typeAt = [view](qsizetype offset) {
            std::vector<double> samples;
            for (int i = 0; i < 30; ++i) {
                view->setSelectedRange({std::min(offset, view->textStorage()->length()), 0});
                QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                const Clock::time_point keyStart = Clock::now();
                QApplication::sendEvent(view, &press);
                view->repaint();
                samples.push_back(millisecondsSince(keyStart));
            }
            std::sort(samples.begin(), samples.end());
            return std::pair(samples[samples.size() / 2], samples.back());
        };
        const qsizetype length = view->textStorage()->length();
        const auto [startMedian, startWorst] = typeAt(0);
        const auto [middleMedian, middleWorst] = typeAt(length / 2);
        const auto [endMedian, endWorst] = typeAt(length + 100);

        state.SetIterationTime(firstPaint / 1000);
        state.counters["open_to_first_paint_ms"] = firstPaint;
        state.counters["resident_MB"] = resident;
        state.counters["resident_settled_MB"] = residentOpened;
        state.counters["resident_before_MB"] = residentBefore;
        state.counters["utf16_units_M"] = double(length) / 1e6;
        state.counters["type_start_median_ms"] = startMedian;
        state.counters["type_start_worst_ms"] = startWorst;
        state.counters["type_middle_median_ms"] = middleMedian;
        state.counters["type_middle_worst_ms"] = middleWorst;
        state.counters["type_end_median_ms"] = endMedian;
        state.counters["type_end_worst_ms"] = endWorst;

        // Edits anywhere, each with the events it sets off, as a person
        // editing all over the file would cause, with a pause now and then in
        // which the passes that wait for typing to stop run (the outline, the
        // server's sync, hints); the background passes are let finish before
        // the memory is read.
        const quint64 revisionBeforeEdits = view->textStorage()->revision();
        const int undoStepsBeforeEdits = view->undoManager()->undoCount();
        std::mt19937 random(7);
        const struct {
            Qt::Key key;
            QString text;
        } edits[] = {{Qt::Key_X, QStringLiteral("x")}, {Qt::Key_Return, QStringLiteral("\r")}, {Qt::Key_Backspace, {}}};
        for (int i = 0; i < 1'000; ++i) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(1, view->textStorage()->length() - 1)(random);
            view->setSelectedRange({at, 0});
            const auto& edit = edits[i % std::size(edits)];
            QKeyEvent press(QEvent::KeyPress, edit.key, Qt::NoModifier, edit.text);
            QApplication::sendEvent(view, &press);
            view->repaint();
            QApplication::processEvents();
            if (i % 100 == 99) {
                const Clock::time_point pause = Clock::now();
                while (millisecondsSince(pause) < 600)
                    QApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
        settle();
        const double residentAfterEdits = residentMegabytes();
        // A key the view did not take would leave nothing to measure.
        if (view->textStorage()->revision() - revisionBeforeEdits < 1'000
            || view->undoManager()->undoCount() - undoStepsBeforeEdits < 1'000) {
            state.SkipWithError("the 1,000 edits did not all reach the text and its history");
            break;
        }
        state.counters["resident_after_1000_edits_MB"] = residentAfterEdits;
        state.counters["edits_over_open"] = residentOpened > 0 ? residentAfterEdits / residentOpened : 0;
        // The heap in use tells memory still held from memory the allocator keeps cached.
        state.counters["heap_after_open_MB"] = heapOpened;
        state.counters["heap_after_1000_edits_MB"] = heapInUseMegabytes();

        // Nothing to save: the typed text is thrown away.
        launch->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
        for (DocumentWindow* window : delegate.windowControllers())
            window->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
    }
    Platform::Alert::answerHookForTesting = {};
}
// A 20 MB file of minified-looking script on one line, written once per run.
QString singleLineFile()
{
    const QString path = QDir::temp().filePath(QStringLiteral("korvex-bench-single-line.js"));
    constexpr qint64 size = 20'000'000;
    if (QFileInfo(path).size() == size)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray piece = "function f(a,b){return a+b*2;}var x=[1,2,3],y={k:\"v\"};";
    QByteArray text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return file.write(text) == size ? path : QString();
}

double processCPUMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until the process used under 2 ms of CPU in each of
// three 100 ms slices in a row; the milliseconds from `start` to the first of
// them, or -1 when that did not happen within 60 s of `start`.
// $KORVEX_BENCH_PRINT_SLICES prints each slice's CPU time.
double idleSince(Clock::time_point start)
{
    int quietSlices = 0;
    double quietFrom = 0;
    while (millisecondsSince(start) < 60'000) {
        const double sliceStart = millisecondsSince(start);
        const double cpuBefore = processCPUMilliseconds();
        // Sleeps until something happens: a loop that polled for events
        // would itself keep the process busy and never see it at rest.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        for (double elapsed = millisecondsSince(start) - sliceStart; elapsed < 100;
             elapsed = millisecondsSince(start) - sliceStart) {
            wake.start(int(std::ceil(100 - elapsed)));
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double sliceCPU = processCPUMilliseconds() - cpuBefore;
        if (qEnvironmentVariableIsSet("KORVEX_BENCH_PRINT_SLICES"))
            std::fprintf(stderr, "%.0f ms: %.1f ms of CPU\n", sliceStart, sliceCPU);
        if (sliceCPU < 2) {
            if (quietSlices++ == 0)
                quietFrom = sliceStart;
            if (quietSlices == 3)
                return quietFrom;
        } else {
            quietSlices = 0;
        }
    }
    return -1;
}

// The single line opened as a user opens it: through the application's open
// path into a window of its own, three times.
void BM_OpenSingleLine20MThroughTheWindow(benchmark::State& state)
{
    const QString path = singleLineFile();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the single-line file");
        return;
    }
    Platform::Alert::answerHookForTesting = [](const Platform::Alert&) { return Platform::Alert::firstButtonReturn; };
    std::vector<double> firstPaints, idles;
    double memoryOverUTF16 = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            malloc_trim(0);
            const double heapBefore = heapInUseMegabytes();
            AppDelegate delegate;
            delegate.becomeApplicationDelegate();
            delegate.createNewDocumentWindow();
            QApplication::processEvents();
            const Clock::time_point start = Clock::now();
            const QUrl url = QUrl::fromLocalFile(path);
            delegate.openDocument(url);
            EditorTextView* view = nullptr;
            while (!view && millisecondsSince(start) < 120'000) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                for (DocumentWindow* window : delegate.windowControllers()) {
                    for (const auto& document : window->editor().windowDocuments()) {
                        if (document->fileURL == url && window->editor().editorTextView()
                            && window->editor().editorTextView()->textStorage()->length() >= QFileInfo(path).size())
                            view = window->editor().editorTextView();
                    }
                }
            }
            if (!view) {
                state.SkipWithError("the single-line file was not shown with its text");
                Platform::Alert::answerHookForTesting = {};
                return;
            }
            view->repaint();
            firstPaints.push_back(millisecondsSince(start));
            // A window still busy a minute after the open has no time to rest
            // to give: the figure is left out and the row says so.
            if (const double idle = idleSince(start); idle >= 0)
                idles.push_back(idle);
            memoryOverUTF16 = std::max(memoryOverUTF16, (heapInUseMegabytes() - heapBefore)
                                                            / (double(view->textStorage()->length()) * 2 / (1024.0 * 1024.0)));
            for (DocumentWindow* window : delegate.windowControllers())
                window->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
        }
    }
    Platform::Alert::answerHookForTesting = {};
    std::sort(firstPaints.begin(), firstPaints.end());
    std::sort(idles.begin(), idles.end());
    state.SetIterationTime(firstPaints[firstPaints.size() / 2] / 1000);
    state.counters["open_to_first_paint_median_ms"] = firstPaints[firstPaints.size() / 2];
    state.counters["open_to_first_paint_worst_ms"] = firstPaints.back();
    // Every open came to rest, or the figure is not measured.
    state.counters["came_to_rest"] = idles.size() == firstPaints.size() ? 1 : 0;
    if (!idles.empty()) {
        state.counters["open_to_idle_median_ms"] = idles[idles.size() / 2];
        state.counters["open_to_idle_worst_ms"] = idles.back();
    }
    state.counters["memory_over_utf16"] = memoryOverUTF16;
    state.SetLabel(idles.size() == firstPaints.size()
                       ? "20,000,000-unit line, .js, three opens"
                       : "20,000,000-unit line, .js, three opens; " + std::to_string(firstPaints.size() - idles.size())
                             + " not at rest within 60 s");
}

BENCHMARK_CAPTURE(BM_OpenAndType100MBThroughTheWindow, plain_text, QStringLiteral("txt"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndType100MBThroughTheWindow, cpp_source, QStringLiteral("cpp"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSingleLine20MThroughTheWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
