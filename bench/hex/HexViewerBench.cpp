// The hex viewer on a 4 GiB sparse file beside a 64 KiB one: from the open
// request to the first page painted, and the memory the open window holds.
// Goal: first page under 50 ms, memory flat (the same for both files: the
// viewer keeps a few pages, never the file).

#include <Korvex/Hex/HexViewerWindowController.h>

#include <bench/support/ResidentMemory.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_HexFirstPage(benchmark::State& state)
{
    const qint64 size = state.range(0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sparse.bin"));
    {
        QFile file(path);
        // resize() makes a hole: no data blocks, so the file costs nothing on disk.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            state.SkipWithError("cannot make the sparse file");
            return;
        }
        file.write("Korvex hex benchmark");
    }
    std::vector<double> samples;
    double heldMegabytes = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        const auto start = Clock::now();
        auto created = HexViewerWindowController::create(QUrl::fromLocalFile(path));
        if (!created) {
            state.SkipWithError("the viewer did not open the file");
            return;
        }
        auto controller = std::move(*created);
        controller->window()->setAttribute(Qt::WA_DontShowOnScreen);
        controller->window()->resize(900, 700);
        controller->window()->show();
        controller->window()->repaint();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        heldMegabytes = residentMegabytes() - before;
        controller->close();
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["first_page_ms_median"] = median;
    state.counters["first_page_ms_worst"] = samples.back();
    state.counters["resident_growth_mb"] = heldMegabytes;
    state.SetLabel(median < 50 ? "goal < 50 ms: met" : "goal < 50 ms: NOT met");
}

BENCHMARK(BM_HexFirstPage)->Arg(qint64(64) << 10)->Arg(qint64(4) << 30)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
