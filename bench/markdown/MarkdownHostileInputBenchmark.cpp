// Hostile Markdown with raw HTML allowed, the whole preview page beside the
// bare `cmark-gfm --unsafe` command on the same file (process start, reading
// and writing included). Goal: every input within two times the command.
// Also 30 references to one 16 MB local image: time and resident memory.

#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <bench/support/ResidentMemory.h>
#include <bench/support/RunToDevNull.h>
#include <bench/support/SampleStatistics.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr qsizetype kHostileSize = 448 * 1024;

struct HostileInput {
    const char* name;
    const char* head;
    const char* piece;   // repeated up to the size
    const char* keptOut; // what the page must hold once per piece: the work was done
};

// Dropped elements that never close, each followed by another element's end
// tag; the same with a script; end tags that never finish; one tag of
// hundreds of thousands of characters.
const HostileInput kInputs[] = {
    {"unclosed-svg", "<div>\n", "<svg></b>", "</b>"},
    {"unclosed-script", "<div>\n", "<script>a</style>", "a"},
    {"unfinished-end-tags", "<div>\n<svg>\n", "x</svg ", nullptr},
    {"long-tag", "<div>\n<b", " a=1 b", nullptr},
};

QString hostileText(const HostileInput& input)
{
    QString text = QString::fromLatin1(input.head);
    const QString piece = QString::fromLatin1(input.piece);
    text += piece.repeated((kHostileSize - text.size()) / piece.size());
    return text;
}

QString scratchFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/korvex-bench-markdown");
    QDir().mkpath(folder);
    return folder;
}

QString writtenFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + u'/' + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    out.write(bytes);
    return path;
}

// Runs `work` once per iteration and reports the samples; false from `work` stops.
template<typename Work>
void timeEachIteration(benchmark::State& state, Work work)
{
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return;
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportSampleStatistics(state, std::move(samples));
    state.counters["KB"] = double(kHostileSize) / 1024;
}

void BM_HostileRawHTMLPage(benchmark::State& state)
{
    const HostileInput& input = kInputs[state.range(0)];
    state.SetLabel(input.name);
    MarkdownRenderRequest request;
    request.markdown = hostileText(input);
    request.allowRawHTML = true;
    request.nonce = QStringLiteral("n");
    if (input.keptOut) {
        const qsizetype expected = request.markdown.count(QString::fromLatin1(input.piece));
        const QString page = MarkdownPageRenderer::renderPage(request);
        if (page.count(QString::fromLatin1(input.keptOut)) < expected) {
            state.SkipWithError("the page lost content");
            return;
        }
    }
    timeEachIteration(state, [&] {
        benchmark::DoNotOptimize(MarkdownPageRenderer::renderPage(request).size());
        return true;
    });
}

void BM_HostileRawHTMLCmarkGfmCommand(benchmark::State& state)
{
    const HostileInput& input = kInputs[state.range(0)];
    state.SetLabel(input.name);
    const QString text = hostileText(input);
    const QString file = writtenFile(QStringLiteral("hostile-%1.md").arg(state.range(0)), text.toUtf8());
    const QByteArrayList command{"cmark-gfm", "--smart", "--unsafe", "-e", "table", "-e", "strikethrough",
                                 "-e", "tasklist", QFile::encodeName(file)};
    // The command passes the raw HTML through: every piece must reach its output.
    QProcess check;
    check.start(QStringLiteral("cmark-gfm"), {QStringLiteral("--unsafe"), file});
    if (!check.waitForFinished(60000) || check.exitCode() != 0) {
        state.SkipWithError("cmark-gfm is not installed (apt-get install cmark-gfm)");
        return;
    }
    if (QString::fromUtf8(check.readAllStandardOutput()).count(QString::fromLatin1(input.piece).trimmed())
        < text.count(QString::fromLatin1(input.piece).trimmed())) {
        state.SkipWithError("cmark-gfm lost content");
        return;
    }
    timeEachIteration(state, [&] {
        if (runToDevNull(command))
            return true;
        state.SkipWithError("cmark-gfm failed");
        return false;
    });
}

// The library alone, in this process: cmark-gfm's own parse and HTML of the
// same input with the options the command gets, without a process to start or
// output to write. No page of ours can take less; where the page misses its
// goal beside the command, this says how much of it is the library's.
void BM_HostileRawHTMLCmarkGfmInProcess(benchmark::State& state)
{
    const HostileInput& input = kInputs[state.range(0)];
    state.SetLabel(input.name);
    const QByteArray utf8 = hostileText(input).toUtf8();
    cmark_gfm_core_extensions_ensure_registered();
    timeEachIteration(state, [&] {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART | CMARK_OPT_UNSAFE);
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        }
        cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
        cmark_node* document = cmark_parser_finish(parser);
        char* html = cmark_render_html(document, CMARK_OPT_SMART | CMARK_OPT_UNSAFE,
                                       cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        std::free(html);
        cmark_node_free(document);
        cmark_parser_free(parser);
        return true;
    });
}

// Each page reads the image once and embeds it as often as the page's limit
// allows; the rest show a note.
void BM_ThirtyReferencesTo16MBImage(benchmark::State& state)
{
    writtenFile(QStringLiteral("image-16MB.png"), QByteArray(16 * 1024 * 1024 - 1, 'x'));
    MarkdownRenderRequest request;
    for (int i = 0; i < 30; ++i)
        request.markdown += QStringLiteral("![picture %1](image-16MB.png)\n\n").arg(i);
    request.baseFolder = scratchFolder();
    request.nonce = QStringLiteral("n");
    const double before = residentMegabytes();
    double peak = before;
    timeEachIteration(state, [&] {
        const QString page = MarkdownPageRenderer::renderPage(request);
        peak = std::max(peak, residentMegabytes());
        benchmark::DoNotOptimize(page.size());
        return true;
    });
    state.counters.erase("KB");
    state.counters["resident_growth_MB"] = peak - before;
}

} // namespace

BENCHMARK(BM_HostileRawHTMLPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// The command's time is spent in another process: counted by this one's CPU
// time, a run took a thousand starts of it per case.
BENCHMARK(BM_HostileRawHTMLCmarkGfmCommand)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileRawHTMLCmarkGfmInProcess)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyReferencesTo16MBImage)->Unit(benchmark::kMillisecond)->Iterations(5);
