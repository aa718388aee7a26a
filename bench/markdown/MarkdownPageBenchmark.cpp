// The whole page of a 1 MB Markdown document (prose, lists, tables, code
// blocks, math, footnotes) beside the bare `cmark-gfm` command on the same text
// with the same extensions, on the same machine. The goal is the whole
// pipeline within three times the bare command.

#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <bench/support/RunToDevNull.h>

namespace {

constexpr qsizetype kDocumentSize = 1'000'000;

QString document()
{
    static const QString text = [] {
        const QString section = QStringLiteral(
            "## Section %1\n\n"
            "Plain prose with *emphasis*, **strong text**, `inline code`, a [link](https://example.com/%1) and "
            "\"quotes\" -- plus a formula $e^{i\\pi}+1=%1$ and a note[^n%1].\n\n"
            "- first item with ~~struck~~ words\n- second item\n  - nested item\n- [x] a finished task\n\n"
            "| name | value | note |\n|:-----|------:|:----:|\n| alpha | %1 | a < b |\n| beta | 2 | c & d |\n\n"
            "```cpp\nint compute(int value) {\n    return value * %1; // twice\n}\n```\n\n"
            "$$\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n$$\n\n"
            "> A quoted line that runs on for a while to look like real writing.\n\n"
            "[^n%1]: The footnote text of section %1.\n\n");
        QString text = QStringLiteral("---\ntitle: Benchmark\n---\n# Benchmark document\n\n");
        for (int i = 0; text.toUtf8().size() < kDocumentSize; ++i)
            text += section.arg(i);
        return text;
    }();
    return text;
}

QString documentFile()
{
    static const QString path = [] {
        const QString folder = QDir::tempPath() + QStringLiteral("/korvex-bench-markdown");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/document-1MB.md");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file));
        out.write(document().toUtf8());
        return file;
    }();
    return path;
}

void reportSize(benchmark::State& state)
{
    state.counters["MB"] = double(document().toUtf8().size()) / 1e6;
}

void BM_MarkdownPage_1MB(benchmark::State& state)
{
    MarkdownRenderRequest request;
    request.markdown = document();
    request.theme = MarkdownPageTheme{true, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownPageRenderer::renderPage(request).size());
    reportSize(state);
}

void BM_MarkdownEditablePage_1MB(benchmark::State& state)
{
    MarkdownRenderRequest request;
    request.markdown = document();
    request.editable = true;
    request.allowRawHTML = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownPageRenderer::renderPage(request).size());
    reportSize(state);
}

// The Debian command, output to /dev/null: process start, reading and writing
// included, as a user would run it.
void BM_CmarkGfmCommand_1MB(benchmark::State& state)
{
    const QByteArrayList command{"cmark-gfm", "--smart", "-e", "table", "-e", "strikethrough", "-e", "tasklist",
                                 QFile::encodeName(documentFile())};
    for (auto _ : state) {
        if (!runToDevNull(command)) {
            state.SkipWithError("cmark-gfm is not installed (apt-get install cmark-gfm)");
            break;
        }
    }
    reportSize(state);
}

} // namespace

BENCHMARK(BM_MarkdownPage_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownEditablePage_1MB)->Unit(benchmark::kMillisecond);
// Timed by the clock, not by this process's CPU time, which the command does not use.
BENCHMARK(BM_CmarkGfmCommand_1MB)->UseRealTime()->Unit(benchmark::kMillisecond);
