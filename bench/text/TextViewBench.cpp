// Keystroke-to-paint, first screen and page scrolling of the text view on a
// generated 200,000-line source file, and the first screen of a 100 MB file with
// the memory it takes. Each benchmark reports median and worst milliseconds as
// counters; "paint" is the view rendered into an image, the whole view each time.

#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/TextView.h>

#include "TextBenchSupport.h"

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <vector>

using Platform::TextRange;
using Platform::TextStorage;
using Platform::TextView;

namespace {

using namespace TextBench;

const QString& source200k()
{
    static const QString text = generatedSource(200000);
    return text;
}

void report(benchmark::State& state, std::vector<double> samples)
{
    reportSampleStatistics(state, std::move(samples));
}

void paint(TextView& view, QImage& image)
{
    view.render(&image);
}

struct Editor {
    Platform::UndoManager undo;
    TextView view;
    QImage image{1000, 800, QImage::Format_ARGB32_Premultiplied};
    Editor()
    {
        view.resize(image.size());
        view.setUndoManager(&undo);
        view.setWordWrap(false);
    }
};

void sendKey(TextView& view, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &release);
}

// One key per iteration, each timed until it is painted: letters, a Backspace
// every seventh key and, with `returns`, a Return every twentieth.
void typeAndPaint(benchmark::State& state, Editor& editor, bool returns)
{
    paint(editor.view, editor.image);
    std::vector<double> samples;
    int keyNumber = 0;
    for (auto _ : state) {
        ++keyNumber;
        const auto start = Clock::now();
        if (returns && keyNumber % 20 == 0)
            sendKey(editor.view, Qt::Key_Return, QStringLiteral("\r"));
        else if (keyNumber % 7 == 0)
            sendKey(editor.view, Qt::Key_Backspace);
        else
            sendKey(editor.view, Qt::Key_A, QStringLiteral("a"));
        paint(editor.view, editor.image);
        samples.push_back(millisecondsSince(start));
    }
    report(state, std::move(samples));
}

// Typing in the middle of the file: letters, a Return every 20 keys and a
// Backspace every 7, each followed by a full repaint.
void BM_KeystrokeToPaint(benchmark::State& state)
{
    Editor editor;
    editor.view.setWordWrap(state.range(0) != 0);
    editor.view.setString(source200k());
    const qsizetype caret = editor.view.textStorage()->lineStart(100000) + 10;
    editor.view.setSelectedRange(TextRange{caret, 0});
    editor.view.scrollRangeToVisible(editor.view.selectedRange());
    typeAndPaint(state, editor, true);
}
BENCHMARK(BM_KeystrokeToPaint)->ArgName("wrap")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The same keys with the screen coloured as a highlighter leaves it: every word
// and every gap between words a run of its own colour, the case where the
// painter draws glyph runs colour by colour.
void BM_KeystrokeToPaintColoured(benchmark::State& state)
{
    Editor editor;
    editor.view.setWordWrap(state.range(0) != 0);
    editor.view.setString(source200k());
    const TextStorage& storage = *editor.view.textStorage();
    const QColor colours[] = {Qt::darkBlue, Qt::darkRed, Qt::darkGreen, Qt::darkMagenta};
    std::vector<Platform::Overlay> runs;
    const qsizetype from = storage.lineStart(99'900);
    const QString shown = storage.substring(TextRange::fromBounds(from, storage.lineStart(100'100)));
    for (qsizetype i = 0; i < shown.size();) {
        qsizetype end = i + 1;
        while (end < shown.size() && shown[end].isLetterOrNumber() == shown[i].isLetterOrNumber())
            ++end;
        Platform::OverlayStyle style;
        style.foreground = colours[runs.size() % 4];
        runs.push_back({TextRange::fromBounds(from + i, from + end), style});
        i = end;
    }
    editor.view.layoutManager().replaceOverlays(1, TextRange::none(), std::move(runs));
    const qsizetype caret = storage.lineStart(100000) + 10;
    editor.view.setSelectedRange(TextRange{caret, 0});
    editor.view.scrollRangeToVisible(editor.view.selectedRange());
    typeAndPaint(state, editor, false);
}
BENCHMARK(BM_KeystrokeToPaintColoured)->ArgName("wrap")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_SetTextAndFirstScreen(benchmark::State& state)
{
    Editor editor;
    editor.view.setWordWrap(state.range(0) != 0);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        editor.view.setString(QString());
        QString copy = source200k();
        copy.detach();
        state.ResumeTiming();
        const auto start = Clock::now();
        editor.view.setString(copy);
        paint(editor.view, editor.image);
        samples.push_back(millisecondsSince(start));
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_SetTextAndFirstScreen)->ArgName("wrap")->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state)
{
    Editor editor;
    editor.view.setWordWrap(state.range(0) != 0);
    editor.view.setString(source200k());
    editor.view.setContentOffset(editor.view.layoutManager().yForLine(50000));
    paint(editor.view, editor.image);
    const qreal page = editor.view.height();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        editor.view.setContentOffset(editor.view.contentOffset() + page);
        paint(editor.view, editor.image);
        samples.push_back(millisecondsSince(start));
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_ScrollOnePage)->ArgName("wrap")->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMillisecond);

// 100 MB of ASCII source: 100 million UTF-16 units once in memory. The time runs
// from handing the text to the view to the end of the first paint; memory is
// the resident size after it, against the text's UTF-16 size.
void BM_FirstScreen100MB(benchmark::State& state)
{
    const qsizetype bytes = 100LL * 1000 * 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const double residentBefore = residentMegabytes();
        QString text = generatedSource(0, bytes);
        const double utf16Megabytes = double(text.size()) * 2 / (1024.0 * 1024.0);
        Editor editor;
        editor.view.setWordWrap(state.range(0) != 0);
        state.ResumeTiming();

        const auto start = Clock::now();
        editor.view.setString(std::move(text));
        paint(editor.view, editor.image);
        const double elapsed = millisecondsSince(start);

        state.PauseTiming();
        const double resident = residentMegabytes();
        state.counters["first_screen_ms"] = elapsed;
        state.counters["utf16_MB"] = utf16Megabytes;
        state.counters["resident_MB"] = resident;
        state.counters["resident_over_utf16"] = resident / utf16Megabytes;
        state.counters["resident_before_MB"] = residentBefore;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstScreen100MB)->ArgName("wrap")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
