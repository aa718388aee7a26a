// Keystroke to repaint in the editor window with highlighting on, beside the
// same editor with highlighting off, in a 200,000-line C++ file and a 1 MB
// JSON file: median and worst of typing plus one paint, the longest main-thread
// turn spent on what the background passes bring back between keystrokes, and
// the time from showing the file to its first colours on screen and to its
// tree-sitter colours. Prints one table.

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/UserDefaults.h>

#include <bench/text/TextBenchSupport.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace TextBench;

const bool prefixSet = [] {
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", KORVEX_BUILD_PREFIX);
    return true;
}();

QString json(qsizetype units)
{
    QString text = QStringLiteral("[\n");
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("  {\"id\": %1, \"name\": \"item %1\", \"tags\": [\"a\", \"b\"], \"ok\": true, \"v\": %1.5},\n").arg(i);
    text += QStringLiteral("  null\n]\n");
    return text;
}

struct Row {
    std::string name;
    double median = 0, worst = 0, turn = 0, coloured = -1, parsed = -1;
};
std::vector<Row>& table()
{
    static std::vector<Row> rows;
    return rows;
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::min(samples.size() - 1, size_t(double(samples.size()) * p))];
}

void run(benchmark::State& state, const std::string& name, const QString& text, const QString& fileName, bool highlighting)
{
    QTemporaryDir folder;
    Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
    Platform::UserDefaults::standard().set(QStringLiteral("HighlightingEnabled"), highlighting);
    Row row{name};
    for (auto _ : state) {
        EditorViewController editor;
        EditorRootView* root = editor.view();
        root->resize(1000, 800);
        root->show();
        QApplication::processEvents();
        auto document = std::make_shared<Document>();
        document->setContent(text);
        document->fileURL = QUrl::fromLocalFile(folder.filePath(fileName));

        const auto opened = Clock::now();
        editor.setDocument(document);
        if (highlighting) {
            // First colours on screen: the regular-expression layer over the visible range.
            while (millisecondsSince(opened) < 20'000 && editor.syntaxPassesPaintedForTesting == 0)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            row.coloured = millisecondsSince(opened);
            if (text.size() <= 1'500'000) {
                while (millisecondsSince(opened) < 20'000 && (editor.treeSitterParsing || editor.treeSitterTokens.empty()))
                    QApplication::processEvents(QEventLoop::AllEvents, 1);
                row.parsed = millisecondsSince(opened);
            }
        }

        EditorTextView* view = editor.editorTextView();
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->setSelectedRange({view->textStorage()->lineStart(view->textStorage()->lineCount() / 2) + 4, 0});
        view->setFocus();
        std::vector<double> samples, turns;
        for (int i = 0; i < 150; ++i) {
            const auto start = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(view, &press);
            view->render(&image);
            samples.push_back(millisecondsSince(start));
            // A typist's pause: whatever the background passes bring back runs now.
            const auto pause = Clock::now();
            while (millisecondsSince(pause) < 40) {
                const auto turn = Clock::now();
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                turns.push_back(millisecondsSince(turn));
            }
        }
        row.median = percentile(samples, 0.5);
        row.worst = percentile(samples, 1.0);
        row.turn = percentile(turns, 1.0);
    }
    state.counters["median_ms"] = row.median;
    state.counters["worst_ms"] = row.worst;
    state.counters["longest_turn_ms"] = row.turn;
    table().push_back(row);
}

const QString& cppSource()
{
    static const QString text = generatedSource(200'000);
    return text;
}
const QString& jsonSource()
{
    static const QString text = json(1'000'000);
    return text;
}

void cppOn(benchmark::State& s) { run(s, "C++ 200,000 lines, highlighting on", cppSource(), "big.cpp", true); }
void cppOff(benchmark::State& s) { run(s, "C++ 200,000 lines, highlighting off", cppSource(), "big.cpp", false); }
void jsonOn(benchmark::State& s) { run(s, "JSON 1 MB, highlighting on", jsonSource(), "big.json", true); }
void jsonOff(benchmark::State& s) { run(s, "JSON 1 MB, highlighting off", jsonSource(), "big.json", false); }

void printTable(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const auto cell = [](double value) { return value < 0 ? QByteArray("-") : QByteArray::number(value, 'f', 1); };
    std::printf("\n%-40s %10s %10s %14s %12s %14s\n", "case", "median ms", "worst ms", "longest turn", "coloured ms",
                "tree-sitter ms");
    for (const Row& row : table())
        std::printf("%-40s %10.2f %10.2f %14.2f %12s %14s\n", row.name.c_str(), row.median, row.worst, row.turn,
                    cell(row.coloured).constData(), cell(row.parsed).constData());
}

BENCHMARK(cppOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cppOn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonOn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(printTable)->Iterations(1);

} // namespace
