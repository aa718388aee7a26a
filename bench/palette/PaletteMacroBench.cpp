// The command palette in symbol mode over a project of 5,000 symbols: from the
// request to the palette's first paint, the project rows arriving, and each
// keystroke of a query up to the repaint of the list; and a macro of 10,000 typed
// characters played into a document window through the whole typing path.

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/CommandPaletteController.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MacroManager.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

Spread spreadOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) { return samples[std::min(samples.size() - 1, size_t(fraction * double(samples.size())))]; };
    return {at(0.5), at(0.99), samples.back()};
}

void report(benchmark::State& state, const char* name, const Spread& spread)
{
    state.counters[std::string(name) + "_median_ms"] = spread.median;
    state.counters[std::string(name) + "_p99_ms"] = spread.p99;
    state.counters[std::string(name) + "_worst_ms"] = spread.worst;
}

// 50 Python files of 100 functions each, and the file the editor shows.
void writeProject(const QString& root)
{
    QDir(root).mkdir(QStringLiteral(".git"));
    for (int file = 0; file < 50; ++file) {
        QByteArray text;
        for (int function = 0; function < 100; ++function)
            text += "def handler_" + QByteArray::number(file) + "_" + QByteArray::number(function) + "(value):\n    return value\n\n";
        QFile out(QDir(root).filePath(QStringLiteral("module%1.py").arg(file)));
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    QFile shown(QDir(root).filePath(QStringLiteral("main.py")));
    shown.open(QIODevice::WriteOnly);
    shown.write("def main():\n    pass\n");
}

void BM_PaletteSymbolModeOverAProject(benchmark::State& state)
{
    QTemporaryDir project;
    writeProject(project.path());
    AppDelegate delegate;
    delegate.becomeApplicationDelegate();
    DocumentWindow* window = delegate.createNewDocumentWindow();
    window->editor().openDocument(QUrl::fromLocalFile(project.filePath(QStringLiteral("main.py"))));
    QApplication::processEvents();
    CommandPaletteController& palette = CommandPaletteController::shared();

    for (auto _ : state) {
        std::vector<double> opens;
        std::vector<double> keystrokes;
        double arrival = 0;
        size_t rows = 0;
        for (int round = 0; round < 20; ++round) {
            ProjectSymbolIndex::clearCache();
            const Clock::time_point start = Clock::now();
            palette.showSymbols(&window->editor());
            palette.repaint();
            opens.push_back(millisecondsSince(start));
            // The project rows come from the background job.
            while (palette.model().entries().size() < 2 && millisecondsSince(start) < 10'000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            arrival = std::max(arrival, millisecondsSince(start));
            rows = palette.model().entries().size();
            for (const char character : QByteArray("handler_4")) {
                if (!character)
                    break;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QLatin1Char(character)));
                const Clock::time_point keyStart = Clock::now();
                QApplication::sendEvent(palette.searchField(), &press);
                palette.listView()->repaint();
                keystrokes.push_back(millisecondsSince(keyStart));
            }
            palette.dismiss();
        }
        report(state, "open_to_first_paint", spreadOf(opens));
        report(state, "keystroke", spreadOf(keystrokes));
        state.counters["project_rows_arrived_worst_ms"] = arrival;
        state.counters["rows"] = double(rows);
        state.SetIterationTime(spreadOf(opens).median / 1000);
    }
    window->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
}
BENCHMARK(BM_PaletteSymbolModeOverAProject)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlayAMacroOfTenThousandCharacters(benchmark::State& state)
{
    std::vector<MacroStep> steps;
    for (int index = 0; index < 10'000; ++index) {
        const QString character = index % 60 == 59 ? QStringLiteral("\r") : QString(QLatin1Char('a' + index % 26));
        steps.push_back(MacroStep::keyStep(character == QStringLiteral("\r") ? 36 : 0, 0, character, character));
    }
    AppDelegate delegate;
    delegate.becomeApplicationDelegate();
    for (auto _ : state) {
        std::vector<double> runs;
        qsizetype typed = 0;
        for (int round = 0; round < 5; ++round) {
            DocumentWindow* window = delegate.createNewDocumentWindow();
            QApplication::processEvents();
            EditorTextView* text = window->editor().editorTextView();
            const Clock::time_point start = Clock::now();
            MacroManager::shared().play(steps, window, text);
            text->repaint();
            runs.push_back(millisecondsSince(start));
            typed = text->string().size();
            window->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
            window->close();
            QApplication::processEvents();
        }
        const Spread spread = spreadOf(runs);
        report(state, "playback", spread);
        state.counters["characters"] = double(typed);
        state.counters["characters_per_second_median"] = double(steps.size()) / (spread.median / 1000);
        state.SetIterationTime(spread.median / 1000);
    }
}
BENCHMARK(BM_PlayAMacroOfTenThousandCharacters)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
