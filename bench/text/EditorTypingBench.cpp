// Keystroke-to-paint through the editor text view as users get it (line
// numbers, the bracket pass on every caret move, a focused view with its caret
// shown), on generated source of 200,000 and 2,000,000 lines: typing, Return
// and Backspace at the top, middle and end, wrap on and off, invisibles on and
// off, with and without a snapshot held as a background reader would; two
// carets at both ends of the big file; 1,000 carets; typing into a 20 MB
// single line (opening it is timed through the window's open path in
// EditorWindowBench); a caret next to an unmatched bracket. Each case reports
// median, 99th percentile and worst milliseconds, and the last benchmark
// prints them all as one table.

#include "TextBenchSupport.h"

#include <Korvex/Editor/EditorTextView.h>
#include <Platform/Text/FontSize.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using Platform::TextRange;

namespace {

using namespace TextBench;

const QString& source(qsizetype lines)
{
    static QString small = generatedSource(200'000);
    static std::optional<QString> large;
    if (lines <= 200'000)
        return small;
    if (!large)
        large = generatedSource(2'000'000);
    return *large;
}

// A 20 MB file of minified-looking script on one line: 20 M UTF-16 units.
QString singleLine()
{
    QString text;
    const QString piece = QStringLiteral("function f(a,b){return a+b*2;}var x=[1,2,3],y={k:\"v\"};");
    text.reserve(20'000'000 + piece.size());
    while (text.size() < 20'000'000)
        text += piece;
    text.truncate(20'000'000);
    return text;
}

struct Row {
    std::string name;
    double median = 0;
    double p99 = 0;
    double worst = 0;
    std::string note;
};
std::vector<Row>& table()
{
    static std::vector<Row> rows;
    return rows;
}

void report(benchmark::State& state, const std::string& name, std::vector<double> samples, std::string note = {})
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    Row row{name, samples[samples.size() / 2],
            samples[std::min(samples.size() - 1, samples.size() * 99 / 100)], samples.back(), std::move(note)};
    state.counters["median_ms"] = row.median;
    state.counters["p99_ms"] = row.p99;
    state.counters["worst_ms"] = row.worst;
    table().push_back(std::move(row));
}

// The editor view set up as the window controller shows it: a 13-point
// monospaced font, line numbers in the gutter, the bracket pass on every caret
// move and the caret kept in sight.
struct Editor {
    std::unique_ptr<EditorTextView> view = std::make_unique<EditorTextView>();
    QImage image{1000, 800, QImage::Format_ARGB32_Premultiplied};

    explicit Editor(bool wrap, bool invisibles = false)
    {
        view->resize(image.size());
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        Platform::setFontSize(font, 13);
        view->setFont(font);
        view->setTextContainerInset(QSizeF(50, 4));
        EditorViewSettings settings = view->settings();
        settings.wordWrap = wrap;
        settings.showsLineNumbers = true;
        settings.showsInvisibles = invisibles;
        view->setSettings(settings);
        view->onSelectionDidChange = [this] {
            view->applyBracketHighlight();
            followCaret();
        };
        view->show();
        view->activateWindow();
        view->setFocus();
        QApplication::processEvents();
    }
    void open(const QString& text, qsizetype caret)
    {
        view->setString(text);
        view->setSelectedRange(TextRange{caret, 0});
        view->rebuildLineStarts();
        paint();
    }
    void followCaret()
    {
        const QRectF caret = view->layoutManager().caretRect(view->insertionPoint());
        const qreal top = view->contentOffset();
        if (caret.top() < top)
            view->setContentOffset(std::max<qreal>(0, caret.top() - 12));
        else if (caret.bottom() > top + view->height())
            view->setContentOffset(caret.bottom() - view->height() + 12);
        view->updateLineNumberLabels();
    }
    void paint() { view->render(&image); }
    void key(int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view.get(), &release);
    }
};

enum class Action { Type, Return, Backspace };
enum class Place { Top, Middle, End };

// One keystroke of `action` and a paint per sample.
void keystrokes(benchmark::State& state, const std::string& name, Editor& editor, Action action, int count = 200)
{
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            switch (action) {
            case Action::Type: editor.key(Qt::Key_A, QStringLiteral("a")); break;
            case Action::Return: editor.key(Qt::Key_Return, QStringLiteral("\r")); break;
            case Action::Backspace: editor.key(Qt::Key_Backspace); break;
            }
            editor.paint();
            samples.push_back(millisecondsSince(start));
        }
    }
    report(state, name, std::move(samples));
}

void singleCaret(benchmark::State& state, std::string name, qsizetype lines, Place place, Action action, bool wrap, bool snapshot,
                 bool invisibles)
{
    Editor editor(wrap, invisibles);
    const QString& text = source(lines);
    editor.view->setString(text);
    const auto storage = editor.view->textStorage();
    const qsizetype line = place == Place::Top ? 10 : place == Place::Middle ? lines / 2 : lines - 10;
    editor.open(text, storage->lineStart(line) + 4);
    std::optional<Platform::TextSnapshot> held;
    if (snapshot)
        held = storage->snapshot();
    keystrokes(state, name, editor, action);
}

void twoCaretsAtBothEnds(benchmark::State& state, std::string name)
{
    Editor editor(false);
    const QString& text = source(2'000'000);
    editor.open(text, 4);
    editor.view->setExtraCursorsForTesting({editor.view->textStorage()->lineStart(1'999'990) + 4});
    keystrokes(state, name, editor, Action::Type);
}

void thousandCarets(benchmark::State& state, std::string name)
{
    Editor editor(false);
    const QString& text = source(200'000);
    editor.open(text, 4);
    std::vector<qsizetype> extras;
    for (qsizetype line = 1; line < 1000; ++line)
        extras.push_back(editor.view->textStorage()->lineStart(line * 150) + 4);
    editor.view->setExtraCursorsForTesting(extras);
    keystrokes(state, name, editor, Action::Type, 100);
}

void singleLineTyping(benchmark::State& state, std::string name)
{
    Editor editor(state.range(0) != 0);
    editor.open(singleLine(), 10'000'000);
    keystrokes(state, name, editor, Action::Type, 100);
}

void unmatchedBracket(benchmark::State& state, std::string name)
{
    Editor editor(false);
    QString text = source(2'000'000);
    const qsizetype at = 1000;
    text.insert(at, u'(');
    editor.open(text, at + 1);
    // Moving next to the bracket and away again: each move runs the bracket pass.
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const auto start = Clock::now();
            editor.key(i % 2 ? Qt::Key_Right : Qt::Key_Left);
            editor.paint();
            samples.push_back(millisecondsSince(start));
        }
    }
    report(state, name, std::move(samples));
}

void printTable(benchmark::State& state)
{
    for (auto _ : state) {
    }
    std::printf("\n| case | median ms | p99 ms | worst ms | note |\n|---|---:|---:|---:|---|\n");
    for (const Row& row : table())
        std::printf("| %s | %.2f | %.2f | %.2f | %s |\n", row.name.c_str(), row.median, row.p99, row.worst,
                    row.note.c_str());
    std::fflush(stdout);
}

const char* placeName(Place place)
{
    return place == Place::Top ? "top" : place == Place::Middle ? "middle" : "end";
}

const char* actionName(Action action)
{
    return action == Action::Type ? "type" : action == Action::Return ? "return" : "backspace";
}

int registerAll()
{
    for (qsizetype lines : {200'000, 2'000'000}) {
        for (bool wrap : {false, true}) {
            for (bool snapshot : {false, true}) {
                for (Place place : {Place::Top, Place::Middle, Place::End}) {
                    for (Action action : {Action::Type, Action::Return, Action::Backspace}) {
                        const std::string name = std::string("lines:") + std::to_string(lines) + "/wrap:"
                            + (wrap ? "on" : "off") + "/snapshot:" + (snapshot ? "held" : "none") + "/"
                            + placeName(place) + "/" + actionName(action);
                        benchmark::RegisterBenchmark(name.c_str(), singleCaret, name, lines, place, action, wrap, snapshot,
                                                     false)
                            ->Iterations(1)
                            ->Unit(benchmark::kMillisecond);
                    }
                }
            }
        }
        const std::string invisibles = "lines:" + std::to_string(lines) + "/wrap:off/invisibles:on/middle/type";
        benchmark::RegisterBenchmark(invisibles.c_str(), singleCaret, invisibles, lines, Place::Middle, Action::Type, false,
                                     false, true)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("lines:2000000/two carets top and bottom/type", twoCaretsAtBothEnds, std::string("lines:2000000/two carets top and bottom/type"))->Iterations(1);
    benchmark::RegisterBenchmark("lines:200000/1000 carets/type", thousandCarets, std::string("lines:200000/1000 carets/type"))->Iterations(1);
    for (bool wrap : {false, true}) {
        const std::string suffix = wrap ? "/wrap:on" : "/wrap:off";
        benchmark::RegisterBenchmark(("single line 20M units/type" + suffix).c_str(), singleLineTyping,
                                     "single line 20M units/type" + suffix)
            ->Arg(wrap)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("lines:2000000/unmatched bracket/caret moves", unmatchedBracket, std::string("lines:2000000/unmatched bracket/caret moves"))->Iterations(1);
    benchmark::RegisterBenchmark("summary table", printTable)->Iterations(1);
    return 0;
}

const int registered = registerAll();

} // namespace
