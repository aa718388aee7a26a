// The live preview through the real pane, as the editor drives it: the preview
// controller builds the page off the interface thread and the library shows it,
// updating the shown page in place when only its body changed. Times run from
// the render request to the page showing the change (the editor's 0.15 s typing
// delay comes on top); the first page of a new preview until its first screen
// is in the page and painted. The peer is the same edit shown by reloading the whole
// page, the way every change was shown before in-place updates.
//
// Needs an X server: tests/Vellora/run-with-display build/bench/bin/MarkdownLivePreviewBench

#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewSparePane.h>

#include <Platform/Foundation/MemoryArenas.h>
#include <tests/support/TestApplication.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QDateTime>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int waitLimitMs = 120000;
constexpr int pollGapMs = 5;

// About `bytes` of Markdown: prose, lists, tables and code blocks, inline math
// in every fifth section, display math in every tenth, one diagram.
QString document(qsizetype bytes)
{
    QString markdown = QStringLiteral("# Live preview benchmark\n\n```mermaid\ngraph TD; Edit-->Render; Render-->Preview;\n```\n\n");
    for (int section = 0; markdown.size() < bytes; ++section) {
        markdown += QStringLiteral("## Section %1\n\nProse of section %1 with **bold** words, a [link](#md-heading-0) and "
                                   "%2 inline. The quick brown fox jumps over the lazy dog, line after line.\n\n")
                        .arg(section)
                        .arg(section % 5 == 0 ? QStringLiteral("$x_{%1}^2 + y^2$").arg(section) : QStringLiteral("*x*"));
        if (section % 10 == 0)
            markdown += QStringLiteral("$$\\sum_{k=1}^{%1} k = \\frac{n(n+1)}{2}$$\n\n").arg(section + 1);
        markdown += QStringLiteral("- First item\n- Second item with `code`\n- Third item\n\n"
                                   "| Name | Value | Note |\n| --- | --- | --- |\n| alpha | %1 | first |\n| beta | %2 | second |\n\n"
                                   "```cpp\nfor (int i = 0; i < %1; ++i)\n    total += values[i];\n```\n\n")
                        .arg(section)
                        .arg(section * 2);
    }
    return markdown;
}

int sectionCount(const QString& markdown)
{
    return int(markdown.count(QStringLiteral("\n## Section ")));
}

class LivePreview {
public:
    LivePreview()
    {
        window.resize(1000, 800);
        controller = new MarkdownPreviewController(&window);
        controller->setGeometry(0, 0, 1000, 800);
        window.show();
    }

    // Waits, with the event loop running, until the expression holds in the
    // page; false after the time limit. The page is asked again a few
    // milliseconds after each answer. The interface thread never sleeps
    // meanwhile: it is the web engine's own, and every step of a page load
    // passes through it, so a sleeping wait (QTest::qWaitFor sleeps 10 ms per
    // turn) would stretch the very load being timed.
    bool waitUntil(const QString& expression)
    {
        QEventLoop loop;
        bool held = false;
        bool polling = true;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(waitLimitMs);
        std::function<void()> ask;
        ask = [&] {
            if (!controller->handle()) {
                QTimer::singleShot(pollGapMs, &loop, ask);
                return;
            }
            QPointer<QEventLoop> alive(&loop);
            controller->evaluateJavaScriptForTesting(expression, [&, alive](Platform::Result<QJsonValue> result) {
                if (!alive || !polling)
                    return;
                if (result.has_value() && result->toBool()) {
                    held = true;
                    loop.quit();
                    return;
                }
                QTimer::singleShot(pollGapMs, &loop, ask);
            });
        };
        ask();
        if (!held)
            loop.exec();
        polling = false;
        return held;
    }

    // Milliseconds from the request until the expression holds in the page.
    double render(const QString& markdown, const QString& shown, bool reloadWhole = false, bool editable = false)
    {
        MarkdownRenderRequest request;
        request.markdown = markdown;
        request.editable = editable;
        // A page of another frame is loaded whole (the peer's way).
        if (reloadWhole)
            request.nonce = QUuid::createUuid().toString(QUuid::Id128);
        QElapsedTimer clock;
        clock.start();
        requestedAt = QDateTime::currentMSecsSinceEpoch();
        controller->render(request);
        waitUntil(shown);
        return clock.nsecsElapsed() / 1e6;
    }

    // Milliseconds from the latest request to the page's first contentful
    // paint, by the page's own clock; none when the page reports no paint.
    std::optional<double> firstPaint()
    {
        auto answer = std::make_shared<std::optional<Platform::Result<QJsonValue>>>();
        controller->evaluateJavaScriptForTesting(
            QStringLiteral("(function(){var p=performance.getEntriesByName('first-contentful-paint')[0];"
                           "return p ? performance.timeOrigin + p.startTime : null;})()"),
            [answer](Platform::Result<QJsonValue> result) { *answer = std::move(result); });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answer->has_value())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        const auto& result = **answer;
        if (!result.has_value() || !result->isDouble())
            return std::nullopt;
        return result->toDouble() - double(requestedAt);
    }

    QWidget window;
    MarkdownPreviewController* controller = nullptr;
    qint64 requestedAt = 0; // ms since the epoch
};

// The title is heading 1, so section s has the heading s + 2.
QString sectionHeading(int section)
{
    return QStringLiteral("document.getElementById('md-heading-%1')").arg(section + 2);
}

// The first screen is shown: the page is the document (its table of contents
// or its title is in), it fills the viewport or is whole, and every formula and
// diagram within the viewport is drawn. The page's first blocks are a table of
// contents that fills several screens, so what lies below it does not count.
QString firstScreenShown(const QString& markdown)
{
    return QStringLiteral(
               "(function(){var body=document.body;"
               "if (!body || !document.querySelector('nav.toc, #md-heading-1')) return false;"
               "if (body.scrollHeight < innerHeight && !(%1)) return false;"
               "var all=document.querySelectorAll('.math-inline,.math-display,.mermaid');"
               "for (var i=0;i<all.length;i++){var e=all[i],b=e.getBoundingClientRect();"
               "if (b.top>innerHeight) break; if (b.bottom<0) continue;"
               "if (!e.querySelector(e.classList.contains('mermaid')?'svg':'.katex')) return false;}"
               "return true;})()")
        .arg(sectionHeading(sectionCount(markdown) - 1));
}

// The whole page is in the document: its last section's heading is there.
QString wholePageShown(const QString& markdown)
{
    return sectionHeading(sectionCount(markdown) - 1) + QStringLiteral(" != null");
}

// Every formula and diagram of the page is drawn.
const QString everythingDrawn = QStringLiteral(
    "document.querySelectorAll('.math-inline > .katex, .math-display > .katex-display').length"
    " === document.querySelectorAll('.math-inline,.math-display').length"
    " && document.querySelectorAll('.mermaid svg').length === document.querySelectorAll('.mermaid').length");

void report(benchmark::State& state, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = samples.back();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits with the event loop running until the spare pane has its empty page.
void waitForSpare()
{
    QEventLoop loop;
    std::function<void()> ask = [&] {
        QPointer<QEventLoop> alive(&loop);
        markdownEvaluate(MarkdownPreviewSparePane::shared().spareForTesting(),
                         QStringLiteral("document.readyState === 'complete'"),
                         [&, alive](Platform::Result<QJsonValue> result) {
                             if (!alive)
                                 return;
                             if (result.has_value() && result->toBool())
                                 loop.quit();
                             else
                                 QTimer::singleShot(pollGapMs, &loop, ask);
                         });
    };
    QTimer::singleShot(waitLimitMs, &loop, &QEventLoop::quit);
    ask();
    loop.exec();
}

enum class Engine {
    startedByTheRequest, // the first render makes the pane (the preview opened with the document)
    spareReady,          // a Markdown document was open a while first: its spare pane is warm
};

// From the render request of a new preview to its first screen shown (see
// firstScreenShown) and painted (the later of the two), then the whole page in the document, then every formula
// and diagram drawn (a long page shows its first blocks first and gets the
// rest appended). Beside it: the page's own first contentful paint, the first
// iteration alone, and the page build off the interface thread, as one part of
// the first page. The first iteration is the cold figure (the web engine, its
// profile and its page process start in it) only for the first benchmark of
// a process: run one alone, e.g. --benchmark_filter='BM_FirstPage/1024/', to
// time the preview a user opens first after starting the editor.
void firstPageBenchmark(benchmark::State& state, bool editable, Engine engine)
{
    const QString markdown = document(state.range(0) * 1024);
    std::vector<double> samples, paint, whole, drawn, build;
    for (auto _ : state) {
        MarkdownPreviewSparePane::Claim spare;
        if (engine == Engine::spareReady) {
            spare = MarkdownPreviewSparePane::shared().claim(false);
            waitForSpare();
        }
        LivePreview preview;
        const double shown = preview.render(markdown, firstScreenShown(markdown), false, editable);
        QElapsedTimer clock;
        clock.start();
        preview.waitUntil(wholePageShown(markdown));
        whole.push_back(shown + clock.nsecsElapsed() / 1e6);
        preview.waitUntil(everythingDrawn);
        drawn.push_back(shown + clock.nsecsElapsed() / 1e6);
        // The page reports its paints some time after they were made. The
        // first screen counts once it is in the page and painted.
        const std::optional<double> painted = preview.firstPaint();
        if (painted)
            paint.push_back(*painted);
        const double ms = std::max(shown, painted.value_or(0));
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        MarkdownRenderRequest request;
        request.markdown = markdown;
        clock.start();
        benchmark::DoNotOptimize(MarkdownPageRenderer::renderPage(request));
        build.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double first = samples.front();
    report(state, samples);
    state.counters["first_iteration_ms"] = first;
    state.counters["first_paint_median_ms"] = median(paint);
    state.counters["whole_page_median_ms"] = median(whole);
    state.counters["all_drawn_median_ms"] = median(drawn);
    state.counters["page_build_median_ms"] = median(build);
    state.counters["markdown_bytes"] = markdown.toUtf8().size();
}
void BM_FirstPage(benchmark::State& state)
{
    firstPageBenchmark(state, false, Engine::startedByTheRequest);
}
BENCHMARK(BM_FirstPage)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstPageWithSpareReady(benchmark::State& state)
{
    firstPageBenchmark(state, false, Engine::spareReady);
}
BENCHMARK(BM_FirstPageWithSpareReady)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the editable page, which is always delivered whole (an edit in it
// sends all of it back), otherwise the same page.
void BM_FirstPageDeliveredWhole(benchmark::State& state)
{
    firstPageBenchmark(state, true, Engine::startedByTheRequest);
}
// The peer's 1 MB page takes half a minute a run, twenty times the goal: one
// run places it, where three took a minute and a half of every run.
BENCHMARK(BM_FirstPageDeliveredWhole)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPageDeliveredWhole)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One character typed into the paragraph of the middle section.
void editBenchmark(benchmark::State& state, bool reloadWhole)
{
    QString markdown = document(state.range(0) * 1024);
    LivePreview preview;
    preview.render(markdown, wholePageShown(markdown));
    preview.waitUntil(everythingDrawn);
    const int middle = sectionCount(markdown) / 2;
    const QString anchor = QStringLiteral("Prose of section %1 ").arg(middle);
    const qsizetype at = markdown.indexOf(anchor) + anchor.size();
    std::vector<double> samples;
    int edit = 0;
    for (auto _ : state) {
        const QChar typed = QChar(u'a' + (edit++ % 26));
        markdown.insert(at, typed);
        const QString word = markdown.mid(at, 5);
        const QString shown = QStringLiteral("(function(){var h=%1;"
                                             "return !!h && !!h.nextElementSibling && h.nextElementSibling.textContent.indexOf(%2) >= 0;})()")
                                  .arg(sectionHeading(middle))
                                  .arg(QStringLiteral("'") + QStringLiteral("section %1 ").arg(middle) + word + QStringLiteral("'"));
        const double ms = preview.render(markdown, shown, reloadWhole);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, samples);
}

void BM_OneCharacterEditInPlace(benchmark::State& state)
{
    editBenchmark(state, false);
}
BENCHMARK(BM_OneCharacterEditInPlace)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OneCharacterEditReloadingWholePage(benchmark::State& state)
{
    editBenchmark(state, true);
}
BENCHMARK(BM_OneCharacterEditReloadingWholePage)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    // The library and the page resources of the build tree (bench/bin is one level deeper).
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", KORVEX_BUILD_PREFIX);
    prepareTestApplication();
    TestApplication app(argc, argv);
    if (!MarkdownKitLoader::api()) {
        qWarning("the preview library did not bind");
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
