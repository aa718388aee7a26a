#include <Korvex/Markdown/MarkdownPageRenderer.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewCallbacks.h>
#include <Platform/Foundation/Bundle.h>

#include <Platform/Foundation/MemoryArenas.h>
#include <tests/support/TestApplication.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int waitLimitMs = 120000;

QString pageHead()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
                          "'nonce-b3nch'; style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri "
                          "'none'; form-action 'none'\"><style>body{font-family:sans-serif;margin:24px}"
                          "table{border-collapse:collapse}td,th{border:1px solid #999;padding:4px 8px}"
                          "pre{background:#f4f4f4;padding:8px}</style></head><body>");
}

// What the Markdown pipeline makes of about `markdownBytes` of Markdown: prose,
// lists, tables and code blocks, an inline and a display formula in every
// `mathEvery`-th section, and one diagram.
QString largePage(qsizetype markdownBytes, int mathEvery)
{
    QString body;
    qsizetype markdown = 0;
    for (int section = 0; markdown < markdownBytes; ++section) {
        body += QStringLiteral("<h2 id=\"s%1\">Section %1</h2>").arg(section);
        const bool math = section % mathEvery == 0;
        body += QStringLiteral("<p>Prose of section %1 with <strong>bold</strong> words, a <a href=\"#s0\">link</a> "
                               "and the formula %2 inline. "
                               "The quick brown fox jumps over the lazy dog, again and again, line after line.</p>")
                    .arg(section)
                    .arg(math ? QStringLiteral("<span class=\"math-inline\" data-tex=\"x_%1^2+y^2\"></span>").arg(section)
                              : QStringLiteral("<em>x</em>"));
        if (math)
            body += QStringLiteral("<div class=\"math-display\" data-tex=\"\\sum_{k=1}^{%1} k = \\frac{n(n+1)}{2}\"></div>")
                        .arg(section + 1);
        body += QStringLiteral("<ul><li>First item</li><li>Second item with <code>code</code></li>"
                               "<li>Third item</li></ul>");
        body += QStringLiteral("<table><tr><th>Name</th><th>Value</th><th>Note</th></tr>"
                               "<tr><td>alpha</td><td>%1</td><td>first</td></tr>"
                               "<tr><td>beta</td><td>%2</td><td>second</td></tr></table>")
                    .arg(section)
                    .arg(section * 2);
        body += QStringLiteral("<pre><code>for (int i = 0; i &lt; %1; ++i)\n    total += values[i];\n</code></pre>")
                    .arg(section);
        markdown += 560; // the Markdown these blocks come from
        if (section == 0)
            body += QStringLiteral("<div class=\"mermaid\">graph TD; Edit-->Render; Render-->Preview; "
                                   "Preview-->Edit</div>");
    }
    return pageHead() + body + QStringLiteral("</body></html>");
}

// A Markdown sample through the real pipeline: math, a diagram and a table.
QString samplePage()
{
    MarkdownRenderRequest request;
    request.markdown = QStringLiteral(
        "# Preview sample\n\nEuler: $e^{i\\pi} + 1 = 0$, and a display formula:\n\n"
        "$$\\int_{-\\infty}^{\\infty} e^{-x^2}\\,dx = \\sqrt{\\pi}$$\n\n"
        "```mermaid\ngraph LR; Markdown-->Page; Page-->Preview; Preview-->PDF\n```\n\n"
        "| Format | Math | Diagrams |\n|---|---|---|\n| Preview | yes | yes |\n| PDF | yes | yes |\n");
    return MarkdownPageRenderer::renderPage(request);
}

class Preview {
public:
    explicit Preview(QSize size = {1000, 800})
    {
        const MarkdownKitAPI& kit = *MarkdownKitLoader::api();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        handle = kit.create(nullptr, nullptr, Platform::Bundle::resourcesDirectory().toUtf8().constData(), 0, &host,
                            markdownChangeCallback, markdownClickCallback, markdownOpenCallback);
        layout->addWidget(static_cast<QWidget*>(kit.view(handle)));
        window.resize(size);
        window.show();
    }
    ~Preview()
    {
        MarkdownKitLoader::api()->invalidate(handle);
        MarkdownKitLoader::api()->release(handle);
    }

    // Milliseconds from the request to the finished event and to everything drawn.
    std::pair<double, double> load(const QByteArray& html, bool untilDrawn = true)
    {
        auto finished = std::make_shared<bool>(false);
        host.renderCompletion = [finished] { *finished = true; };
        QElapsedTimer clock;
        clock.start();
        MarkdownKitLoader::api()->update(handle, html.constData(), nullptr, &host, markdownUpdateCallback);
        QTest::qWaitFor([&] { return *finished; }, waitLimitMs);
        const double finishedMs = clock.nsecsElapsed() / 1e6;
        if (untilDrawn)
            QTest::qWaitFor([&] { return drawn(); }, waitLimitMs);
        return {finishedMs, clock.nsecsElapsed() / 1e6};
    }

    bool drawn()
    {
        auto answer = std::make_shared<std::optional<bool>>();
        markdownEvaluate(handle,
                         QStringLiteral("!!document.querySelector('.mermaid svg') && Array.prototype.every.call("
                                        "document.querySelectorAll('.math-inline,.math-display'), "
                                        "function (e) { return !!e.querySelector('.katex'); })"),
                         [answer](Platform::Result<QJsonValue> result) {
                             *answer = result.has_value() && result->toBool();
                         });
        QTest::qWaitFor([&] { return answer->has_value(); }, waitLimitMs);
        return answer->value_or(false);
    }

    struct Host : MarkdownPreviewCallbackTarget {
        void receiveOpenRequest(const QString&) override {}
    } host;
    QWidget window;
    void* handle = nullptr;
};

void BM_LoadLargePage(benchmark::State& state)
{
    const QByteArray html = largePage(1024 * 1024, int(state.range(0))).toUtf8();
    Preview preview;
    double finished = 0, drawn = 0;
    for (auto _ : state) {
        preview.load(pageHead().toUtf8(), false); // start from another page each time
        const auto [f, d] = preview.load(html);
        finished += f;
        drawn += d;
        state.SetIterationTime(d / 1000);
    }
    state.counters["finished_ms"] = finished / state.iterations();
    state.counters["drawn_ms"] = drawn / state.iterations();
    state.counters["html_bytes"] = html.size();
}
// Argument: formulas in every n-th section (1: about 3700 formulas, 20: about 190).
BENCHMARK(BM_LoadLargePage)->Arg(1)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateAfterOneCharacterEdit(benchmark::State& state)
{
    QString page = largePage(1024 * 1024, int(state.range(0)));
    Preview preview;
    preview.load(page.toUtf8());
    const qsizetype at = page.indexOf(QStringLiteral("The quick brown fox"));
    double finished = 0, drawn = 0;
    int edit = 0;
    for (auto _ : state) {
        page[at] = (++edit % 2) ? u'A' : u'T';
        const auto [f, d] = preview.load(page.toUtf8());
        finished += f;
        drawn += d;
        state.SetIterationTime(d / 1000);
    }
    state.counters["finished_ms"] = finished / state.iterations();
    state.counters["drawn_ms"] = drawn / state.iterations();
}
BENCHMARK(BM_UpdateAfterOneCharacterEdit)->Arg(1)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

bool writeSnapshot(const QString& path)
{
    Preview preview({900, 700});
    preview.load(samplePage().toUtf8());
    auto png = std::make_shared<std::optional<QByteArray>>();
    MarkdownKitLoader::api()->takeSnapshot(preview.handle, MarkdownDataBox::pass([png](std::optional<QByteArray> data) {
        *png = data.value_or(QByteArray());
    }),
                                           markdownDataCallback);
    QTest::qWaitFor([&] { return png->has_value(); }, waitLimitMs);
    QFile file(path);
    return png->has_value() && !(*png)->isEmpty() && file.open(QIODevice::WriteOnly) && file.write(**png) > 0;
}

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
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--snapshot=")))
            return writeSnapshot(argument.mid(11)) ? 0 : 1;
    }
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
