// The minimap of a 200,000-line source file: the picture alone (line renderer
// on a text just under its limit, byte renderer on the whole file), and what a
// refresh costs the interface thread, where a long text is only handed to a
// background renderer, until the picture is shown.

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/Minimap/MinimapRenderer.h>

#include <bench/text/TextBenchSupport.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

const QString& twoHundredThousandLines()
{
    static const QString text = TextBench::generatedSource(200000);
    return text;
}

void report(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["worst_ms"] = samples.back();
}

void BM_RenderPicture(benchmark::State& state)
{
    const bool whole = state.range(0) == 1;
    const QString text = whole ? twoHundredThousandLines()
                               : twoHundredThousandLines().left(MinimapRenderer::lineRendererLimit);
    const Platform::TextSnapshot snapshot(Platform::TextRope(text), 0);
    const auto palette = MinimapRenderer::Palette::fromTheme(EditorTheme::defaultDark().colors);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = TextBench::Clock::now();
        // The line renderer reads the rope; the byte renderer's time leaves out
        // flattening it, which is no part of drawing.
        auto image = whole ? MinimapRenderer::renderBytes(text.toUtf8(), palette, QSizeF(92, 900))
                           : MinimapRenderer::render(snapshot, palette, QSizeF(92, 900));
        benchmark::DoNotOptimize(image);
        samples.push_back(TextBench::millisecondsSince(start));
    }
    state.SetLabel(whole ? "200,000 lines, byte renderer" : "1,000,000 units, line renderer");
    report(state, samples);
}
BENCHMARK(BM_RenderPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// One refresh of a window's minimap: the time the interface thread is busy in
// the refresh call, and the time until the picture is on screen.
void BM_RefreshWindowMinimap(benchmark::State& state)
{
    FakeEditorHost host;
    EditorViewController editor(host);
    EditorFeatureTable::install(editor);
    EditorFeatures::of<EditorMinimapFeature>(editor).setShown(true);
    editor.view()->resize(1200, 960);
    auto document = std::make_shared<Document>();
    document->setContent(twoHundredThousandLines());
    editor.setDocument(document);
    editor.relayout();
    std::vector<double> busy;
    std::vector<double> shown;
    for (auto _ : state) {
        EditorFeatures::of<EditorMinimapFeature>(editor).release();
        const auto start = TextBench::Clock::now();
        EditorFeatures::of<EditorMinimapFeature>(editor).refresh();
        busy.push_back(TextBench::millisecondsSince(start));
        while (EditorFeatures::of<EditorMinimapFeature>(editor).view()->image().isNull())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        shown.push_back(TextBench::millisecondsSince(start));
    }
    std::sort(shown.begin(), shown.end());
    report(state, busy);
    state.counters["shown_median_ms"] = shown[shown.size() / 2];
    state.counters["shown_worst_ms"] = shown.back();
}
BENCHMARK(BM_RefreshWindowMinimap)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
