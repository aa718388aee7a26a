// The workspace-symbol list of a project of 5,000 symbols (100 C++ files of 50
// functions each): from the command to the list shown below the caret, and the
// longest the interface thread was kept from its event loop meanwhile. Two
// paths: the project index (no server; the walk and parse run in the
// background, its 30 s cache emptied before each run) and a scripted server
// answering all 5,000 symbols at once (its message read on the interface
// thread, decoded and listed on the pool). Goals: the list in under 200 ms, no block of the interface thread
// above 16 ms. The list counts as shown once every row is in its table, which
// takes a long list in batches; the interface thread's CPU time between two
// turns of its loop is printed beside the wall-clock gap, which a loaded
// machine stretches.

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/Language/CompletionTableView.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Language/LanguageCommandFeedback.h>
#include <Korvex/Editor/Language/LanguageListPanelController.h>
#include <Korvex/Editor/Language/LanguageSymbolCommands.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Language/LanguageServerClient.h>

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double clockMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
// CPU time of the calling thread: a block of the interface thread measured this
// way does not grow with the machine's load as the wall-clock gap does.
double threadCPUMilliseconds() { return clockMilliseconds(CLOCK_THREAD_CPUTIME_ID); }

// $KORVEX_BENCH_SLOW_TURN_MS: each gap between two turns of the interface
// thread's loop at least this long is printed with its span on the monotonic
// clock, which `perf record -k CLOCK_MONOTONIC` shares, so that
// `perf script --time` can show what ran in it.
const double slowTurnMilliseconds = qEnvironmentVariableIntValue("KORVEX_BENCH_SLOW_TURN_MS");

constexpr int files = 100;
constexpr int functionsPerFile = 50;

// The project, and the server's answer naming every one of its functions.
QJsonArray writeProject(const QTemporaryDir& folder)
{
    QDir().mkpath(folder.filePath(QStringLiteral(".git")));
    QJsonArray symbols;
    for (int f = 0; f < files; ++f) {
        const QString name = QStringLiteral("unit%1.cpp").arg(f);
        QByteArray text;
        for (int i = 0; i < functionsPerFile; ++i) {
            const QByteArray function = "function_" + QByteArray::number(f) + "_" + QByteArray::number(i);
            text += "int " + function + "(int value) {\n    return value + " + QByteArray::number(i) + ";\n}\n\n";
            const QJsonObject position{{QStringLiteral("line"), i * 4}, {QStringLiteral("character"), 4}};
            symbols.append(QJsonObject{
                {QStringLiteral("name"), QString::fromLatin1(function)},
                {QStringLiteral("kind"), 12},
                {QStringLiteral("containerName"), name},
                {QStringLiteral("location"),
                 QJsonObject{{QStringLiteral("uri"), QUrl::fromLocalFile(folder.filePath(name)).toString(QUrl::FullyEncoded)},
                             {QStringLiteral("range"), QJsonObject{{QStringLiteral("start"), position}, {QStringLiteral("end"), position}}}}}});
        }
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return symbols;
}

struct Listing {
    double total = -1;
    double longestGap = 0;    // wall clock between two turns of the event loop
    double longestBusy = 0;   // the interface thread's CPU time between two turns
};

// Runs the command until the list is shown and every row is in the table.
Listing listOnce(EditorLanguageFeature& language)
{
    Listing listing;
    Clock::time_point lastTurn = Clock::now();
    double lastTurnCPU = threadCPUMilliseconds();
    double lastTurnMonotonic = clockMilliseconds(CLOCK_MONOTONIC);
    // One turn of the loop ended: the gap since the last one counts.
    const auto turnEnded = [&] {
        const double gap = millisecondsSince(lastTurn);
        const double busy = threadCPUMilliseconds() - lastTurnCPU;
        if (slowTurnMilliseconds > 0 && gap >= slowTurnMilliseconds)
            std::fprintf(stderr, "slow turn: %.1f ms (%.1f ms of CPU), monotonic %.6f to %.6f s\n", gap, busy,
                         lastTurnMonotonic / 1e3, clockMilliseconds(CLOCK_MONOTONIC) / 1e3);
        listing.longestGap = std::max(listing.longestGap, gap);
        listing.longestBusy = std::max(listing.longestBusy, busy);
        lastTurn = Clock::now();
        lastTurnCPU = threadCPUMilliseconds();
        lastTurnMonotonic = clockMilliseconds(CLOCK_MONOTONIC);
    };
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, turnEnded);
    ticker.start();
    // A new list replaces the old one, perhaps at the same address: wait for a shown one.
    if (LanguageListPanelController* old = language.languageListPanel())
        old->hide();
    const auto shown = [&language] {
        const LanguageListPanelController* panel = language.languageListPanel();
        return panel && panel->window() && panel->window()->isVisible();
    };
    // The table takes a long list in batches, one per turn of the event loop.
    const auto filled = [&language] {
        const LanguageListPanelController* panel = language.languageListPanel();
        return panel->tableView()->count() == panel->filtered().size();
    };
    bool beeped = false;
    LanguageCommandFeedback::beepHookForTesting = [&beeped] { beeped = true; };
    const Clock::time_point start = Clock::now();
    LanguageSymbolCommands::menuWorkspaceSymbols(language);
    QElapsedTimer timeout;
    timeout.start();
    while (!shown() && !beeped && timeout.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    while (shown() && !filled() && timeout.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    listing.total = millisecondsSince(start);
    LanguageCommandFeedback::beepHookForTesting = {};
    if (!shown())
        return {};
    turnEnded();
    return listing;
}

void listSymbols(benchmark::State& state, bool withServer)
{
    // The grammars' queries are read from the build tree.
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", KORVEX_BUILD_PREFIX);
    QTemporaryDir folder;
    const QJsonArray symbols = writeProject(folder);
    const QString script = folder.filePath(QStringLiteral("script.json"));
    QFile scriptFile(script);
    if (scriptFile.open(QIODevice::WriteOnly))
        scriptFile.write(QJsonDocument(QJsonObject{
                                           {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("workspaceSymbolProvider"), true}}},
                                           {QStringLiteral("answers"),
                                            QJsonObject{{QStringLiteral("workspace/symbol"), QJsonObject{{QStringLiteral("result"), symbols}}}}}})
                             .toJson(QJsonDocument::Compact));
    scriptFile.close();
    EditorLanguageFeature::failedLanguages().clear();
    EditorLanguageFeature::clientFactory() = [withServer, script, &folder](const QUrl& url, const Platform::TextRope& text) {
        if (!withServer)
            return std::shared_ptr<LanguageServerClient>();
        LSPServerConfiguration configuration;
        configuration.languageID = QStringLiteral("cpp");
        configuration.candidates = {{QStringLiteral(KORVEX_FAKE_LANGUAGE_SERVER), {script, folder.filePath(QStringLiteral("log"))}}};
        return LanguageServerClient::create(url, text, configuration);
    };

    FakeEditorHost host;
    EditorViewController editor(host);
    EditorFeatureTable::install(editor);

    EditorRootView* root = editor.view();
    root->resize(1200, 800);
    root->show();
    auto document = std::make_shared<Document>();
    if (!document->read(QUrl::fromLocalFile(folder.filePath(QStringLiteral("unit0.cpp")))).has_value()) {
        state.SkipWithError("cannot read the project");
        return;
    }
    editor.setDocument(document);
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(editor);
    QElapsedTimer ready;
    ready.start();
    while (withServer && !language.isClientReady() && ready.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (withServer && !language.isClientReady()) {
        state.SkipWithError("the scripted server did not start");
        return;
    }

    // Opening the file colours and lays it out: let that end before the first run.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::vector<double> totals;
    std::vector<double> gaps;
    std::vector<double> busy;
    for (auto _ : state) {
        ProjectSymbolIndex::clearCache();
        const Listing listing = listOnce(language);
        if (listing.total < 0) {
            state.SkipWithError("no list was shown");
            return;
        }
        totals.push_back(listing.total);
        gaps.push_back(listing.longestGap);
        busy.push_back(listing.longestBusy);
        state.SetIterationTime(listing.total / 1000);
    }
    reportSampleStatistics(state, totals);
    std::sort(gaps.begin(), gaps.end());
    std::sort(busy.begin(), busy.end());
    state.counters["ui_block_median_ms"] = gaps[gaps.size() / 2];
    state.counters["ui_block_worst_ms"] = gaps.back();
    state.counters["ui_busy_cpu_median_ms"] = busy[busy.size() / 2];
    state.counters["ui_busy_cpu_worst_ms"] = busy.back();
    state.counters["rows"] = language.languageListPanel() ? double(language.languageListPanel()->entries().size()) : 0;
    root->hide();
}

void BM_WorkspaceSymbolsFromTheProjectIndex(benchmark::State& state)
{
    listSymbols(state, false);
}
void BM_WorkspaceSymbolsFromAServer(benchmark::State& state)
{
    listSymbols(state, true);
}
BENCHMARK(BM_WorkspaceSymbolsFromTheProjectIndex)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceSymbolsFromAServer)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
