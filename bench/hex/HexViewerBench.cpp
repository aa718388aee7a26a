// The hex viewer on a 1 GiB file beside a 64 KiB one, both of real bytes on
// disk (a sparse file of zeros costs the reader nothing): from the open request
// to the first page painted, and the memory the open windows hold over all the
// opens, the highest resident size while a window is open against the size
// before the first. One open of another file beforehand loads what any first
// window loads (fonts, styles), which is not the file's. Goal: first page
// under 50 ms, memory flat (the same for both files: the viewer keeps a few
// pages, never the file).

#include <Korvex/Hex/HexViewerWindowController.h>

#include <bench/support/ResidentMemory.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_HexFirstPage(benchmark::State& state)
{
    const qint64 size = state.range(0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bytes.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the file");
            return;
        }
        // A block of varied bytes, written over and over with a different
        // first word each time: every page holds data, none is a hole.
        QByteArray block(1 << 20, Qt::Uninitialized);
        std::uint64_t bits = 0x9e3779b97f4a7c15u;
        for (char& byte : block) {
            bits ^= bits << 13;
            bits ^= bits >> 7;
            bits ^= bits << 17;
            byte = char(bits);
        }
        for (qint64 written = 0; written < size; written += block.size()) {
            const qint64 n = std::min<qint64>(block.size(), size - written);
            std::memcpy(block.data(), &written, sizeof written);
            if (file.write(block.constData(), n) != n) {
                state.SkipWithError("cannot write the file");
                return;
            }
        }
    }
    const QString other = folder.filePath(QStringLiteral("warm-up.bin"));
    {
        QFile file(other);
        if (!file.open(QIODevice::WriteOnly) || file.write("Korvex hex benchmark") < 0) {
            state.SkipWithError("cannot make the warm-up file");
            return;
        }
    }
    if (auto warmUp = HexViewerWindowController::create(QUrl::fromLocalFile(other))) {
        (*warmUp)->window()->setAttribute(Qt::WA_DontShowOnScreen);
        (*warmUp)->window()->resize(900, 700);
        (*warmUp)->window()->show();
        (*warmUp)->window()->repaint();
        (*warmUp)->close();
    }
    std::vector<double> samples;
    double heldMegabytes = 0;
    const double before = residentMegabytes();
    for (auto _ : state) {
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
        heldMegabytes = std::max(heldMegabytes, residentMegabytes() - before);
        controller->close();
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["first_page_ms_median"] = median;
    state.counters["first_page_ms_worst"] = samples.back();
    state.counters["resident_growth_mb"] = heldMegabytes;
    state.SetLabel(median < 50 ? "goal < 50 ms: met" : "goal < 50 ms: NOT met");
}

BENCHMARK(BM_HexFirstPage)->Arg(qint64(64) << 10)->Arg(qint64(1) << 30)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
