// Find and replace in a 2,000,000-line document as the editor runs them: find as
// you type (the keystroke's own cost on the main thread, then the time until the
// count and the first match are shown), and replace all of 100,000 matches with
// its undo. Each iteration is one sample; the counters give their median, p99
// and worst in milliseconds.
#include "../support/ResidentMemory.h"

#include <Korvex/Search/DocumentFindController.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/Storage/MovingPosition.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

using Platform::TextRange;

namespace {

constexpr int kLines = 2000000;

// Source-like lines; every 100th holds "needle", every 20th "token_k" (100,000 in all).
QString documentText()
{
    QString text;
    text.reserve(qsizetype(kLines) * 44);
    for (int i = 0; i < kLines; ++i) {
        text += QStringLiteral("    value = compute(%1, item);").arg(i);
        if (i % 100 == 0)
            text += QStringLiteral(" // needle");
        if (i % 20 == 0)
            text += QStringLiteral(" token_k");
        text += u'\n';
    }
    return text;
}

class BenchEditor : public DocumentFindHost {
public:
    BenchEditor()
        : storage(std::make_shared<Platform::TextStorage>(documentText()))
        , head(*storage, 0)
    {
    }
    std::shared_ptr<Platform::TextStorage> findStorage() const override { return storage; }
    Platform::UndoManager* findUndoManager() const override { return &undo; }
    TextRange findSelection() const override { return TextRange{head.offset(), 0}; }
    void selectFoundRange(TextRange range) override
    {
        head.setOffset(range.location);
        selected = range;
    }
    std::optional<FindInputs> findInputs() const override { return inputs; }
    bool isFindBarShown() const override { return true; }
    void findStateChanged() override {}
    void switchInSelectionOff() override {}
    void beep() override {}

    std::shared_ptr<Platform::TextStorage> storage;
    mutable Platform::UndoManager undo;
    Platform::MovingPosition head;
    TextRange selected = TextRange::none();
    FindInputs inputs;
};

BenchEditor& editor()
{
    static BenchEditor instance;
    return instance;
}

double median(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}
double p99(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::size_t(std::ceil(0.99 * double(sorted.size()))) - 1];
}
double worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Types `query` one letter at a time as the search field reports it; the
// repetition's time is the last keystroke's wait for the count and the match.
void typeAndWait(benchmark::State& state, const QString& query, bool regex, qsizetype expectedTotal)
{
    BenchEditor& document = editor();
    document.inputs = FindInputs{};
    document.inputs.regex = regex;
    double slowestKeystroke = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        DocumentFindController controller(document);
        document.head.setOffset(0);
        document.selected = TextRange::none();
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            document.inputs.query = query.left(typed);
            QElapsedTimer keystroke;
            keystroke.start();
            controller.scheduleFindUpdate();
            controller.performFind(true, false);
            slowestKeystroke = std::max(slowestKeystroke, keystroke.nsecsElapsed() / 1e6);
            if (typed < query.size())
                continue;
            while (controller.status().isSearching)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            state.SetIterationTime(keystroke.nsecsElapsed() / 1e9);
            samples.push_back(keystroke.nsecsElapsed() / 1e6);
        }
        if (controller.status().totalMatches != expectedTotal || document.selected.location < 0)
            state.SkipWithError("unexpected result");
    }
    state.counters["shown_median_ms"] = median(samples);
    state.counters["shown_p99_ms"] = p99(samples);
    state.counters["shown_worst_ms"] = worst(samples);
    state.counters["slowest_keystroke_ms"] = slowestKeystroke;
}

void BM_TypeLiteral(benchmark::State& state) { typeAndWait(state, QStringLiteral("needle"), false, 20000); }
void BM_TypeRegex(benchmark::State& state) { typeAndWait(state, QStringLiteral("ne+dle"), true, 20000); }

void BM_ReplaceAllAndUndo(benchmark::State& state)
{
    BenchEditor& document = editor();
    document.inputs = FindInputs{};
    document.inputs.query = QStringLiteral("token_k");
    document.inputs.replacement = QStringLiteral("token_replaced");
    const qsizetype originalLength = document.storage->length();
    std::vector<double> undoTimes;
    std::vector<double> samples;
    double memory = 0;
    for (auto _ : state) {
        DocumentFindController controller(document);
        controller.setMatchLimitForTesting(200000);
        const double before = residentMegabytes();
        QElapsedTimer clock;
        clock.start();
        controller.replaceAllMatches();
        // Longer than a frame, the matches are collected on the find queue and
        // the edit lands when they come back: the time runs until then.
        while (controller.status().isSearching)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        samples.push_back(clock.nsecsElapsed() / 1e6);
        memory = std::max(memory, residentMegabytes() - before);
        const qsizetype grown = document.storage->length() - originalLength;
        QElapsedTimer undoClock;
        undoClock.start();
        document.undo.undo();
        undoTimes.push_back(undoClock.nsecsElapsed() / 1e6);
        document.undo.removeAllActions();
        if (grown != 100000 * 7 || document.storage->length() != originalLength)
            state.SkipWithError("replace all did not change 100,000 matches and restore them");
        controller.cancelFindSearch();
    }
    state.counters["replace_median_ms"] = median(samples);
    state.counters["replace_p99_ms"] = p99(samples);
    state.counters["replace_worst_ms"] = worst(samples);
    state.counters["undo_median_ms"] = median(undoTimes);
    state.counters["undo_p99_ms"] = p99(undoTimes);
    state.counters["undo_worst_ms"] = worst(undoTimes);
    state.counters["memory_growth_mb"] = memory;
}

} // namespace

BENCHMARK(BM_TypeLiteral)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TypeRegex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReplaceAllAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
